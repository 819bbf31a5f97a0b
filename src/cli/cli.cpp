#include "cli/cli.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>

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
    const char* text;
    std::string value;
};

// Parses the arguments; returns the first usage problem.
std::optional<Problem> Parse(const std::vector<std::string>& args, Options& options) {
    namespace texts = localisation::texts;
    bool haveDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](const std::string& flag,
                             std::optional<std::string>& target) -> std::optional<Problem> {
            if (arg == flag) {
                if (i + 1 >= args.size())
                    return Problem{texts::kCliNeedsValue, flag};
                target = args[++i];
            } else {
                target = arg.substr(flag.size() + 1);
            }
            return std::nullopt;
        };
        auto matches = [&](const std::string& flag) {
            return arg == flag || arg.rfind(flag + "=", 0) == 0;
        };
#ifdef _WIN32
        // What Windows users type for help.
        if (arg == "/?") {
            options.help = true;
            continue;
        }
#endif
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--large") {
            options.large = true;
        } else if (arg == "--data-file") {
            options.dataFile = options.large = true;
        } else if (matches("--volume-size")) {
            std::optional<std::string> size;
            if (auto error = takeValue("--volume-size", size))
                return error;
            const std::optional<std::uint64_t> bytes = ByteCount(*size);
            if (bytes && *bytes > kMaxVolumeSize)
                return Problem{texts::kCliVolumeSizeTooLarge, *size};
            if (!bytes || *bytes < DataFileLayout::kMinVolumeSize)
                return Problem{texts::kCliVolumeSize, *size};
            options.volumeSize = *bytes;
            options.dataFile = options.large = true;
        } else if (arg == "--keep-installer") {
            options.keepInstaller = true;
        } else if (arg == "--compress") {
            options.compress = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (matches("--name")) {
            if (auto error = takeValue("--name", options.name))
                return error;
        } else if (matches("--first-file")) {
            if (auto error = takeValue("--first-file", options.firstFile))
                return error;
        } else if (matches("--lang")) {
            if (auto error = takeValue("--lang", options.lang))
                return error;
        } else if (matches("--exclude")) {
            std::optional<std::string> pattern;
            if (auto error = takeValue("--exclude", pattern))
                return error;
            options.excludes.push_back(*pattern);
        } else if (arg == "--exclude-vcs") {
            options.excludeVcs = true;
        } else if (matches("--output")) {
            if (auto error = takeValue("--output", options.output))
                return error;
        } else if (arg == "--sorted") {
            options.sorted = true;
        } else if (matches("--password-file")) {
            if (auto error = takeValue("--password-file", options.passwordFile))
                return error;
        } else if (arg == "--ask-password") {
            options.askPassword = true;
        } else if (matches("--list")) {
            if (auto error = takeValue("--list", options.list))
                return error;
        } else if (matches("--verify")) {
            if (auto error = takeValue("--verify", options.verify))
                return error;
        } else if (arg == "--") {
            if (i + 1 < args.size() && !haveDir) {
                options.projectDir = args[++i];
                haveDir = true;
            }
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Problem{texts::kCliUnknownOption, arg};
        } else if (haveDir) {
            return Problem{texts::kCliUnexpectedArgument, arg};
        } else {
            options.projectDir = arg;
            haveDir = true;
        }
    }
    if (options.help || options.version)
        return std::nullopt;
    options.haveProjectDir = haveDir;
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
        if (options.list && (haveDir || !options.excludes.empty() || options.excludeVcs))
            return Problem{texts::kCliListAlone, {}};
        return std::nullopt;
    }
    if (!haveDir)
        return Problem{texts::kCliMissingFolder, {}};
    if (!options.name)
        return Problem{texts::kCliMissingName, {}};
    if (!options.firstFile)
        return Problem{texts::kCliMissingFirstFile, {}};
    return std::nullopt;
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
    if (!translator.CatalogPath().empty())
        return;
    std::vector<std::string> shipped;
    try {
        shipped = localisation::ReadLanguageList(localisation::LanguageListPath());
    } catch (const FileError&) {
    }
    std::string listed;
    for (const std::string& code : shipped) {
        if (code == *options.lang)
            return;  // English, built in
        if (code.empty())
            continue;
        listed += (listed.empty() ? "" : ", ") + code;
    }
    err << "quillpack-cli: "
        << FillInBoth(translator.Translate(localisation::texts::kCliNoCatalog), *options.lang,
                      listed)
        << "\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, Output output) {
    namespace texts = localisation::texts;
    Options options;
    const std::optional<Problem> problem = Parse(args, options);
    // The language first, so that even a usage problem speaks it.
    localisation::Translator& translator = localisation::DefaultTranslator();
    SelectLanguage(options, translator, err);
    auto translate = [&](std::string_view english) { return translator.Translate(english); };
    auto shown = [](const std::string& native) { return platform::NativeToUtf8(native); };
    // One line says what is wrong, the next where the whole usage is.
    const auto pointToHelp = [&] { err << translate(texts::kCliTryHelp) << "\n"; };
    if (problem) {
        err << "quillpack-cli: " << FillIn(translate(problem->text), problem->value) << "\n";
        pointToHelp();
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
    // Each file's text goes straight into the script: the project folder is only read.
    inputs.road = TextRoad::InMemory;
    inputs.projectName = *options.name;
    if (!options.projectDir.empty()) {
        inputs.projectDir = platform::FolderText(options.projectDir);
        if (inputs.projectDir.empty()) {
            err << "quillpack-cli: "
                << FillIn(translate(texts::kCliNoProjectFolder), shown(options.projectDir)) << "\n";
            return kExitBadInput;
        }
    }
    if (!options.firstFile->empty() && !inputs.projectDir.empty()) {
        inputs.indexFile = FirstFileInFolder(
            fs, platform::AbsolutePath(*options.firstFile, inputs.projectDir), inputs.projectDir);
        if (!LiesInFolder(inputs.indexFile, inputs.projectDir, fs.Separator())) {
            err << "quillpack-cli: " << shown(inputs.indexFile) << ": "
                << translate(texts::kFirstFileOutside) << "\n";
            return kExitBadInput;
        }
        if (fs.IsFolder(inputs.indexFile)) {
            err << "quillpack-cli: "
                << FillIn(translate(texts::kCliFirstFileIsFolder), shown(inputs.indexFile)) << "\n";
        } else if (!fs.IsFile(inputs.indexFile)) {
            err << "quillpack-cli: "
                << FillIn(translate(texts::kCliFirstFileMissing), shown(inputs.indexFile)) << "\n";
        }
    }
    if (options.dataFile && !DataFileLayout::TakesProjectName(inputs.projectName)) {
        err << "quillpack-cli: " << translate(texts::kCliNameOnOneLine) << "\n";
        return kExitBadInput;
    }
    inputs.excludePatterns = options.excludes;
    inputs.order = options.sorted ? EntryOrder::ByName : EntryOrder::Listing;
    if (!inputs.indexFile.empty()) {
        const std::string first = RelativeName(inputs.indexFile, inputs.projectDir, fs.Separator());
        if (Exclusion(inputs.excludePatterns).LeavesOutAnyPart(first)) {
            err << "quillpack-cli: " << FillIn(translate(texts::kCliFirstFileLeftOut), shown(first))
                << "\n";
            return kExitBadInput;
        }
    }
    if (options.output) {
        inputs.outputFolder = platform::FolderText(*options.output);
        if (inputs.outputFolder.empty()) {
            err << "quillpack-cli: "
                << FillIn(translate(texts::kCliNoOutputFolder), shown(*options.output)) << "\n";
            return kExitBadInput;
        }
    }

    inputs.compress = options.compress;
    PackingOptions packing;
    packing.layout = !options.large     ? ScriptLayoutKind::Ordinary
                     : options.dataFile ? ScriptLayoutKind::DataFile
                                        : ScriptLayoutKind::Large;
    packing.volumeSize = options.volumeSize;
    packing.after =
        options.keepInstaller ? AfterInstall::KeepInstaller : AfterInstall::DeleteInstaller;
    // The installer keeps a salted hash of the password, never the password.
    if (options.passwordFile || options.askPassword) {
        const PasswordInput password = options.passwordFile
                                           ? PasswordFromFile(*options.passwordFile, translate)
                                           : AskPassword(translate);
        if (!password.password) {
            err << "quillpack-cli: " << password.problem << "\n";
            return password.fileFailure ? kExitFailure : kExitBadInput;
        }
        packing.gate =
            MakePasswordGate(*password.password, platform::SecureRandomBytes(kGateSaltBytes));
    }
    // QUILLPACK_WORKERS=N sets the encoding threads (1 to 8), for comparisons and slow disks.
    if (const char* workers = std::getenv("QUILLPACK_WORKERS")) {
        const long count = std::strtol(workers, nullptr, 10);
        if (count >= 1 && count <= 8)
            inputs.workers = static_cast<unsigned>(count);
    }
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
    switch (result.outcome) {
        case CompileOutcome::Rejected:
            pointToHelp();
            return kExitBadInput;
        case CompileOutcome::Failed:
        case CompileOutcome::Stopped:
            return kExitFailure;
        case CompileOutcome::Written:
            break;
    }
    out << FillIn(translate(texts::kCliInstaller), shown(result.outputPath)) << std::endl;
    for (const std::string& side : result.sideFiles)
        out << FillIn(translate(texts::kCliDataFile), shown(side)) << std::endl;
    if (packing.gate)
        out << translate(texts::kPasswordNote) << std::endl;
    if (!result.memoryWarning.empty())
        err << "quillpack-cli: " << result.memoryWarning << " " << result.memoryAdvice << "\n";
    return kExitSuccess;
}

}  // namespace quillpack::cli
