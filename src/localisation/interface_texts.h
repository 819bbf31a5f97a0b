#pragma once

#include <array>
#include <string>
#include <vector>

#include "packaging/run_texts.h"

// Every fixed text of the interface, in English, as the translation lookup sees it. The
// catalog template (target `pot`) is written from this list, so a text used elsewhere should
// be taken from here.
namespace quillpack::localisation::texts {

// Main window.
inline constexpr char kMainCaption[] = "Quillpack %ver";
inline constexpr char kVersionPlaceholder[] = "%ver";
inline constexpr char kProjectDirectory[] = "Project directory:";
inline constexpr char kProjectName[] = "Project name:";
inline constexpr char kFirstFile[] = "First file of the script:";
inline constexpr char kProgress[] = "Progress:";
inline constexpr char kSponsoredLink[] = "Sponsored link:";
inline constexpr char kProjectDirectoryHint[] = "Specify where program can find your script files.";
inline constexpr char kProjectNameHint[] = "Name of your project (php script).";
inline constexpr char kFirstFileHint[] =
    "This represents file where browser will be redirected after extract (e.g. install.php).";
inline constexpr char kBrowseButton[] = "...";
inline constexpr char kBrowseHint[] = "Browse...";
// What a screen reader says for each "..." button.
inline constexpr char kBrowseFolderName[] = "Browse for the project directory";
inline constexpr char kBrowseFirstFileName[] = "Browse for the first file";
inline constexpr char kCompileButton[] = "Compile >";
inline constexpr char kCompileHint[] = "This will pack whole script in one .php file.";
inline constexpr char kMenuFile[] = "File";
inline constexpr char kMenuNew[] = "New";
inline constexpr char kMenuExit[] = "Exit";
inline constexpr char kMenuProgram[] = "Program";
inline constexpr char kMenuCompile[] = "Compile project";
inline constexpr char kMenuStopCompile[] = "Stop compiling";
inline constexpr char kMenuLanguage[] = "Choose language...";
inline constexpr char kMenuInstallerLayout[] = "Installer layout";
inline constexpr char kMenuLayoutOrdinary[] = "One file";
inline constexpr char kMenuLayoutStepped[] = "One file installed in steps";
inline constexpr char kMenuLayoutDataFile[] = "Program and data file";
inline constexpr char kMenuHelp[] = "Help";
inline constexpr char kMenuOnlineHelp[] = "Quillpack online help...";
inline constexpr char kMenuAbout[] = "About...";
// A running Compile: files done of all, MiB done of all, the time left once it can be told;
// the caption while it runs (the percentage, then the window's caption); a stopped run's
// last log line; the question the close box asks during a run.
inline constexpr char kProgressFiles[] = "%s of %s files";
inline constexpr char kProgressBytes[] = "%s of %s MiB";
inline constexpr char kProgressLeft[] = "%s left";
inline constexpr char kProgressCaption[] = "%s%% - %s";
inline constexpr char kProgressBarName[] = "Compile progress";
inline constexpr char kLogStopped[] = "Stopped.";
// Why the window holds the end of the session back for a moment (Windows shows it).
inline constexpr char kStoppingForSessionEnd[] =
    "Stopping the Compile and removing its temporary files";
inline constexpr char kStopQuestion[] =
    "A Compile is running. Stop it now?\n\nYes stops it and closes the window; No lets it "
    "finish, and the window closes once the installer is written.";
inline constexpr char kOpenDialogTitle[] = "Open first file of the script..";
inline constexpr char kOpenDialogFilter[] =
    "Internet files (*.php*;*.htm*)|*.php*;*.htm*|PHP scripts (*.php*)|*.php*|"
    "HTML files (*.htm*)|*.htm*|All files (*.*)|*.*";
// The four sponsored addresses, one drawn at each start; web addresses are not translated
// by the shipped catalogs, but they pass through the lookup like any caption.
inline constexpr std::array<const char*, 4> kSponsoredAddresses = {
    "https://example.com/", "https://example.net/", "https://example.org/",
    "https://sponsor.example/"};
// The About message's second line; the whole message is AboutMessage().
inline constexpr char kAboutMaker[] = "Made by Tallowmere, 2026";

// Folder chooser.
inline constexpr char kFolderChooserCaption[] = "Choose directory";
inline constexpr char kFolderChooserLabel[] = "Choose project directory:";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kChoose[] = "Choose";
// What a screen reader says of a folder row's depth; %s becomes 1 for the drive's root.
inline constexpr char kFolderLevel[] = "Level %s";

// Language chooser.
inline constexpr char kLanguageChooserCaption[] = "Settings...";
inline constexpr char kLanguageChooserLabel[] = "Choose interface language:";
inline constexpr char kTranslate[] = "Translate";

// Installer password dialog.
inline constexpr char kMenuInstallerPassword[] = "Installer password...";
inline constexpr char kPasswordDialogCaption[] = "Installer password";
inline constexpr char kPasswordLabel[] = "Password:";
inline constexpr char kPasswordRepeatLabel[] = "Repeat the password:";
inline constexpr char kNoPassword[] = "No password";
inline constexpr char kPasswordMissing[] =
    "Type the password twice, or choose No password for an installer that anyone may run.";
inline constexpr char kPasswordsDiffer[] = "The two passwords differ. Type it again.";

// Font face names, each a text of its own.
inline constexpr char kWindowFont[] = "Tahoma";
inline constexpr char kLinkFont[] = "MS Sans Serif";

// The compile run's input messages, log lines and file errors are the packaging core's own.
using namespace packaging::texts;

// The first-file warning's caption; its text is the compile run's too.
inline constexpr char kWarningCaption[] = "Warning!";

// The command line: its usage, its help, its usage errors and its warnings.
inline constexpr char kCliUsage[] =
    "Usage: quillpack-cli PROJECT_DIR --name NAME --first-file FILE [--lang CODE]\n"
    "                     [--keep-installer] [--large] [--data-file] [--volume-size SIZE]\n"
    "                     [--compress] [--verbose]\n"
    "                     [--password-file FILE | --ask-password]\n"
    "                     [--exclude PATTERN]... [--exclude-vcs] [--output DIR] [--sorted]\n"
    "       quillpack-cli --list INSTALLER\n"
    "       quillpack-cli --verify INSTALLER [PROJECT_DIR] [--exclude PATTERN]... [--exclude-vcs]\n"
    "       quillpack-cli --help | --version\n";
inline constexpr char kCliHelp[] =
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
    "                      of at most SIZE bytes each (K, M, G, T: 200M, 2G), for upload tools\n"
    "                      that limit the size of a file: a little less than that limit,\n"
    "                      which counts the upload form's own bytes too (60M for 64M)\n"
    "  --compress          deflate each file (zlib): an installer three to four times\n"
    "                      smaller; it inflates with PHP's gzinflate, or with an inflater\n"
    "                      of its own where PHP has none\n"
    "  --password-file FILE\n"
    "                      the installer's page asks for a password before it writes\n"
    "                      anything: the first line of FILE, without its line end; the\n"
    "                      installer holds only a salted hash of it\n"
    "  --ask-password      the same, with the password typed twice on the terminal, unseen\n"
    "  --verbose           on a terminal too, print the whole log, two lines a file, instead\n"
    "                      of one progress line\n"
    "  --exclude PATTERN   leave out what the shell pattern (*, ?, [...]) matches, as\n"
    "                      tar --exclude does: the name from the project folder on, or the\n"
    "                      part after any \"/\", with \"*\" spanning \"/\" (--exclude '*.log',\n"
    "                      --exclude 'cache/*'); a folder left out goes with all it holds;\n"
    "                      may be given more than once\n"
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
    "--verify: an installer that is damaged or not one of ours), 128+N stopped by the\n"
    "signal N, with the temporary files removed: 129 SIGHUP, 130 SIGINT (Ctrl+C),\n"
    "141 SIGPIPE (the reader of the output went away), 143 SIGTERM.\n";
inline constexpr char kCliNeedsValue[] = "%s needs a value";
inline constexpr char kCliUnknownOption[] = "unknown option %s";
inline constexpr char kCliUnexpectedArgument[] = "unexpected argument %s";
inline constexpr char kCliListOrVerify[] = "--list and --verify cannot be combined";
inline constexpr char kCliPackingOnly[] =
    "--name, --first-file, --output and --sorted are for packing";
inline constexpr char kCliListAlone[] = "--list takes the installer alone";
inline constexpr char kCliMissingFolder[] = "missing PROJECT_DIR";
inline constexpr char kCliMissingName[] = "missing --name NAME";
inline constexpr char kCliMissingFirstFile[] = "missing --first-file FILE";
inline constexpr char kCliNoProjectFolder[] =
    "%s: no such folder; give the project folder as PROJECT_DIR";
inline constexpr char kCliNoOutputFolder[] =
    "%s: no such folder; create it first or give another --output DIR";
inline constexpr char kCliFirstFileLeftOut[] =
    "the first file %s is left out by --exclude; the installer would send the browser to a "
    "page it does not hold";
inline constexpr char kCliFirstFileMissing[] =
    "warning: %s does not exist; the browser will be sent to a missing page";
inline constexpr char kCliFirstFileIsFolder[] =
    "warning: %s is a folder, not a file; the browser will be sent to the folder, not to a page";
inline constexpr char kCliNoCatalog[] =
    "warning: there is no catalog for the language %s, so the messages stay in English; "
    "the languages shipped: %s";
inline constexpr char kCliExcludeMatchesNothing[] =
    "warning: --exclude %s matches nothing, as in tar: no name ends with \"/\"";
inline constexpr char kCliExcludeEndsInEscape[] =
    "warning: --exclude %s matches nothing, as in tar: a pattern with wildcards that ends in a "
    "\"\\\" escaping nothing matches no name";
inline constexpr char kCliInstaller[] = "Installer: %s";
inline constexpr char kCliDataFile[] = "Data file: %s";
inline constexpr char kCliVolumeSize[] =
    "--volume-size needs a size of 64K or more, such as 200M or 2G, not %s";
inline constexpr char kCliVolumeSizeTooLarge[] =
    "--volume-size %s is too large: a volume holds at most 1024T";
inline constexpr char kCliPasswordTwice[] = "--password-file and --ask-password cannot be combined";
inline constexpr char kCliPasswordPackingOnly[] =
    "--password-file and --ask-password are for packing";
inline constexpr char kCliPasswordFileEmpty[] =
    "%s: the first line, the password, is empty; write the password on it";
inline constexpr char kCliPasswordNoTerminal[] =
    "--ask-password asks on a terminal, and standard input is none; give the password in a "
    "file with --password-file FILE";
inline constexpr char kCliPasswordPrompt[] = "Installer password: ";
inline constexpr char kCliPasswordRepeat[] = "The same password again: ";
inline constexpr char kCliPasswordEmpty[] = "no password typed; nothing was written";
inline constexpr char kCliPasswordsDiffer[] = "the two passwords typed differ; nothing was written";
// After a Compile that wrote a protected installer, in the window's log and the command line's.
inline constexpr char kPasswordNote[] =
    "The installer asks for its password before it installs anything.";
// After a usage error, in place of the whole usage.
inline constexpr char kCliTryHelp[] = "Try 'quillpack-cli --help' for more information.";
inline constexpr char kCliNameOnOneLine[] =
    "a project name of more than one line cannot name data files";
// The progress line on a terminal: files done and all files, MiB done and all MiB, MiB a
// second, the time left; before the rate can be known, the first four alone.
inline constexpr char kCliProgress[] = "%s of %s files, %s of %s MiB, %s MiB/s, %s left";
inline constexpr char kCliProgressSoFar[] = "%s of %s files, %s of %s MiB";
// The same while the installer is written: MiB written and all MiB, MiB a second, time left.
inline constexpr char kCliWritingProgress[] =
    "Writing the installer: %s of %s MiB, %s MiB/s, %s left";
inline constexpr char kCliWritingProgressSoFar[] = "Writing the installer: %s of %s MiB";

// The framework's messages.
inline constexpr char kOk[] = "OK";
inline constexpr char kListIndexOutOfBounds[] = "List index out of bounds (%d)";
inline constexpr char kFailedToSetData[] = "Failed to set data for '%s'";
inline constexpr char kInvalidDataType[] = "Invalid data type for '%s'";

}  // namespace quillpack::localisation::texts

namespace quillpack::localisation {

// The About message, one key of four LF-separated lines: the product, its maker and year, an
// empty line, the product page address with each "&" doubled for the message dialog.
std::string AboutMessage();

// What a text is, for the catalog template and for what the shipped catalogs translate.
enum class TextKind {
    Interface,     // captions, hints, menus, messages, log lines
    Framework,     // the framework's own messages
    Toolkit,       // the toolkit's own dialog texts, reached through its translator
    FontName,      // kept as they are by the shipped catalogs
    WebAddress,    // likewise
    ScriptHeader,  // lines of every installer script; likewise
    CodeBlock,     // likewise
};

struct InterfaceText {
    std::string text;
    TextKind kind;
    std::string where;  // a note for translators
};

// Every text that passes through the lookup, each once, in a stable order.
std::vector<InterfaceText> InterfaceTexts();

// Whether the shipped catalogs translate texts of this kind.
bool ShippedCatalogsTranslate(TextKind kind);

// Whether a text has printf-style conversions that a translation must keep.
bool IsCFormat(const std::string& text);

}  // namespace quillpack::localisation
