#include "cli/cli.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/exit_status.h"
#include "cli/inspect.h"
#include "cli/interrupts.h"
#include "cli/log_printer.h"
#include "cli/password_option.h"
#include "cli/read_counter.h"
#include "localisation/interface_texts.h"
#include "localisation/language_list.h"
#include "localisation/language_step.h"
#include "localisation/script_texts.h"
#include "localisation/translator.h"
#include "packaging/compile_run.h"
#include "packaging/exclusion.h"
#include "packaging/file_error.h"
#include "packaging/fill_in.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/packing_job.h"
#include "packaging/password_gate.h"
#include "packaging/settings.h"
#include "platform/native_file_system.h"
#include "platform/secure_random.h"
#include "platform/settings_store.h"
#include "platform/system_texts.h"
#include "platform/text_encoding.h"

namespace quillpack::cli {

using namespace packaging;

namespace {

struct Options {
    std::string projectDir;
    std::optional<std::string> name;
    std::optional<std::string> firstFile;
    std::optional<std::string> lang;
    bool large = false;
    bool dataFile = false;
    std::uint64_t volumeSize = 0;  // 0: one data file
    bool keepInstaller = false;
    bool compress = false;
    bool verbose = false;
    std::vector<std::string> excludes;
    bool excludeVcs = false;
    std::optional<std::string> output;
    bool sorted = false;
    // Never a password itself, which the process list would show.
    std::optional<std::string> passwordFile;
    bool askPassword = false;
    std::optional<std::string> list;
    std::optional<std::string> verify;
    bool haveProjectDir = false;  // --verify's folder is optional
    bool help = false;
    bool version = false;
};

// The largest --volume-size taken: a volume as large as any disk holds.
constexpr std::uint64_t kMaxVolumeSize = std::uint64_t{1} << 50;  // 1024T

// "200M", "2G", "1T", "65536" in bytes (K, M, G, T as powers of 1024); nullopt for anything
// else, and a value past kMaxVolumeSize as kMaxVolumeSize + 1.
std::optional<std::uint64_t> ByteCount(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || text.size() > digits + 1)
        return std::nullopt;
    int shift = 0;
    if (text.size() > digits) {
        static constexpr std::string_view kUnits = "KMGT";
        const std::size_t unit =
            kUnits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[digits]))));
        if (unit == std::string_view::npos)
            return std::nullopt;
        shift = 10 * static_cast<int>(unit + 1);
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > kMaxVolumeSize)
            return kMaxVolumeSize + 1;
    }
    if (value > kMaxVolumeSize >> shift)
        return kMaxVolumeSize + 1;
    return value << shift;
}

// A usage problem: an English text, its "%s" standing for `value`.
struct Problem {
    // Not owned, so it has to outlive the Problem; Parse() passes constants of
    // localisation::texts.
    const char* text;
    std::string value;
};

// Sets the option without a value that `arg` names; false when it names none.
bool TakeSwitch(const std::string& arg, Options& options) {
#ifdef _WIN32
    // What Windows users type for help.
    if (arg == "/?") {
        options.help = true;
        return true;
    }
#endif
    if (arg == "--data-file") {
        options.dataFile = options.large = true;
        return true;
    }
    static constexpr std::pair<std::string_view, bool Options::*> kSwitches[] = {
        {"--help", &Options::help},
        {"-h", &Options::help},
        {"--version", &Options::version},
        {"--large", &Options::large},
        {"--keep-installer", &Options::keepInstaller},
        {"--compress", &Options::compress},
        {"--verbose", &Options::verbose},
        {"--exclude-vcs", &Options::excludeVcs},
        {"--sorted", &Options::sorted},
        {"--ask-password", &Options::askPassword}};
    for (const auto& [name, field] : kSwitches) {
        if (arg == name) {
            options.*field = true;
            return true;
        }
    }
    return false;
}

// The options that take a value, given as the next argument or after "=".
constexpr std::string_view kValueOptions[] = {"--volume-size",   "--name",    "--first-file",
                                              "--lang",          "--exclude", "--output",
                                              "--password-file", "--list",    "--verify"};

// The option of kValueOptions that `arg` is, alone or with "=" and its value; empty for none.
std::string_view ValueOptionOf(const std::string& arg) {
    for (const std::string_view flag : kValueOptions) {
        if (arg.compare(0, flag.size(), flag) == 0 &&
            (arg.size() == flag.size() || arg[flag.size()] == '='))
            return flag;
    }
    return {};
}

// Stores the value of `flag`, one of kValueOptions; returns what is wrong with the value.
std::optional<Problem> TakeValue(std::string_view flag, const std::string& value,
                                 Options& options) {
    namespace texts = localisation::texts;
    if (flag == "--volume-size") {
        const std::optional<std::uint64_t> bytes = ByteCount(value);
        if (bytes && *bytes > kMaxVolumeSize)
            return Problem{texts::kCliVolumeSizeTooLarge, value};
        if (!bytes || *bytes < DataFileLayout::kMinVolumeSize)
            return Problem{texts::kCliVolumeSize, value};
        options.volumeSize = *bytes;
        options.dataFile = options.large = true;
    } else if (flag == "--exclude") {
        options.excludes.push_back(value);
    } else {
        static constexpr std::pair<std::string_view, std::optional<std::string> Options::*>
            kTexts[] = {{"--name", &Options::name},
                        {"--first-file", &Options::firstFile},
                        {"--lang", &Options::lang},
                        {"--output", &Options::output},
                        {"--password-file", &Options::passwordFile},
                        {"--list", &Options::list},
                        {"--verify", &Options::verify}};
        for (const auto& [name, field] : kTexts) {
            if (flag == name)
                options.*field = value;
        }
    }
    return std::nullopt;
}

// Reads the arguments into `options` in their order; returns the first usage problem.
std::optional<Problem> ReadArguments(const std::vector<std::string>& args, Options& options) {
    namespace texts = localisation::texts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (TakeSwitch(arg, options))
            continue;
        if (const std::string_view flag = ValueOptionOf(arg); !flag.empty()) {
            std::string value;
            if (arg.size() > flag.size()) {
                value = arg.substr(flag.size() + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return Problem{texts::kCliNeedsValue, std::string(flag)};
            }
            if (std::optional<Problem> problem = TakeValue(flag, value, options))
                return problem;
        } else if (arg == "--") {
            if (i + 1 < args.size() && !options.haveProjectDir) {
                options.projectDir = args[++i];
                options.haveProjectDir = true;
            }
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Problem{texts::kCliUnknownOption, arg};
        } else if (options.haveProjectDir) {
            return Problem{texts::kCliUnexpectedArgument, arg};
        } else {
            options.projectDir = arg;
            options.haveProjectDir = true;
        }
    }
    return std::nullopt;
}

// What the options ask for together: one kind of run, with all it needs and nothing that
// belongs to another kind.
std::optional<Problem> CheckTogether(const Options& options) {
    namespace texts = localisation::texts;
    if (options.help || options.version)
        return std::nullopt;
    if (options.passwordFile && options.askPassword)
        return Problem{texts::kCliPasswordTwice, {}};
    if ((options.list || options.verify) && (options.passwordFile || options.askPassword))
        return Problem{texts::kCliPasswordPackingOnly, {}};
    if (options.list || options.verify) {
        if (options.list && options.verify)
            return Problem{texts::kCliListOrVerify, {}};
        if (options.name || options.firstFile || options.output || options.sorted ||
            options.compress)
            return Problem{texts::kCliPackingOnly, {}};
        if (options.list &&
            (options.haveProjectDir || !options.excludes.empty() || options.excludeVcs))
            return Problem{texts::kCliListAlone, {}};
        return std::nullopt;
    }
    if (!options.haveProjectDir)
        return Problem{texts::kCliMissingFolder, {}};
    if (!options.name)
        return Problem{texts::kCliMissingName, {}};
    if (!options.firstFile)
        return Problem{texts::kCliMissingFirstFile, {}};
    return std::nullopt;
}

// Parses the arguments; returns the first usage problem.
std::optional<Problem> Parse(const std::vector<std::string>& args, Options& options) {
    if (std::optional<Problem> problem = ReadArguments(args, options))
        return problem;
    return CheckTogether(options);
}

// The language of the run: the one --lang names, else the one the window stored. A code
// without a catalog is told, with the codes that have one.
void SelectLanguage(const Options& options, localisation::Translator& translator,
                    std::ostream& err) {
    if (!options.lang) {
        platform::SettingsStore store;
        const localisation::LanguageStepResult step =
            localisation::RunLanguageStep(translator, store);
        if (!step.message.empty())
            err << "quillpack-cli: " << step.message << "\n";
        return;
    }
    translator.SelectLanguage(platform::Utf8ToNative(*options.lang));
    // A catalog path after the selection means that the code had a catalog, and there is nothing
    // to tell.
    if (!translator.CatalogPath().empty())
        return;
    std::vector<std::string> shipped;
    try {
        // A list that cannot be read only leaves the codes out of the message; the warning itself
        // is still printed.
        shipped = localisation::ReadLanguageList(localisation::LanguageListPath());
    } catch (const FileError&) {
    }
    std::string listed;
    for (const std::string& code : shipped) {
        if (code == *options.lang)
            return;  // English, built in
        if (code.empty())
            continue;
        // The separator goes before each code but the first, as in "de_DE, fr_FR".
        listed += (listed.empty() ? "" : ", ") + code;
    }
    err << "quillpack-cli: "
        << FillInBoth(translator.Translate(localisation::texts::kCliNoCatalog), *options.lang,
                      listed)
        << "\n";
}

// The user's own form of a native text.
std::string Shown(const std::string& native) {
    return platform::NativeToUtf8(native);
}

// After a usage problem's line: where the whole usage is.
void PointToHelp(const Translate& translate, std::ostream& err) {
    err << translate(localisation::texts::kCliTryHelp) << "\n";
}

// A pattern that can match no name is warned about; --exclude-vcs adds its patterns.
void TakeExclusions(Options& options, const Translate& translate, std::ostream& err) {
    namespace texts = localisation::texts;
    for (const std::string& pattern : options.excludes) {
        if (pattern.empty() || !Exclusion::MatchesNothing(pattern))
            continue;
        err << "quillpack-cli: "
            << FillIn(translate(Exclusion::EndsInLoneEscape(pattern)
                                    ? texts::kCliExcludeEndsInEscape
                                    : texts::kCliExcludeMatchesNothing),
                      pattern)
            << "\n";
    }
    if (options.excludeVcs) {
        const std::vector<std::string>& vcs = VersionControlPatterns();
        options.excludes.insert(options.excludes.end(), vcs.begin(), vcs.end());
    }
}

// Each Take... step below checks one input and stores it in `inputs`; false, with the reason
// told on `err`, for input that the run refuses.

bool TakeProjectFolder(const Options& options, const Translate& translate, std::ostream& err,
                       CompileInputs& inputs) {
    if (options.projectDir.empty())
        return true;
    inputs.projectDir = platform::FolderText(options.projectDir);
    if (!inputs.projectDir.empty())
        return true;
    err << "quillpack-cli: "
        << FillIn(translate(localisation::texts::kCliNoProjectFolder), Shown(options.projectDir))
        << "\n";
    return false;
}

// It must lie inside the project folder; one that is a folder, or missing, is only warned of.
bool TakeFirstFile(const Options& options, FileSystem& fs, const Translate& translate,
                   std::ostream& err, CompileInputs& inputs) {
    namespace texts = localisation::texts;
    if (options.firstFile->empty() || inputs.projectDir.empty())
        return true;
    inputs.indexFile = FirstFileInFolder(
        fs, platform::AbsolutePath(*options.firstFile, inputs.projectDir), inputs.projectDir);
    if (!LiesInFolder(inputs.indexFile, inputs.projectDir, fs.Separator())) {
        err << "quillpack-cli: " << Shown(inputs.indexFile) << ": "
            << translate(texts::kFirstFileOutside) << "\n";
        return false;
    }
    if (fs.IsFolder(inputs.indexFile)) {
        err << "quillpack-cli: "
            << FillIn(translate(texts::kCliFirstFileIsFolder), Shown(inputs.indexFile)) << "\n";
    } else if (!fs.IsFile(inputs.indexFile)) {
        err << "quillpack-cli: "
            << FillIn(translate(texts::kCliFirstFileMissing), Shown(inputs.indexFile)) << "\n";
    }
    return true;
}

// The data file's layout keeps the name on one line.
bool TakeProjectName(const Options& options, const Translate& translate, std::ostream& err,
                     CompileInputs& inputs) {
    inputs.projectName = *options.name;
    if (!options.dataFile || DataFileLayout::TakesProjectName(inputs.projectName))
        return true;
    err << "quillpack-cli: " << translate(localisation::texts::kCliNameOnOneLine) << "\n";
    return false;
}

// A first file that the exclusions leave out would be a page the installer does not hold.
bool TakeExclusionsOfRun(const Options& options, FileSystem& fs, const Translate& translate,
                         std::ostream& err, CompileInputs& inputs) {
    inputs.excludePatterns = options.excludes;
    inputs.order = options.sorted ? EntryOrder::ByName : EntryOrder::Listing;
    if (inputs.indexFile.empty())
        return true;
    const std::string first = RelativeName(inputs.indexFile, inputs.projectDir, fs.Separator());
    if (!Exclusion(inputs.excludePatterns).LeavesOutAnyPart(first))
        return true;
    err << "quillpack-cli: "
        << FillIn(translate(localisation::texts::kCliFirstFileLeftOut), Shown(first)) << "\n";
    return false;
}

bool TakeOutputFolder(const Options& options, const Translate& translate, std::ostream& err,
                      CompileInputs& inputs) {
    if (!options.output)
        return true;
    inputs.outputFolder = platform::FolderText(*options.output);
    if (!inputs.outputFolder.empty())
        return true;
    err << "quillpack-cli: "
        << FillIn(translate(localisation::texts::kCliNoOutputFolder), Shown(*options.output))
        << "\n";
    return false;
}

// What the run packs and how, in the order the checks are told; false for refused input.
bool TakeInputs(const Options& options, FileSystem& fs, const Translate& translate,
                std::ostream& err, CompileInputs& inputs) {
    // Each file's text goes straight into the script: the project folder is only read.
    inputs.road = TextRoad::InMemory;
    inputs.compress = options.compress;
    // QUILLPACK_WORKERS=N sets the encoding threads (1 to 8), for comparisons and slow disks.
    if (const char* workers = std::getenv("QUILLPACK_WORKERS")) {
        const long count = std::strtol(workers, nullptr, 10);
        if (count >= 1 && count <= 8)
            inputs.workers = static_cast<unsigned>(count);
    }
    return TakeProjectFolder(options, translate, err, inputs) &&
           TakeFirstFile(options, fs, translate, err, inputs) &&
           TakeProjectName(options, translate, err, inputs) &&
           TakeExclusionsOfRun(options, fs, translate, err, inputs) &&
           TakeOutputFolder(options, translate, err, inputs);
}

// The layout, the volumes, what the installer does afterwards and its password; the exit
// status where the password cannot be had.
std::optional<int> TakePacking(const Options& options, const Translate& translate,
                               std::ostream& err, PackingOptions& packing) {
    packing.layout = !options.large     ? ScriptLayoutKind::Ordinary
                     : options.dataFile ? ScriptLayoutKind::DataFile
                                        : ScriptLayoutKind::Large;
    packing.volumeSize = options.volumeSize;
    packing.after =
        options.keepInstaller ? AfterInstall::KeepInstaller : AfterInstall::DeleteInstaller;
    if (!options.passwordFile && !options.askPassword)
        return std::nullopt;
    // The installer keeps a salted hash of the password, never the password.
    const PasswordInput password = options.passwordFile
                                       ? PasswordFromFile(*options.passwordFile, translate)
                                       : AskPassword(translate);
    if (!password.password) {
        err << "quillpack-cli: " << password.problem << "\n";
        return password.fileFailure ? kExitFailure : kExitBadInput;
    }
    packing.gate =
        MakePasswordGate(*password.password, platform::SecureRandomBytes(kGateSaltBytes));
    return std::nullopt;
}

// The closing lines of a run and its exit status.
int Report(const PackingResult& result, const PackingOptions& packing, const Translate& translate,
           std::ostream& out, std::ostream& err) {
    namespace texts = localisation::texts;
    switch (result.outcome) {
        case CompileOutcome::Rejected:
            PointToHelp(translate, err);
            return kExitBadInput;
        case CompileOutcome::Failed:
        case CompileOutcome::Stopped:
            return kExitFailure;
        case CompileOutcome::Written:
            break;
    }
    out << FillIn(translate(texts::kCliInstaller), Shown(result.outputPath)) << std::endl;
    for (const std::string& side : result.sideFiles)
        out << FillIn(translate(texts::kCliDataFile), Shown(side)) << std::endl;
    if (packing.gate)
        out << translate(texts::kPasswordNote) << std::endl;
    if (!result.memoryWarning.empty())
        err << "quillpack-cli: " << result.memoryWarning << " " << result.memoryAdvice << "\n";
    return kExitSuccess;
}

// Packs the project, its log on `out` (one progress line on a terminal unless --verbose).
int Pack(CompileInputs inputs, const PackingOptions& packing, const Options& options, Output output,
         localisation::Translator& translator, FileSystem& fs, std::ostream& out,
         std::ostream& err) {
    PackingJob job(std::move(inputs), packing, localisation::InstallerLinesIn(translator));
    const LogForm form =
        output == Output::Terminal && !options.verbose ? LogForm::ProgressLine : LogForm::Lines;
    ReadCounter reads(fs);
    LogPrinter printer(translator, out, err, form, reads, job.FileList(), &reads,
                       [] { return platform::TerminalColumns(1); });

    WatchInterrupts();
    const PackingResult result = job.Run(reads, printer);
    out.flush();
    // The run has cleaned up; the process ends as the signal asked, with its status.
    if (const int signal = PendingInterrupt()) {
        printer.EndStoppedProgress();
        return 128 + signal;
    }
    return Report(
        result, packing, [&](std::string_view english) { return translator.Translate(english); },
        out, err);
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, Output output) {
    namespace texts = localisation::texts;
    Options options;
    const std::optional<Problem> problem = Parse(args, options);
    // The language first, so that even a usage problem speaks it.
    localisation::Translator& translator = localisation::DefaultTranslator();
    SelectLanguage(options, translator, err);
    const Translate translate = [&](std::string_view english) {
        return translator.Translate(english);
    };
    // One line says what is wrong, the next where the whole usage is.
    if (problem) {
        err << "quillpack-cli: " << FillIn(translate(problem->text), problem->value) << "\n";
        PointToHelp(translate, err);
        return kExitBadInput;
    }
    if (options.help) {
        out << translate(texts::kCliUsage) << "\n" << translate(texts::kCliHelp);
        return kExitSuccess;
    }
    if (options.version) {
        out << "quillpack-cli " << kVersionText << "\n";
        return kExitSuccess;
    }
    TakeExclusions(options, translate, err);
    if (options.list)
        return ListInstaller(*options.list, out, err);
    if (options.verify) {
        std::optional<std::string> dir;
        if (options.haveProjectDir)
            dir = options.projectDir;
        return VerifyInstaller(*options.verify, dir, options.excludes, out, err);
    }

    platform::NativeFileSystem fs;
    CompileInputs inputs;
    if (!TakeInputs(options, fs, translate, err, inputs))
        return kExitBadInput;
    PackingOptions packing;
    if (const std::optional<int> refused = TakePacking(options, translate, err, packing))
        return *refused;
    return Pack(std::move(inputs), packing, options, output, translator, fs, out, err);
}

}  // namespace quillpack::cli
