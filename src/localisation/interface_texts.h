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
inline constexpr char kCompileButton[] = "Compile >";
inline constexpr char kCompileHint[] = "This will pack whole script in one .php file.";
inline constexpr char kMenuFile[] = "File";
inline constexpr char kMenuNew[] = "New";
inline constexpr char kMenuExit[] = "Exit";
inline constexpr char kMenuProgram[] = "Program";
inline constexpr char kMenuCompile[] = "Compile project";
inline constexpr char kMenuLanguage[] = "Choose language...";
inline constexpr char kMenuInstallerLayout[] = "Installer layout";
inline constexpr char kMenuLayoutOrdinary[] = "One file";
inline constexpr char kMenuLayoutStepped[] = "One file installed in steps";
inline constexpr char kMenuLayoutDataFile[] = "Program and data file";
inline constexpr char kMenuHelp[] = "Help";
inline constexpr char kMenuOnlineHelp[] = "Quillpack online help...";
inline constexpr char kMenuAbout[] = "About...";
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

// Language chooser.
inline constexpr char kLanguageChooserCaption[] = "Settings...";
inline constexpr char kLanguageChooserLabel[] = "Choose interface language:";
inline constexpr char kTranslate[] = "Translate";

// Font face names, each a text of its own.
inline constexpr char kWindowFont[] = "Tahoma";
inline constexpr char kLinkFont[] = "MS Sans Serif";

// The compile run's input messages, log lines and file errors are the packaging core's own.
using namespace packaging::texts;

// The first-file warning's caption; its text is the compile run's too.
inline constexpr char kWarningCaption[] = "Warning!";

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
