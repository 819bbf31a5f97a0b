#include "cli/cli.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cli/interrupts.h"
#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "localisation/script_texts.h"
#include "localisation/translator.h"
#include "packaging/code_block.h"
#include "packaging/compile_run.h"
#include "packaging/installer_format.h"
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
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 the script was written, 1 a file could not be read or written,\n"
    "2 bad input or usage.\n";

struct Options {
    std::string projectDir;
    std::optional<std::string> name;
    std::optional<std::string> firstFile;
    std::optional<std::string> lang;
    bool help = false;
    bool version = false;
};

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
        } else if (matches("--name")) {
            if (auto error = takeValue("--name", options.name))
                return error;
        } else if (matches("--first-file")) {
            if (auto error = takeValue("--first-file", options.firstFile))
                return error;
        } else if (matches("--lang")) {
            if (auto error = takeValue("--lang", options.lang))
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

    ScriptBuffer script;
    std::vector<std::string> fileList;
    TextBlock content;
    const std::string header = localisation::TranslatedScriptHeader(translator);
    const std::string codeBlock = localisation::TranslatedCodeBlock(translator);
    CompileStores stores{script, fileList, content, header, codeBlock};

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
    const CompileResult result = RunCompile(inputs, stores, printer, fs);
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
    if (ExceedsDefaultPhpMemory(script.Size(), fileList.size())) {
        err << "quillpack-cli: warning: the installer script is " << script.Size() / (1024 * 1024)
            << " MiB; PHP needs about "
            << EstimatedPhpPeakBytes(script.Size(), fileList.size()) / (1024 * 1024)
            << " MiB to load it, more than its default memory_limit of 128M. Raise memory_limit "
               "on the web server (php.ini or .htaccess), or split the project into smaller "
               "installers.\n";
    }
    return kExitWritten;
}

}  // namespace quillpack::cli
