/*
 * Runs the built command-line program as a separate process and checks what its user gets: exit
 * status, output, error text and the files left behind. A test usually fills the fixture's `dir`
 * as the project, calls Cli and compares the Outcome; `scratch` holds the settings and anything
 * that must stay out of the project. The statuses expected are 0 for success, warnings included, 1
 * when the file system stops the run, 2 for refused input and 128 plus the number after a signal.
 * The terminal and signal tests start the program themselves and so set XDG_CONFIG_HOME by hand.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "cli/cli_fixture.h"

namespace quillpack {
namespace {

namespace fsys = std::filesystem;
using test::CliTest;
using test::Outcome;
using test::ReadFile;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

// Begins with a line break because it is appended to an error message that has none of its own.
// Refusals that concern a path, such as a missing folder, are expected without it.
const std::string kTryHelp = "\nTry 'quillpack-cli --help' for more information.\n";

TEST_F(CliTest, PacksAProjectAndLogsEachStage) {
    WriteFile(dir / "index.php", "<?php echo 'hi';");
    const Outcome run = Cli(Dir() + " --name site --first-file index.php");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Searching for files in given directory...\nFound 1 file(s)!\n"
              "Encoding file: index.php\nLoading file: index.php\nAdding application code...\n"
              "Deleting temporary files...\nDone! Check out project folder for *_qLp.php file!\n"
              "Installer: " +
                  (dir / "site_qLp.php") + "\n");
    EXPECT_EQ(run.err, "");
    const std::string script = ReadFile(dir / "site_qLp.php");
    // The content stands in the script as encoded text, under the file's path relative to the
    // project folder.
    EXPECT_NE(script.find("$files['index.php'] = 'PD9waHAgZWNobyAnaGknOw==';"), std::string::npos);
    EXPECT_NE(script.find("$PROJ_INDEX = 'index.php';"), std::string::npos);
    int status = -1;
    // The -l option checks the syntax without running the installer, so nothing is unpacked into
    // the project.
    test::RunCommand("php -l " + ShellQuote(dir / "site_qLp.php") + " >/dev/null", &status);
    EXPECT_EQ(status, 0);
}

// The project is given through a link throughout, while the first file comes as a relative path,
// through the real folder and through the link. The three must end as the same `admin/start.php`,
// which works only if both sides are resolved before they are compared.
TEST_F(CliTest, FolderAndFirstFileTakeTheChoosersForm) {
    WriteFile(dir / "web/admin/start.php", "s");
    fsys::create_directory_symlink(dir / "web", dir / "link");
    // A trailing separator and a link: the folder text is the real path without the separator;
    // an absolute first file and a relative one give the same name.
    for (const std::string& first : {std::string("admin/start.php"), dir / "web/admin/start.php",
                                     dir / "link/admin/start.php"}) {
        const Outcome run =
            Cli(ShellQuote(dir / "link/") + " --name=s --first-file " + ShellQuote(first));
        // An assertion that ends the test here, since the checks below read a script that a failed
        // run would not have written.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Installer: " + (dir / "web/s_qLp.php")), std::string::npos);
        EXPECT_NE(ReadFile(dir / "web/s_qLp.php").find("$PROJ_INDEX = 'admin/start.php';"),
                  std::string::npos);
    }
}

// Each case must fail with status 2, print nothing on standard output and leave the project folder
// as it was.
TEST_F(CliTest, BadInputIsRefusedWithNothingWritten) {
    WriteFile(dir / "index.php", "i");
    // This file really exists, beside the project folder, so the refusal has to come from where it
    // lies and not from its absence.
    WriteFile(dir / "../quillpack-outside.php", "o");
    // A path that contains the project folder's text, but not at its start: for a project in
    // /tmp/abc it is /tmp/x/tmp/abc/index.php. Looking for the folder's text anywhere in the path
    // would wrongly accept it.
    const std::string outsideCopy =
        (dir.path().parent_path() / "x").string() + dir.str() + "/index.php";
    struct Case {
        std::string args;
        std::string err;
    };
    // The sizes sit at the edges: 63K is one step below the least volume and 1025T one above the
    // greatest. The number of 23 digits does not fit in 64 bits and must be called too large, not
    // wrap round to a small size. The first file `i` does not exist in these rows, yet the message
    // is about the option, so options are judged before that file is looked for.
    const Case cases[] = {
        // A usage error: one line, and where the whole usage is.
        {"", "quillpack-cli: missing PROJECT_DIR" + kTryHelp},
        {Dir() + " --first-file index.php", "quillpack-cli: missing --name NAME" + kTryHelp},
        {Dir() + " --name site", "quillpack-cli: missing --first-file FILE" + kTryHelp},
        {Dir() + " --name", "quillpack-cli: --name needs a value" + kTryHelp},
        {Dir() + " --name s --first-file i --bogus",
         "quillpack-cli: unknown option --bogus" + kTryHelp},
        {Dir() + " extra --name s --first-file i",
         "quillpack-cli: unexpected argument extra" + kTryHelp},
        {Dir() + " --name ' ' --first-file index.php",
         "quillpack-cli: Please specify project name!" + kTryHelp},
        {Dir() + " --name s --first-file ''",
         "quillpack-cli: Please specify first file of your script!" + kTryHelp},
        {Dir() + " --name s --first-file i --volume-size 1025T",
         "quillpack-cli: --volume-size 1025T is too large: a volume holds at most 1024T" +
             kTryHelp},
        {Dir() + " --name s --first-file i --volume-size 99999999999999999999999",
         "quillpack-cli: --volume-size 99999999999999999999999 is too large: a volume holds at "
         "most 1024T" +
             kTryHelp},
        {Dir() + " --name s --first-file i --volume-size 2P",
         "quillpack-cli: --volume-size needs a size of 64K or more, such as 200M or 2G, not 2P" +
             kTryHelp},
        {Dir() + " --name s --first-file i --volume-size 63K",
         "quillpack-cli: --volume-size needs a size of 64K or more, such as 200M or 2G, not 63K" +
             kTryHelp},
        {Dir() + " --name s --first-file ../quillpack-outside.php",
         "quillpack-cli: " + (dir.path().parent_path() / "quillpack-outside.php").string() +
             ": First file of the script MUST be located in project directory!\n"},
        {Dir() + " --name s --first-file " + ShellQuote(outsideCopy),
         "quillpack-cli: " + outsideCopy +
             ": First file of the script MUST be located in project directory!\n"},
        {Dir() + " --name ../escaped --first-file index.php",
         "quillpack-cli: Please specify a project name without \"/\" or other characters"},
        {Dir() + " --name a/b --first-file index.php",
         "quillpack-cli: Please specify a project name without \"/\" or other characters"},
        {ShellQuote(dir / "missing") + " --name s --first-file i",
         "quillpack-cli: " + (dir / "missing") +
             ": no such folder; give the project folder as "
             "PROJECT_DIR\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.status, 2);
        // Compares the start alone, since some rows give only the beginning of a longer message.
        // Output shorter than expected still fails.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(fsys::directory_entry(dir / "index.php").exists(), true);
    // A default-made iterator is the end, so the distance is the number of entries: index.php and
    // nothing else.
    EXPECT_EQ(std::distance(fsys::directory_iterator(dir.path()), fsys::directory_iterator()), 1);
    // It lies outside the temporary folder, so it is removed here by hand.
    fsys::remove(dir / "../quillpack-outside.php");
}

TEST_F(CliTest, HelpAndVersion) {
    const Outcome help = Cli("--help");
    EXPECT_EQ(help.status, 0);
    // Searched for piece by piece, so the help can gain text without breaking the test; the
    // version line below is compared whole.
    EXPECT_NE(help.out.find("Usage: quillpack-cli PROJECT_DIR --name NAME --first-file FILE"),
              std::string::npos);
    EXPECT_NE(help.out.find("--keep-installer"), std::string::npos);
    const Outcome version = Cli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quillpack-cli 1.0\n");
}

// By default the installer deletes itself after installing; --keep-installer keeps it. Every
// layout says so by the same line, the stepped ones right after the project variables.
TEST_F(CliTest, KeepInstallerChoosesWhatTheInstallerDoesAfterwards) {
    // Runs the three layouts with and without the flag, six runs in all, each writing the same
    // script name.
    WriteFile(dir / "index.php", "i");
    for (const char* layout : {"", " --large", " --data-file"}) {
        for (const auto& [flag, line] :
             {std::pair{"", "\r\n$AFTER_INSTALL = 'delete';\r\n"},
              std::pair{" --keep-installer", "\r\n$AFTER_INSTALL = 'keep';\r\n"}}) {
            // Takes away the script of the previous run, so the one read below comes from this
            // run. In the first round there is nothing to remove, which is not an error.
            fsys::remove(dir / "site_qLp.php");
            const Outcome run = Cli(Dir() + " --name site --first-file index.php" + flag + layout);
            EXPECT_EQ(run.status, 0) << run.err;
            const std::string script = ReadFile(dir / "site_qLp.php");
            const std::size_t at = script.find(line);
            EXPECT_NE(at, std::string::npos) << flag << layout;
            // `line` starts with the line break that ends the line before it, so the text up to
            // `at` must end exactly at the semicolon of the $PROJ_INDEX line. If the line was not
            // found, `at` is npos, substr gives the whole script and the check fails without
            // throwing.
            if (*layout != '\0') {
                EXPECT_TRUE(script.substr(0, at).ends_with("$PROJ_INDEX = 'index.php';"))
                    << flag << layout;
            }
            EXPECT_EQ(script.find("$PROJ_KEEP"), std::string::npos);
        }
    }
}

// The finished script cannot be moved over a folder of its name: the line gives the system's
// reason.
TEST_F(CliTest, FileSystemFailureExitsWithOne) {
    WriteFile(dir / "index.php", "i");
    fsys::create_directory(dir / "site_qLp.php");
    const Outcome run = Cli(Dir() + " --name site --first-file index.php");
    EXPECT_EQ(run.status, 1);
    // The reason is taken from strerror, so the expected text follows the wording of the C library
    // in use.
    EXPECT_EQ(run.err, "quillpack-cli: Cannot create file " + (dir / "site_qLp.php") + ": " +
                           std::strerror(EISDIR) + "\n");
    // A failure at the very last step must still clear up: neither the temporary file of the
    // packed file nor that of the script may remain.
    EXPECT_FALSE(fsys::exists(dir / "index.php.~tmp"));
    EXPECT_FALSE(fsys::exists(dir / ("site_qLp.php" + std::string(".~tmp"))));
}

// The warning states what each layout's installer needs and names the next layout.
TEST_F(CliTest, WarnsWhenPhpCannotLoadTheScriptByDefault) {
    WriteFile(dir / "index.php", "i");
    // A project of one tiny file is the control: the warning depends on the size and is not
    // printed on each run.
    const Outcome small = Cli(Dir() + " --name small --first-file index.php");
    EXPECT_EQ(small.err, "");
    struct Case {
        std::uint64_t mib;  // of one file, sparse: cheap to make
        const char* options;
        std::string err;  // empty: no warning
    };
    const std::string dataFile =
        " Or pack with --data-file, whose installer program loads in a few MiB whatever the size "
        "of the project.\n";
    // What decides is the memory stated against the default of 128 MiB. A 50 MiB file makes a
    // script of 68 MiB that needs 142, so there is a warning; with --large it needs 71 and the run
    // is silent. At 100 MiB even --large needs 139, so the advice moves on to --data-file, which
    // stays silent at that size.
    const Case cases[] = {
        {50, "",
         "quillpack-cli: Warning: the installer script is 68 MiB; PHP needs about 142 MiB to load "
         "it, more than its default memory_limit of 128M. Raise memory_limit on the web server "
         "(php.ini or .htaccess). Without OPcache it needs about 207 MiB. Or pack with --large, "
         "whose installer needs about 71 MiB.\n"},
        {50, " --large", ""},
        {100, "",
         "quillpack-cli: Warning: the installer script is 136 MiB; PHP needs about 282 MiB to "
         "load it, more than its default memory_limit of 128M. Raise memory_limit on the web "
         "server (php.ini or .htaccess). Without OPcache it needs about 412 MiB." +
             dataFile},
        {100, " --large",
         "quillpack-cli: Warning: the installer script is 136 MiB; PHP 7.4 and later read a "
         "script whole before they run it, so it needs about 139 MiB, more than the default "
         "memory_limit of 128M. Raise memory_limit on the web server to more than that." +
             dataFile},
        {100, " --data-file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mib) + c.options);
        // The file has to exist before resize_file can lengthen it. The shift turns MiB into
        // bytes: 50 becomes 52,428,800.
        WriteFile(dir / "media.bin", "");
        fsys::resize_file(dir / "media.bin", c.mib << 20);
        // Scripts from the earlier cases still lie in the project folder. The sizes expected count
        // media.bin without them, so a run must not pack finished installers.
        const Outcome run = Cli(Dir() + " --name large --first-file index.php" + c.options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

// Both kinds of doubtful first file, one that is absent and one that is a folder, still give
// status 0. The error text is compared whole, so a second warning would fail the test.
TEST_F(CliTest, MissingFirstFileIsAWarningOnly) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "css/site.css", "c");
    const Outcome run = Cli(Dir() + " --name site --first-file start.php");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "quillpack-cli: warning: " + (dir / "start.php") +
                           " does not exist; the browser will be sent to a missing page\n");
    const Outcome folder = Cli(Dir() + " --name site --first-file css");
    EXPECT_EQ(folder.status, 0);
    EXPECT_EQ(folder.err, "quillpack-cli: warning: " + (dir / "css") +
                              " is a folder, not a file; the browser will be sent to the folder, "
                              "not to a page\n");
}

// Never exit 0 with a file missing: the link is named with what it points to.
TEST_F(CliTest, ALinkToNothingStopsTheRunUnlessItIsLeftOut) {
    WriteFile(dir / "index.php", "i");
    // Making a link does not check its target, so it can point at a path that is not there.
    fsys::create_symlink("/etc/quillpack-missing/wp-config.php", dir / "wp-config.php");
    const Outcome run = Cli(Dir() + " --name site --first-file index.php");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quillpack-cli: Link to something that does not exist: " +
                           (dir / "wp-config.php") + " -> /etc/quillpack-missing/wp-config.php.\n");
    EXPECT_FALSE(fsys::exists(dir / "site_qLp.php"));
    // Leaving the link out removes the one obstacle, which shows that the exclusion is applied
    // before links are followed.
    const Outcome leftOut =
        Cli(Dir() + " --name site --first-file index.php --exclude wp-config.php");
    EXPECT_EQ(leftOut.status, 0) << leftOut.err;
}

// Usage problems, the help and the warnings speak the language of the run too.
TEST_F(CliTest, MessagesSpeakTheLanguageOfTheRun) {
    struct Case {
        std::string args;
        int status;
        std::string err;  // its start
    };
    // The language must hold even where the arguments themselves are at fault, as in the first
    // row. A region without a catalog of its own, de_AT, gives no warning, while xx_XX, which
    // matches no catalog, gives one and still ends with 0. The quotation marks are written as
    // UTF-8 bytes, so they do not depend on the encoding of the source.
    const Case cases[] = {
        {"--lang de --bogus", 2,
         "quillpack-cli: unbekannte Option --bogus\n\xc2\xbbquillpack-cli --help\xc2\xab gibt "
         "weitere "
         "Informationen.\n"},
        {"--lang=de " + Dir(), 2, "quillpack-cli: --name NAME fehlt\n\xc2\xbbquillpack-cli"},
        {"--lang fr " + ShellQuote(dir / "missing") + " --name s --first-file i", 2,
         "quillpack-cli: " + (dir / "missing") +
             " : dossier introuvable ; indiquez le dossier du projet comme PROJECT_DIR\n"},
        {"--lang de " + Dir() + " --name s --first-file /elsewhere/i.php", 2,
         "quillpack-cli: /elsewhere/i.php: Die Startdatei des Skripts MUSS im Projektordner "
         "liegen!\n"},
        {"--lang xx_XX --version", 0,
         "quillpack-cli: warning: there is no catalog for the language xx_XX, so the messages "
         "stay in English; the languages shipped: en_US, de, fr\n"},
        {"--lang en_US --version", 0, ""},
        {"--lang de_AT --version", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        // With an empty expectation the comparison of the start would pass whatever was printed,
        // so silence has to be checked on the whole text.
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        }
    }
    // Here --lang follows --help, so the help must wait until the remaining options are read.
    const Outcome help = Cli("--help --lang de");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 7), "Aufruf:");
    EXPECT_NE(help.out.find("Beispiel: quillpack-cli site --name site"), std::string::npos);
}

// On a terminal the per-file lines give way to one line that rewrites itself; what the user
// must read still comes as lines. `script` gives the program a terminal.
TEST_F(CliTest, OnATerminalOneProgressLineStandsForTheFileLines) {
    int status = -1;
    test::RunCommand("script --version >/dev/null 2>&1", &status);
    if (status != 0)
        GTEST_SKIP() << "script (bsdutils) is not installed";
    WriteFile(dir / "index.php", "i");
    // With index.php this makes 31 files. The ~tmp file below is reported but not counted, so the
    // total stays 31.
    for (int i = 0; i < 30; ++i)
        WriteFile(dir / ("lib/f" + std::to_string(i) + ".php"), std::string(1000, 'x'));
    WriteFile(dir / "old.php.~tmp", "t");
    // Runs the program on the terminal that `script` opens and returns what was shown there,
    // standard error included. The -e option passes on the program's exit status, which lands in
    // `status`; the recording itself goes to /dev/null.
    auto onTerminal = [&](const std::string& options) {
        // A narrow terminal: the line is cut to its width rather than wrapped.
        const std::string command =
            "stty cols 22 && XDG_CONFIG_HOME=" + ShellQuote(scratch / "config") + " " +
            QUILLPACK_CLI + " " + Dir() + " --name site --first-file index.php" + options;
        return test::RunCommand("script -qec " + ShellQuote(command) + " /dev/null", &status);
    };
    const std::string shown = onTerminal("");
    ASSERT_EQ(status, 0) << shown;
    EXPECT_EQ(shown.find("Encoding file:"), std::string::npos) << shown;
    // The text between the two carriage returns has 21 characters, one fewer than the 22 columns
    // set, so the last column stays free. The next check makes sure that the 22nd character is not
    // printed.
    EXPECT_NE(shown.find("\r31 of 31 files, 0.0 o\r"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("31 of 31 files, 0.0 of"), std::string::npos) << shown;
    // The terminal turns each line feed into a carriage return and a line feed, hence \r\n here
    // and plain \n in the tests that read a pipe.
    EXPECT_NE(shown.find("Temporary file not packed: old.php.~tmp\r\n"), std::string::npos);
    EXPECT_NE(shown.find("Found 31 file(s)!\r\n"), std::string::npos);
    EXPECT_NE(shown.find("Adding application code...\r\nDeleting temporary files...\r\nDone! "
                         "Check out project folder for *_qLp.php file!\r\nInstaller: " +
                         (dir / "site_qLp.php") + "\r\n"),
              std::string::npos)
        << shown;

    // With --verbose the file lines come back even on a terminal, and the rewritten line with its
    // transfer rate must be gone.
    const std::string verbose = onTerminal(" --verbose");
    EXPECT_NE(verbose.find("Encoding file: lib/f7.php\r\nLoading file: lib/f7.php\r\n"),
              std::string::npos);
    EXPECT_EQ(verbose.find(" MiB/s, "), std::string::npos);
}

// The shipped German catalog lies beside the program, as the build puts it.
TEST_F(CliTest, SpeaksTheStoredLanguageOrTheOneAskedFor) {
    WriteFile(dir / "index.php", "i");
    // Lies in the folder that Cli passes as XDG_CONFIG_HOME. The stored de_AT has to lead to the
    // German texts.
    WriteFile(scratch / "config/Tallowmere/Quillpack.conf", "[General]\nLanguage=de_AT\n");

    const Outcome german = Cli(Dir() + " --name site --first-file index.php");
    EXPECT_EQ(german.status, 0) << german.err;
    EXPECT_EQ(german.out.substr(0, german.out.find('\n')),
              "Dateien im angegebenen Ordner werden gesucht...");
    EXPECT_NE(german.out.find("1 Datei(en) gefunden!"), std::string::npos);
    const Outcome refused = Cli(Dir() + " --name ' ' --first-file index.php");
    EXPECT_EQ(
        refused.err,
        "quillpack-cli: Bitte geben Sie den Projektnamen an!\n\xc2\xbbquillpack-cli --help\xc2\xab "
        "gibt weitere Informationen.\n");

    // The header and code block lines are not translated by the shipped catalog.
    const std::string germanScript = ReadFile(dir / "site_qLp.php");
    // Removed so that the script compared at the end is one the English run wrote.
    fsys::remove(dir / "site_qLp.php");

    // A language without a catalog, for this run only: English, and the stored one stays.
    const Outcome english = Cli(Dir() + " --name site --first-file index.php --lang xx_XX");
    EXPECT_EQ(english.out.substr(0, english.out.find('\n')),
              "Searching for files in given directory...");
    // The --lang option holds for one run and must not be written to the settings.
    EXPECT_EQ(ReadFile(scratch / "config/Tallowmere/Quillpack.conf"),
              "[General]\nLanguage=de_AT\n");
    // A plain truth check, so a failure does not print two whole scripts. The installer must be
    // the same whichever language the messages are in.
    EXPECT_TRUE(ReadFile(dir / "site_qLp.php") == germanScript);
}

// After the closing line, where data files were written, the largest one's size, to hold
// against a host's upload limit; in the language of the run.
TEST_F(CliTest, AfterTheClosingLineTheLargestDataFilesSize) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "media.bin", std::string(150000, 'm'));
    // The MiB figure is rounded to one place: a volume of 64 KiB is 0.0625 MiB and shows as 0.1.
    // The raw 150,000 bytes would be 0.14 and show as 0.1 too, so the 0.2 of the single file
    // reflects data that takes more room once written.
    const struct {
        const char* options;
        const char* line;  // "@" for the size in bytes
    } cases[] = {
        {" --volume-size 64K", "Largest data file: @ bytes (0.1 MiB)"},
        {" --volume-size 64K --lang de",
         "Gr\xc3\xb6\xc3\x9f"
         "te Datendatei: @ Bytes (0.1 MiB)"},
        {"", "Largest data file: @ bytes (0.2 MiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome run =
            Cli(Dir() + " --name site --first-file index.php --data-file" + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        std::uintmax_t largest = 0;
        int files = 0;
        for (const auto& entry : fsys::directory_iterator(dir.path())) {
            // rfind from position 0 tests whether the name starts with the prefix. The files are
            // deleted as they are counted, so the next case finds its own alone.
            if (entry.path().filename().string().rfind("site_qLp-data", 0) == 0) {
                largest = std::max(largest, entry.file_size());
                ++files;
                fsys::remove(entry.path());
            }
        }
        EXPECT_EQ(files, std::string(c.options).empty() ? 1 : 4);
        std::string line = c.line;
        // The size measured on disk goes into the expected line, so the test holds no fixed byte
        // count.
        line.replace(line.find('@'), 1, std::to_string(largest));
        // Right after the closing line, the last of the log; the names of the files follow.
        const std::size_t at = run.out.find("!\n" + line + "\n");
        ASSERT_NE(at, std::string::npos) << run.out;
        // `at` is the place of the exclamation mark, so the next line starts after that mark, its
        // line break, the text and the break that ends it: three characters more than the text.
        const std::size_t next = at + line.size() + 3;
        // Checks that this line ends with the script's name. The name has 13 characters, so in a
        // line of 30 it must be found at 17.
        EXPECT_EQ(run.out.substr(next, run.out.find('\n', next) - next).find("/site_qLp.php"),
                  run.out.find('\n', next) - next - std::string("/site_qLp.php").size())
            << run.out;
    }
    // None where the data stays in the installer.
    const Outcome large = Cli(Dir() + " --name site --first-file index.php --large");
    EXPECT_EQ(large.out.find("Largest"), std::string::npos) << large.out;
}

// Started as a child, stopped by a signal once it reports the big file's encoding.
TEST_F(CliTest, ASignalRemovesTemporaryFilesAndThePartWrittenScript) {
    WriteFile(dir / "index.php", "i");
    // Sparse: cheap to make, and on one thread long enough to encode that the signal always
    // comes first, however loaded the machine.
    fsys::resize_file(dir / "index.php", std::uintmax_t{4} << 30);
    // A fresh process for each signal. The project is the same each time, which works because the
    // run before must have left index.php alone.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signal);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child sends its standard output into the pipe and becomes the program. If that fails
        // it leaves through _exit, which skips the test program's own exit handlers, and the
        // status 127 then fails the check below.
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
            ::setenv("QUILLPACK_WORKERS", "1", 1);
            ::execl(QUILLPACK_CLI, QUILLPACK_CLI, dir.str().c_str(), "--name", "site",
                    "--first-file", "index.php", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // Read byte by byte, so the signal goes out as soon as the line is complete. The loop also
        // ends if the program stops early, because the parent has closed its own writing end and
        // read then reports the end.
        std::string seen;
        char c;
        while (seen.find("Encoding file: index.php\n") == std::string::npos &&
               ::read(out[0], &c, 1) == 1)
            seen += c;
        ::kill(child, signal);
        // Empties the pipe until the program closes it, so it cannot hang on a full pipe while it
        // clears up. The reading end stays open meanwhile, so SIGPIPE comes from kill and not from
        // a broken pipe.
        while (::read(out[0], &c, 1) == 1) {
        }
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The program must catch the signal and exit by itself; being killed by it would fail
        // here. The status follows the shell's custom, for instance 130 for SIGINT, which is 2,
        // and 143 for SIGTERM, which is 15.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(std::distance(fsys::directory_iterator(dir.path()), fsys::directory_iterator()),
                  1);  // index.php alone
    }
}

// Root lists every folder; as another user, a folder without read permission cannot be, the
// project folder itself or one below it, and the line gives the system's reason.
TEST_F(CliTest, AFolderThatCannotBeListedStopsTheRun) {
    if (::geteuid() != 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "private/notes.txt", "n");
    // The settings folder handed to the run lies in here, so the other user must be able to enter
    // it.
    fsys::permissions(scratch.path(), fsys::perms::all);
    // Entering and writing stay allowed and reading alone is denied. The owner's bits count when
    // the tests run as an ordinary user, those for others when root hands the run to another user.
    const fsys::perms unreadable = fsys::perms::owner_write | fsys::perms::owner_exec |
                                   fsys::perms::others_exec | fsys::perms::others_write;
    for (const std::string& folder : {dir / "private", dir.str()}) {
        SCOPED_TRACE(folder);
        // Has to come before the next line: in the second round `folder` is the project itself,
        // and the reverse order would open it again.
        fsys::permissions(dir.path(), fsys::perms::all);
        fsys::permissions(folder, unreadable);
        const Outcome run = Cli(Dir() + " --name site --first-file index.php", AsOtherUser());
        // Opened again before the checks, which look inside the project, and before the temporary
        // folder is cleaned up.
        fsys::permissions(folder, fsys::perms::all);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quillpack-cli: Cannot open folder " + folder + ": " +
                               std::strerror(EACCES) + "\n");
        EXPECT_FALSE(fsys::exists(dir / "site_qLp.php"));
        EXPECT_FALSE(fsys::exists(dir / "index.php.~tmp"));
    }
}

// A link into a folder that may not be entered leads somewhere: it cannot be opened.
TEST_F(CliTest, ALinkThatMayNotBeFollowedStopsTheRunAsAFileThatCannotBeOpened) {
    if (::geteuid() != 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    TempDir other;
    WriteFile(dir / "index.php", "i");
    WriteFile(other / "closed/secret.php", "s");
    fsys::create_symlink(other / "closed/secret.php", dir / "secret.php");
    // The outer folders are opened to everyone, so that `closed` is the one obstacle on the way to
    // the link's target.
    fsys::permissions(dir.path(), fsys::perms::all);
    fsys::permissions(other.path(), fsys::perms::all);
    fsys::permissions(other / "closed", fsys::perms::owner_all);
    fsys::permissions(scratch.path(), fsys::perms::all);
    const Outcome run = Cli(Dir() + " --name site --first-file index.php", AsOtherUser());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "quillpack-cli: Cannot open file " + (dir / "secret.php") + ": Permission denied\n");
    EXPECT_FALSE(fsys::exists(dir / "site_qLp.php"));
}

// Every entry below a folder: its size (0 for a folder), time of change and time of status
// change, in nanoseconds.
std::map<std::string, std::tuple<long long, long long, long long>> Stamps(const fsys::path& dir) {
    std::map<std::string, std::tuple<long long, long long, long long>> stamps;
    for (const auto& entry : fsys::recursive_directory_iterator(dir)) {
        // Filled by lstat, so a link is recorded itself and not what it points to.
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        // Joins both parts into one number: 2 seconds and 5 nanoseconds give 2,000,000,005.
        const auto ns = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
        // The time of status change also moves on a change of mode or owner, and setting the time
        // of change back does not hide it. The access time is left out, since merely reading a
        // file may alter it.
        stamps[fsys::relative(entry.path(), dir).string()] = {S_ISDIR(st.st_mode) ? 0 : st.st_size,
                                                              ns(st.st_mtim), ns(st.st_ctim)};
    }
    return stamps;
}

// The command line only reads the project: a folder that its user may not write, packed into
// a folder elsewhere, in every layout, stays as it was to the nanosecond.
TEST_F(CliTest, AReadOnlyProjectPacksIntoAnOutputFolderAndStaysAsItWas) {
    if (::geteuid() != 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    WriteFile(dir / "index.php", "<?php echo 1;");
    WriteFile(dir / "css/site.css", "body {}");
    // Large enough that several threads share its encoding.
    WriteFile(dir / "media/clip.bin", test::RandomBytes(std::size_t{40} << 20, 7));
    const fsys::path output = scratch.path() / "out";
    fsys::create_directory(output);
    fsys::permissions(output, fsys::perms::all);
    fsys::permissions(scratch.path(), fsys::perms::all);
    // Switches the folders between read-only and open. Files stay read-only both ways, because
    // deleting them later needs write permission on their folder and not on the file.
    const auto setReadOnly = [&](bool readOnly) {
        const fsys::perms folder = readOnly
                                       ? fsys::perms::owner_read | fsys::perms::owner_exec |
                                             fsys::perms::group_read | fsys::perms::group_exec |
                                             fsys::perms::others_read | fsys::perms::others_exec
                                       : fsys::perms::all;
        for (const auto& entry : fsys::recursive_directory_iterator(dir.path())) {
            fsys::permissions(entry.path(), entry.is_directory() ? folder
                                                                 : fsys::perms::owner_read |
                                                                       fsys::perms::group_read |
                                                                       fsys::perms::others_read);
        }
        fsys::permissions(dir.path(), folder);
    };
    setReadOnly(true);
    // Taken after the modes are set, since changing a mode moves the time of status change and
    // would itself show as a difference.
    const auto before = Stamps(dir.path());
    struct Case {
        const char* options;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"", {"site_qLp.php"}},
        {" --large", {"site_qLp.php"}},
        {" --data-file", {"site_qLp.php", "site_qLp-data.php"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome run = Cli(Dir() + " --name site --first-file index.php --output " +
                                    ShellQuote(output.string()) + c.options,
                                AsOtherUser());
        EXPECT_EQ(run.status, 0) << run.err;
        // Compared before the verify run, so a difference here comes from packing in this layout
        // or from the cases before it.
        EXPECT_EQ(Stamps(dir.path()), before);
        for (const std::string& name : c.files)
            EXPECT_TRUE(fsys::is_regular_file(output / name)) << name;
        // Checks the written installer against the project, again as the user without write
        // permission, so verifying must manage with reading alone.
        const Outcome verify =
            Cli("--verify " + ShellQuote((output / "site_qLp.php").string()) + " " + Dir(),
                AsOtherUser());
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
        // Clears the output folder, so that a file left by one layout cannot stand in for one that
        // the next failed to write.
        for (const std::string& name : c.files)
            fsys::remove(output / name);
    }
    // Gives the folders back their write permission, without which an ordinary user could not
    // delete the project's contents.
    setReadOnly(false);
}

}  // namespace
}  // namespace quillpack
