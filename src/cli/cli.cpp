#include "cli/cli.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cli/inspect.h"
#include "cli/interrupts.h"
#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "localisation/script_texts.h"
#include "localisation/translator.h"
#include "packaging/code_block.h"
#include "packaging/compile_run.h"
#include "packaging/exclusion.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/memory_estimate.h"
#include "packaging/settings.h"
#include "platform/native_file_system.h"
#include "platform/settings_store.h"
#include "platform/text_encoding.h"

namespace quillpack::cli {

using namespace packaging;

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;

const char kUsage[] =
    "Usage: quillpack-cli PROJECT_DIR --name NAME --first-file FILE [--lang CODE]\n"
    "                     [--keep-installer] [--large] [--data-file] [--volume-size SIZE]\n"
    "                     [--exclude PATTERN]... [--exclude-vcs] [--output DIR] [--sorted]\n"
    "       quillpack-cli --list INSTALLER\n"
    "       quillpack-cli --verify INSTALLER [PROJECT_DIR] [--exclude PATTERN]... [--exclude-vcs]\n"
    "       quillpack-cli --help | --version\n";

const char kHelp[] =
    "Packs a PHP project folder into one self-installing PHP script, NAME_qLp.php,\n"
    "written into the project folder.\n"
    "\n"
    "  PROJECT_DIR         the project folder\n"
    "  --name NAME         the project name; the script is NAME_qLp.php\n"
    "  --first-file FILE   the page the browser opens once the files are installed,\n"
    "                      absolute or relative to PROJECT_DIR; it must lie inside it\n"
    "  --lang CODE         the interface language for this run (for example de); without\n"
    "                      it, the language the desktop program last stored\n"
    "  --keep-installer    the installer stays on the server after installing; without\n"
    "                      it, it deletes itself once every file is written\n"
    "  --large             the layout for projects of any size: the installer reads its\n"
    "                      data a few lines at a time and installs in steps of a few\n"
    "                      seconds, within PHP's time limit; PHP still reads the whole\n"
    "                      script, so memory_limit has to exceed its size\n"
    "  --data-file         the stepped installer with its data in NAME_qLp-data.php beside\n"
    "                      it, for projects larger than the server's memory_limit; upload\n"
    "                      both files\n"
    "  --volume-size SIZE  with --data-file, cut the data into NAME_qLp-data-1.php, -2.php...\n"
    "                      of at most SIZE bytes each (K, M, G: 200M, 2G), for upload tools\n"
    "                      that limit the size of a file\n"
    "  --exclude PATTERN   leave out what the shell pattern (*, ?, [...]) matches; without\n"
    "                      a \"/\" it matches any one name (--exclude '*.log'), with one the\n"
    "                      name from the project folder on (--exclude 'cache/*'); a folder\n"
    "                      left out goes with all it holds; may be given more than once\n"
    "  --exclude-vcs       leave out .git, .hg, .svn, CVS and .bzr folders\n"
    "  --output DIR        write the script into DIR, which must exist (--output dist)\n"
    "  --sorted            take each folder's files in byte order of their names, so the same\n"
    "                      tree gives the same bytes on every machine\n"
    "  --list INSTALLER    print the size and name of each file an installer holds, then its\n"
    "                      project name and first file (--list dist/site_qLp.php)\n"
    "  --verify INSTALLER [PROJECT_DIR]\n"
    "                      decode every file and check the layout; with PROJECT_DIR compare\n"
    "                      each file with the folder byte for byte and report files found on\n"
    "                      one side only (--verify dist/site_qLp.php site --exclude-vcs)\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Example: quillpack-cli site --name site --first-file index.php --exclude-vcs \\\n"
    "             --exclude '*.log' --output dist --sorted\n"
    "\n"
    "Exit status: 0 the script was written (--verify: all agree), 1 a file could not be\n"
    "read or written (--verify: differences, listed), 2 bad input or usage (--list and\n"
    "--verify: an installer that is damaged or not one of ours).\n";

struct Options {
    std::string projectDir;
    std::optional<std::string> name;
    std::optional<std::string> firstFile;
    std::optional<std::string> lang;
    bool large = false;
    bool dataFile = false;
    std::uint64_t volumeSize = 0;  // 0: one data file
    bool keepInstaller = false;
    std::vector<std::string> excludes;
    bool excludeVcs = false;
    std::optional<std::string> output;
    bool sorted = false;
    std::optional<std::string> list;
    std::optional<std::string> verify;
    bool haveProjectDir = false;  // --verify's folder is optional
    bool help = false;
    bool version = false;
};

// "200M", "2G", "65536" in bytes (K, M, G as powers of 1024); 0 for anything else.
std::uint64_t ByteCount(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 15 || text.size() > digits + 1)
        return 0;
    std::uint64_t value = std::stoull(text.substr(0, digits));
    if (text.size() == digits)
        return value;
    switch (text[digits]) {
        case 'K':
        case 'k':
            return value << 10;
        case 'M':
        case 'm':
            return value << 20;
        case 'G':
        case 'g':
            return value << 30;
        default:
            return 0;
    }
}

// Parses the arguments; returns an error text for a usage problem.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& options) {
    bool haveDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](const std::string& flag,
                             std::optional<std::string>& target) -> std::optional<std::string> {
            if (arg == flag) {
                if (i + 1 >= args.size())
                    return flag + " needs a value";
                target = args[++i];
            } else {
                target = arg.substr(flag.size() + 1);
            }
            return std::nullopt;
        };
        auto matches = [&](const std::string& flag) {
            return arg == flag || arg.rfind(flag + "=", 0) == 0;
        };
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
            options.volumeSize = ByteCount(*size);
            if (options.volumeSize < DataFileLayout::kMinVolumeSize)
                return "--volume-size needs a size of 64K or more, such as 200M or 2G, not " +
                       *size;
            options.dataFile = options.large = true;
        } else if (arg == "--keep-installer") {
            options.keepInstaller = true;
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
            return "unknown option " + arg;
        } else if (haveDir) {
            return "unexpected argument " + arg;
        } else {
            options.projectDir = arg;
            haveDir = true;
        }
    }
    if (options.help || options.version)
        return std::nullopt;
    options.haveProjectDir = haveDir;
    if (options.list || options.verify) {
        if (options.list && options.verify)
            return std::string("--list and --verify cannot be combined");
        if (options.name || options.firstFile || options.output || options.sorted)
            return std::string("--name, --first-file, --output and --sorted are for packing");
        if (options.list && (haveDir || !options.excludes.empty() || options.excludeVcs))
            return std::string("--list takes the installer alone");
        return std::nullopt;
    }
    if (!haveDir)
        return std::string("missing PROJECT_DIR");
    if (!options.name)
        return std::string("missing --name NAME");
    if (!options.firstFile)
        return std::string("missing --first-file FILE");
    return std::nullopt;
}

// The first file in the folder text's form. The folder text is the resolved path, so a first
// file named through a link to the folder (or below it) is resolved too before it is compared.
std::string FirstFileInFolder(const std::string& given, const std::string& projectDir,
                              char separator) {
    const std::string lexical = platform::AbsolutePath(given, projectDir);
    if (LiesInFolder(lexical, projectDir, separator))
        return lexical;
    const std::size_t cut = lexical.rfind(separator);
    if (cut == std::string::npos)
        return lexical;
    const std::string folder = platform::FolderText(lexical.substr(0, cut == 0 ? 1 : cut));
    if (folder.empty())
        return lexical;
    return JoinPath(folder, lexical.substr(cut + 1), separator);
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    if (auto problem = Parse(args, options)) {
        err << "quillpack-cli: " << *problem << "\n" << kUsage;
        return kExitBadInput;
    }
    if (options.help) {
        out << kUsage << "\n" << kHelp;
        return kExitWritten;
    }
    if (options.version) {
        out << "quillpack-cli " << kVersionText << "\n";
        return kExitWritten;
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

    // The language step of the window: the stored language, unless --lang names one for
    // this run alone.
    localisation::Translator& translator = localisation::DefaultTranslator();
    if (options.lang) {
        translator.SelectLanguage(platform::Utf8ToNative(*options.lang));
    } else {
        platform::SettingsStore store;
        const localisation::LanguageStepResult step =
            localisation::RunLanguageStep(translator, store);
        if (!step.message.empty())
            err << "quillpack-cli: " << step.message << "\n";
    }
    auto translate = [&](std::string_view english) { return translator.Translate(english); };

    platform::NativeFileSystem fs;

    CompileInputs inputs;
    inputs.projectName = *options.name;
    if (!options.projectDir.empty()) {
        inputs.projectDir = platform::FolderText(options.projectDir);
        if (inputs.projectDir.empty()) {
            err << "quillpack-cli: " << platform::NativeToUtf8(options.projectDir)
                << ": no such folder; give the project folder as PROJECT_DIR\n";
            return kExitBadInput;
        }
    }
    if (!options.firstFile->empty() && !inputs.projectDir.empty()) {
        inputs.indexFile = FirstFileInFolder(*options.firstFile, inputs.projectDir, fs.Separator());
        if (!LiesInFolder(inputs.indexFile, inputs.projectDir, fs.Separator())) {
            err << translate(localisation::texts::kFirstFileOutside) << "\n";
            return kExitBadInput;
        }
        if (!fs.IsFile(inputs.indexFile)) {
            err << "quillpack-cli: warning: " << platform::NativeToUtf8(inputs.indexFile)
                << " does not exist; the browser will be sent to a missing page\n";
        }
    }
    if (options.dataFile && inputs.projectName.find_first_of("\r\n") != std::string::npos) {
        err << "quillpack-cli: a project name of more than one line cannot name data files\n";
        return kExitBadInput;
    }
    inputs.excludePatterns = options.excludes;
    inputs.order = options.sorted ? EntryOrder::ByName : EntryOrder::Listing;
    if (!inputs.indexFile.empty()) {
        const std::string first = RelativeName(inputs.indexFile, inputs.projectDir, fs.Separator());
        if (Exclusion(inputs.excludePatterns).LeavesOutAnyPart(first)) {
            err << "quillpack-cli: the first file " << platform::NativeToUtf8(first)
                << " is left out by --exclude; the installer would send the browser to a page "
                   "it does not hold\n";
            return kExitBadInput;
        }
    }
    if (options.output) {
        inputs.outputFolder = platform::FolderText(*options.output);
        if (inputs.outputFolder.empty()) {
            err << "quillpack-cli: " << platform::NativeToUtf8(*options.output)
                << ": no such folder; create it first or give another --output DIR\n";
            return kExitBadInput;
        }
    }

    ScriptBuffer script;
    std::vector<std::string> fileList;
    TextBlock content;
    std::string header = localisation::TranslatedScriptHeader(translator);
    const AfterInstall afterInstall =
        options.keepInstaller ? AfterInstall::KeepInstaller : AfterInstall::DeleteInstaller;
    const std::string codeBlock = localisation::TranslatedCodeBlock(translator, afterInstall);
    std::optional<SteppedRun> stepped;
    ScriptLayout* layout = nullptr;
    if (options.large) {
        stepped.emplace(fs, inputs.projectName, options.dataFile, options.volumeSize);
        layout = &stepped->Layout();
        header = SteppedRun::ScriptStart(
            inputs, fs.Separator(), header,
            localisation::TranslatedLines(LargeProgramLines(), translator), afterInstall);
    }
    CompileStores stores{script, fileList, content, header, codeBlock, layout};

    class Printer final : public CompileObserver {
      public:
        Printer(localisation::Translator& translator, std::ostream& out, std::ostream& err)
            : translator_(translator), out_(out), err_(err) {}
        std::string Translate(std::string_view english) override {
            return translator_.Translate(english);
        }
        std::string ToDisplay(std::string_view native) override {
            return platform::NativeToUtf8(native);
        }
        // Two lines a file, each flushed alone, cost more than a small file's encoding: the
        // log is flushed when 100 ms have passed, so progress still shows.
        void OnEvent(const CompileEvent& event) override {
            out_ << event.logLine << '\n';
            FlushWhenDue();
        }
        void LetEventsThrough() override { FlushWhenDue(); }
        void ShowMessage(const std::string& text) override {
            out_.flush();
            err_ << text << "\n";
        }
        void ShowError(const std::string& text) override {
            out_.flush();
            err_ << text << "\n";
        }
        bool StopRequested() override { return PendingInterrupt() != 0; }

      private:
        void FlushWhenDue() {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastFlush_ >= std::chrono::milliseconds(100)) {
                out_.flush();
                lastFlush_ = now;
            }
        }
        localisation::Translator& translator_;
        std::ostream& out_;
        std::ostream& err_;
        std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
    } printer(translator, out, err);

    WatchInterrupts();
    // QUILLPACK_WORKERS=N sets the encoding threads (1 to 8), for comparisons and slow disks.
    if (const char* workers = std::getenv("QUILLPACK_WORKERS")) {
        const long count = std::strtol(workers, nullptr, 10);
        if (count >= 1 && count <= 8)
            inputs.workers = static_cast<unsigned>(count);
    }
    const CompileResult result = RunCompile(
        inputs, stores, printer, stepped ? stepped->Files() : static_cast<FileSystem&>(fs));
    out.flush();
    // The run has cleaned up; the process ends as the signal asked, with its status.
    if (const int signal = PendingInterrupt())
        return 128 + signal;
    switch (result.outcome) {
        case CompileOutcome::Rejected:
            return kExitBadInput;
        case CompileOutcome::Failed:
        case CompileOutcome::Stopped:
            return kExitFailed;
        case CompileOutcome::Written:
            break;
    }
    out << "Installer: " << platform::NativeToUtf8(result.outputPath) << std::endl;
    for (const ScriptLayout::SideFile& side :
         layout ? layout->SideFiles(result.outputPath) : std::vector<ScriptLayout::SideFile>{})
        out << "Data file: " << platform::NativeToUtf8(side.path) << std::endl;
    const ScriptLayoutKind layoutKind = !options.large   ? ScriptLayoutKind::Ordinary
                                        : options.dataFile ? ScriptLayoutKind::DataFile
                                                           : ScriptLayoutKind::Large;
    const std::string memoryWarning = MemoryLimitWarning(
        script.Size(), fileList.size(),
        layoutKind, translate);
    if (!memoryWarning.empty()) {
        err << "quillpack-cli: " << memoryWarning << " "
            << MemoryLimitAdvice(script.Size(), fileList.size(), layoutKind, translate) << "\n";
    }
    return kExitWritten;
}

}  // namespace quillpack::cli
