#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "packaging/code_block.h"
#include "packaging/compile_run.h"
#include "packaging/memory_estimate.h"
#include "packaging/password_gate.h"

namespace quillpack::packaging {

// What a packing job writes, beside its inputs.
struct PackingOptions {
    ScriptLayoutKind layout = ScriptLayoutKind::Ordinary;
    std::uint64_t volumeSize = 0;  // the data-file layout's volumes; 0: one data file
    AfterInstall after = AfterInstall::DeleteInstaller;
    // A protected installer's gate: the program that asks for the password, after its line.
    std::optional<PasswordGate> gate;
};

// The installer's English lines in the run's language: each non-empty line translated, in
// 8-bit text, joined with CR LF after each.
using InstallerLines = std::function<std::string(const std::vector<std::string>& english)>;

struct PackingResult : CompileResult {
    // For a written script that PHP cannot load under its default memory_limit: the warning,
    // and the command line's advice of the next layout; empty otherwise.
    std::string memoryWarning;
    std::string memoryAdvice;
};

// One Compile, whichever front end asks for it: the installer's texts for the layout and the
// options, the stepped layouts' checksums and data files, the run, and what PHP will make of
// the script. The job owns everything the run fills.
class PackingJob {
  public:
    PackingJob(CompileInputs inputs, PackingOptions options, InstallerLines lines);
    PackingJob(const PackingJob&) = delete;
    PackingJob& operator=(const PackingJob&) = delete;

    // The paths collected so far, for the progress shown while the run goes on.
    const std::vector<std::string>& FileList() const { return stores_.fileList; }
    // One a file of FileList(), where the listing told its size.
    const std::vector<std::optional<std::uint64_t>>& ListedSizes() const {
        return stores_.listedSizes;
    }
    const ScriptBuffer& Script() const { return stores_.script; }
    // After the run, for a caller that keeps the stores: each once.
    ScriptBuffer TakeScript() { return std::move(stores_.script); }
    std::vector<std::string> TakeFileList() { return std::move(stores_.fileList); }

    // Runs the job, once, reading and writing through `fs`; the observer hears the run as
    // RunCompile tells it.
    PackingResult Run(FileSystem& fs, CompileObserver& observer);

  private:
    CompileInputs inputs_;
    PackingOptions options_;
    InstallerLines lines_;
    CompileStores stores_;
};

}  // namespace quillpack::packaging
