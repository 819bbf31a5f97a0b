#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/code_block.h"
#include "packaging/compile_run.h"
#include "packaging/forwarding_file_system.h"
#include "packaging/script_layout.h"

namespace quillpack::packaging {

// The installer for projects of any size: the program first, then `__halt_compiler();` and
// the data as text lines, which the program reads a few at a time over as many requests as
// it needs:
//   'quoted/relative name' SIZE CRC32      (CRC32 as eight lower-case hex digits)
//   Base64 lines of 76 characters, as many as SIZE gives, the last one shorter
//   'quoted/relative name' FOLDER          (an empty folder)
//   ...
//   END COUNT
// Only lines are read, never byte offsets from the packing machine, so an upload that
// changes the line ends leaves the script installable.

// Learns the size and CRC-32 of every file as the run reads it.
class ChecksummingFileSystem final : public ForwardingFileSystem {
  public:
    struct Sum {
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        std::optional<FileMeta> meta;  // as the file was opened
    };

    using ForwardingFileSystem::ForwardingFileSystem;

    // The last complete read of the file; nullopt if it was never read.
    std::optional<Sum> SumOf(const std::string& path) const;
    void Record(const std::string& path, Sum sum);

    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override;
    // The fast paths of the file system below, which the forwarding defaults would replace
    // by their plain forms.
    std::unique_ptr<ScratchFile> CreateScratch(const std::string& path, CreateMode mode) override {
        return inner_.CreateScratch(path, mode);
    }
    std::optional<FileStamp> StampOf(const std::string& path) override {
        return inner_.StampOf(path);
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Sum> sums_;
};

class LargeLayout final : public ScriptLayout {
  public:
    explicit LargeLayout(const ChecksummingFileSystem& sums) : sums_(sums) {}
    // Throws FileError(Changed) when the text is not that of the bytes last read.
    void AppendEntry(ScriptBuffer& script, std::string_view relativeName, const std::string& path,
                     TextBlock&& text) override;
    void AppendDeflatedEntry(ScriptBuffer& script, std::string_view relativeName,
                             const std::string& path, TextBlock&& text,
                             const DeflatedEntry& entry) override;
    bool DeflatesInPieces() const override { return true; }
    void AppendFolder(ScriptBuffer& script, std::string_view relativeName) override;
    void AppendEnd(ScriptBuffer& script, std::size_t entries) override;

  private:
    const ChecksummingFileSystem& sums_;
};

// The stepped layout's program with its data in files of their own beside it, for projects
// larger than the server's memory_limit: after `__halt_compiler();` the program names them,
//   DATA SIZE LINES NAME_qLp-data.php   (SIZE with CR LF line ends, LINES the line ends)
// and each data file holds a line that ends any request for it, then the data lines of the
// stepped layout. With a volume size the data is cut at line ends into NAME_qLp-data-1.php,
// -2.php... of at most that size each.
class DataFileLayout final : public ScriptLayout {
  public:
    // The smallest volume size: room for the longest entry line.
    static constexpr std::uint64_t kMinVolumeSize = 64 * 1024;
    // The program names its data files on lines of their own, after the project's name.
    static bool TakesProjectName(std::string_view name) {
        return name.find_first_of("\r\n") == std::string_view::npos;
    }

    // volumeSize 0: one data file.
    DataFileLayout(const ChecksummingFileSystem& sums, std::string projectName,
                   std::uint64_t volumeSize);
    void AppendEntry(ScriptBuffer& script, std::string_view relativeName, const std::string& path,
                     TextBlock&& text) override;
    void AppendDeflatedEntry(ScriptBuffer& script, std::string_view relativeName,
                             const std::string& path, TextBlock&& text,
                             const DeflatedEntry& entry) override;
    bool DeflatesInPieces() const override { return true; }
    void AppendFolder(ScriptBuffer& script, std::string_view relativeName) override;
    void AppendEnd(ScriptBuffer& script, std::size_t entries) override;
    std::vector<SideFile> SideFiles(const std::string& scriptPath) const override;

    std::string DataFileName(std::size_t volume) const;

  private:
    struct Volume {
        ScriptBuffer text;
        std::uint64_t lines = 0;
    };
    Volume& Room(std::uint64_t bytes);
    void AppendLine(std::string_view line);
    void AppendText(TextBlock&& text);

    const ChecksummingFileSystem& sums_;
    std::string projectName_;
    std::uint64_t volumeSize_;
    std::vector<Volume> volumes_;
    // Texts cut across volumes, which the volumes' pieces show.
    std::vector<TextBlock> held_;
};

// What a run of either stepped layout needs beside its inputs: a file system that learns
// each file's checksum as it is read, the layout, and the script start.
class SteppedRun {
  public:
    // volumeSize only with dataFile; 0: one data file.
    SteppedRun(FileSystem& fs, const std::string& projectName, bool dataFile,
               std::uint64_t volumeSize = 0);
    FileSystem& Files() { return checksummed_; }
    ScriptLayout& Layout() { return dataFile_ ? static_cast<ScriptLayout&>(data_) : large_; }
    // The header, the project variables and the program, for the run's inputs.
    static std::string ScriptStart(const CompileInputs& inputs, char separator,
                                   std::string_view header, std::string_view program,
                                   AfterInstall after);

  private:
    ChecksummingFileSystem checksummed_;
    LargeLayout large_;
    DataFileLayout data_;
    bool dataFile_;
};

// The first line of a data file: a request for it ends there, and PHP parses nothing after.
inline constexpr std::string_view kDataFileFirstLine = "<?php __halt_compiler();";

// The program of this layout, one entry per line, without line ends and untranslated.
const std::vector<std::string>& LargeProgramLines(Protection protection = Protection::None);

// Everything before the data: the header, the project variables, the program (each line
// followed by CR LF) and the line that ends PHP's reading.
std::string LargeScriptStart(std::string_view header, std::string_view projectName,
                             std::string_view firstFileRelativeName, std::string_view program,
                             AfterInstall after);

// The entry line of an empty folder, which the installer makes: "'name' FOLDER".
std::string LargeFolderLine(std::string_view relativeName);

// The entry line of a file: "'name' SIZE CRC32", then " MODE MTIME" (four octal digits, seconds
// since 1970) where the system told them.
std::string LargeEntryLine(std::string_view relativeName, std::uint64_t size, std::uint32_t crc,
                           const std::optional<FileMeta>& meta = std::nullopt);

}  // namespace quillpack::packaging
