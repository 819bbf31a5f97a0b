#include "packaging/packing_job.h"

#include <optional>
#include <utility>

#include "packaging/compressed_program.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"

namespace quillpack::packaging {

PackingJob::PackingJob(CompileInputs inputs, PackingOptions options, InstallerLines lines)
    : inputs_(std::move(inputs)), options_(options), lines_(std::move(lines)) {}

namespace {

// The program in the run's language, after the gate's line in a protected installer.
std::string Gated(const std::optional<PasswordGate>& gate, std::string program) {
    if (!gate)
        return program;
    return GateLine(*gate) + std::string(kCrLf) + program;
}

}  // namespace

PackingResult PackingJob::Run(FileSystem& fs, CompileObserver& observer) {
    const bool compress = inputs_.compress;
    const Protection protection = options_.gate ? Protection::Password : Protection::None;
    const std::string header = lines_(ScriptHeaderLines());
    std::optional<SteppedRun> stepped;
    if (options_.layout == ScriptLayoutKind::Ordinary) {
        stores_.scriptStart = header;
        stores_.codeBlock = Gated(
            options_.gate, lines_(compress ? CompressedCodeBlockLines(options_.after, protection)
                                           : CodeBlockLines(options_.after, protection)));
    } else {
        const bool dataFile = options_.layout == ScriptLayoutKind::DataFile;
        stepped.emplace(fs, inputs_.projectName, dataFile, dataFile ? options_.volumeSize : 0);
        stores_.layout = &stepped->Layout();
        stores_.scriptStart = SteppedRun::ScriptStart(
            inputs_, fs.Separator(), header,
            Gated(options_.gate, lines_(compress ? CompressedLargeProgramLines(protection)
                                                 : LargeProgramLines(protection))),
            options_.after);
    }

    PackingResult result;
    static_cast<CompileResult&>(result) =
        RunCompile(inputs_, stores_, observer, stepped ? stepped->Files() : fs);
    stores_.layout = nullptr;
    if (result.outcome == CompileOutcome::Written) {
        const auto translate = [&observer](std::string_view english) {
            return observer.Translate(english);
        };
        const std::uint64_t size = stores_.script.Size();
        const std::size_t files = stores_.fileList.size();
        result.memoryWarning =
            MemoryLimitWarning(size, files, options_.layout, translate, result.largestDeflated);
        result.memoryAdvice =
            MemoryLimitAdvice(size, files, options_.layout, translate, result.largestDeflated);
    }
    return result;
}

}  // namespace quillpack::packaging
