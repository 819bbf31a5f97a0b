#include "localisation/interface_texts.h"

#include <set>

#include "packaging/code_block.h"
#include "packaging/compressed_program.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/settings.h"

namespace quillpack::localisation {

using namespace packaging;

std::string AboutMessage() {
    std::string address;
    for (const char* c = kProductPageAddress; *c != '\0'; ++c) {
        address += *c;
        if (*c == '&')
            address += '&';
    }
    return std::string("Quillpack\n") + texts::kAboutMaker + "\n\n" + address;
}

std::vector<InterfaceText> InterfaceTexts() {
    using namespace texts;
    std::vector<InterfaceText> list;
    std::set<std::string> seen;
    auto add = [&](std::string text, TextKind kind, const char* where) {
        if (!text.empty() && seen.insert(text).second)
            list.push_back({std::move(text), kind, where});
    };
    const TextKind ui = TextKind::Interface;

    add(kMainCaption, ui, "main window: caption; %ver becomes the version");
    add(kProjectDirectory, ui, "main window: label");
    add(kProjectDirectoryHint, ui, "main window: hint of the project directory label");
    add(kBrowseButton, ui, "main window: both browse buttons");
    add(kBrowseHint, ui, "main window: hint of both browse buttons");
    add(kBrowseFolderName, ui,
        "main window: the project directory's browse button, for screen readers");
    add(kBrowseFirstFileName, ui,
        "main window: the first file's browse button, for screen readers");
    add(kProjectName, ui, "main window: label");
    add(kProjectNameHint, ui, "main window: hint of the project name label");
    add(kFirstFile, ui, "main window: label");
    add(kFirstFileHint, ui, "main window: hint of the first file label");
    add(kCompileButton, ui, "main window: button");
    add(kCompileHint, ui, "main window: hint of the compile button");
    add(kProgress, ui, "main window: label");
    add(kProgressFiles, ui, "main window, during a Compile: files done, all files");
    add(kProgressBytes, ui, "main window, during a Compile: MiB done, all MiB");
    add(kProgressLeft, ui, "main window, during a Compile: the time left, as 1:05 or 1:02:03");
    add(kProgressCaption, ui,
        "main window caption during a Compile: the percentage done, then the caption");
    add(kProgressBarName, ui, "main window: the progress bar, for screen readers");
    add(kLogStopped, ui, "progress log: the last line of a Compile that was stopped");
    add(kStoppingForSessionEnd, ui,
        "Windows' sign-out screen: why the program holds the end of the session back");
    add(kStopQuestion, ui, "question box: the window is closed while a Compile runs");
    add(kSponsoredLink, ui, "main window: label");
    add(kMenuFile, ui, "main menu");
    add(kMenuNew, ui, "main menu: File");
    add(kMenuExit, ui, "main menu: File");
    add(kMenuProgram, ui, "main menu");
    add(kMenuCompile, ui, "main menu: Program");
    add(kMenuStopCompile, ui, "main menu: Program; stops a running Compile (also Esc)");
    add(kMenuLanguage, ui, "main menu: Program");
    add(kMenuInstallerLayout, ui, "main menu: Program, a submenu of the three layouts below");
    add(kMenuLayoutOrdinary, ui,
        "main menu: Program, Installer layout: one installer file, installed in one request");
    add(kMenuLayoutStepped, ui,
        "main menu: Program, Installer layout: one installer file, installed over many requests");
    add(kMenuLayoutDataFile, ui,
        "main menu: Program, Installer layout: an installer program and its data in a second "
        "file, for projects larger than the server's memory_limit");
    add(kMenuHelp, ui, "main menu");
    add(kMenuOnlineHelp, ui, "main menu: Help");
    add(kMenuAbout, ui, "main menu: Help");
    add(kOpenDialogTitle, ui, "first file dialog: title");
    add(kOpenDialogFilter, ui,
        "first file dialog: filters as label|patterns pairs; translate the labels only");
    add(AboutMessage(), ui, "About message: keep the address unchanged");

    add(kFolderChooserCaption, ui, "folder chooser: caption");
    add(kFolderChooserLabel, ui, "folder chooser: label");
    add(kCancel, ui, "folder chooser: button; also the toolkit's Cancel");
    add(kChoose, ui, "folder chooser: button");
    add(kFolderLevel, ui,
        "folder chooser: a folder's depth, for screen readers; %s becomes a number");
    add(kLanguageChooserCaption, ui, "language chooser: caption");
    add(kLanguageChooserLabel, ui, "language chooser: label");
    add(kTranslate, ui, "language chooser: button");
    add(kMenuInstallerPassword, ui, "main menu: Program, opens the installer password dialog");
    add(kPasswordDialogCaption, ui, "installer password dialog: caption");
    add(kPasswordLabel, ui, "installer password dialog: label");
    add(kPasswordRepeatLabel, ui, "installer password dialog: label");
    add(kNoPassword, ui, "installer password dialog: button; the installer asks for no password");
    add(kPasswordMissing, ui, "installer password dialog: message box");
    add(kPasswordsDiffer, ui, "installer password dialog: message box");

    add(kNoProjectFolder, ui, "message box");
    add(kNoProjectName, ui, "message box");
    add(kNoFirstFile, ui, "message box");
    add(kWarningCaption, ui, "first file warning: caption");
    add(kFirstFileOutside, ui, "first file warning: text");
    add(kLogSearching, ui, "progress log");
    add(kLogFound, ui, "progress log; %s becomes the number of files");
    add(kLogExcluded, ui,
        "progress log of the command line; the first %s counts files, the second folders");
    add(kLogEncoding, ui, "progress log; a file name follows, keep the trailing blank");
    add(kLogLoading, ui, "progress log; a file name follows, keep the trailing blank");
    add(kLogAddingCode, ui, "progress log");
    add(kLogDeleting, ui, "progress log");
    add(kLogDone, ui, "progress log");
    add(kNotEnoughMemory, ui, "error box");
    add(kMemoryLimitWarning, ui,
        "progress log after a written installer; the first %s becomes its size in MiB, the "
        "second the memory PHP needs");
    add(kLargeMemoryLimitWarning, ui,
        "command line, after a written installer of the large layout; the first %s becomes its "
        "size in MiB, the second the memory PHP needs");
    add(kMemoryLimitTryLarge, ui,
        "command line, after the memory_limit warning; %s becomes the memory in MiB");
    add(kMemoryLimitTryDataFile, ui, "command line, after the memory_limit warning");
    add(kMemoryLimitWithoutOpcache, ui,
        "progress log, after the memory_limit warning; %s becomes the memory in MiB");
    add(kNameNotAFileName, ui, "message box: the project name names the installer file");
    add(kNameTooLong, ui, "message box");
    add(kLogTemporaryLeftOut, ui, "progress log; %s becomes a file name");
    add(kLogEmptyFolder, ui, "progress log; %s becomes a folder name");
    add(kLogNotARegularFile, ui, "progress log; %s becomes a name");
    add(kLogOwnFileLeftOut, ui, "progress log; %s becomes a file name");
    add(kLogStaleDataFile, ui, "progress log; %s becomes a file name");
    add(kLogWindowsName, ui, "progress log; %s becomes a file name");
    add(kLogOutsideFileLink, ui,
        "progress log; the first %s becomes the link's name, the second what it points to");
    add(kLogOutsideFolderLink, ui,
        "progress log; the first %s becomes the link's name, the second what it points to");

    add(kCliUsage, ui, "command line: usage; keep the options and the layout");
    add(kCliHelp, ui, "command line: --help; keep the options, the examples and the layout");
    add(kCliNeedsValue, ui, "command line: usage error; %s becomes an option");
    add(kCliUnknownOption, ui, "command line: usage error; %s becomes an option");
    add(kCliUnexpectedArgument, ui, "command line: usage error; %s becomes an argument");
    add(kCliListOrVerify, ui, "command line: usage error");
    add(kCliPackingOnly, ui, "command line: usage error");
    add(kCliListAlone, ui, "command line: usage error");
    add(kCliMissingFolder, ui, "command line: usage error");
    add(kCliMissingName, ui, "command line: usage error");
    add(kCliMissingFirstFile, ui, "command line: usage error");
    add(kCliNoProjectFolder, ui, "command line: %s becomes a folder");
    add(kCliNoOutputFolder, ui, "command line: %s becomes a folder");
    add(kCliFirstFileLeftOut, ui, "command line: %s becomes a file name");
    add(kCliFirstFileMissing, ui, "command line: %s becomes a path");
    add(kCliFirstFileIsFolder, ui, "command line: %s becomes a path");
    add(kCliNoCatalog, ui,
        "command line: the first %s becomes a language code, the second a list of codes");
    add(kCliExcludeMatchesNothing, ui, "command line: %s becomes a pattern");
    add(kCliExcludeEndsInEscape, ui, "command line: %s becomes a pattern");
    add(kCliInstaller, ui, "command line: the last line; %s becomes the installer's path");
    add(kCliDataFile, ui,
        "command line: after the installer's line, one for each data file; %s becomes its path");
    add(kCliVolumeSize, ui, "command line: usage error; %s becomes what was given");
    add(kCliVolumeSizeTooLarge, ui, "command line: usage error; %s becomes what was given");
    add(kCliTryHelp, ui, "command line: the line after a usage error");
    add(kCliPasswordTwice, ui, "command line: usage error");
    add(kCliPasswordPackingOnly, ui, "command line: usage error");
    add(kCliPasswordFileEmpty, ui, "command line: %s becomes the password file's path");
    add(kCliPasswordNoTerminal, ui, "command line: usage error");
    add(kCliPasswordPrompt, ui, "command line: asks for the password; keep the blank at its end");
    add(kCliPasswordRepeat, ui,
        "command line: asks for the password a second time; keep the blank at its end");
    add(kCliPasswordEmpty, ui, "command line: error after --ask-password");
    add(kCliPasswordsDiffer, ui, "command line: error after --ask-password");
    add(kPasswordNote, ui, "progress log and command line, after a protected installer is written");
    add(kCliNameOnOneLine, ui, "command line: usage error with --data-file");
    add(kCliProgress, ui,
        "command line: the progress line on a terminal; the %s are, in order, files done, "
        "all files, MiB done, all MiB, MiB a second, the time left");
    add(kCliProgressSoFar, ui,
        "command line: the progress line before its rate is known; the %s are, in order, files "
        "done, all files, MiB done, all MiB");
    add(kCliWritingProgress, ui,
        "command line: the progress line while the installer is written; the %s are, in order, "
        "MiB written, all MiB, MiB a second, the time left");
    add(kCliWritingProgressSoFar, ui,
        "command line: the progress line while the installer is written, before its rate is "
        "known; the %s are MiB written and all MiB");

    const TextKind framework = TextKind::Framework;
    add(kOk, framework, "message box button");
    add(kCannotOpenFile, framework, "error box; %s becomes a path");
    add(kCannotCreateFile, framework, "error box; %s becomes a path");
    add(kCannotReadFile, framework, "error box; %s becomes a path");
    add(kCannotWriteFile, framework, "error box; %s becomes a path");
    add(kCannotOpenFolder, ui, "error box; %s becomes a path");
    add(kFileChanged, ui, "error box; %s becomes a path");
    add(kPathTooLong, ui, "error box; %s becomes a path");
    add(kBrokenLink, ui,
        "error box; the first %s becomes a link's path, the second what it points to");
    add(kReservedName, ui, "error box; %s becomes a path");
    add(kCannotDeleteTemporaries, ui,
        "error box; the first %s becomes a count, the second a list of paths");
    add(kListIndexOutOfBounds, framework, "error box; %d becomes a number");
    add(kFailedToSetData, framework, "error box; %s becomes the name of a setting");
    add(kInvalidDataType, framework, "error box; %s becomes the name of a setting");

    // What the toolkit's file dialog and message boxes ask for; & marks the access key.
    for (const char* text : {"Open",
                             "&Open",
                             "Look in:",
                             "File &name:",
                             "Files of type:",
                             "Back",
                             "Forward",
                             "Parent Directory",
                             "Create New Folder",
                             "List View",
                             "Detail View",
                             "Go back",
                             "Go forward",
                             "Go to the parent directory",
                             "Create a New Folder",
                             "Change to list view mode",
                             "Change to detail view mode",
                             "Sidebar",
                             "List of places and bookmarks",
                             "Files",
                             "All Files (*)",
                             "&Rename",
                             "&Delete",
                             "Show &hidden files",
                             "&New Folder",
                             "Name",
                             "Size",
                             "Type",
                             "Date Modified",
                             "Computer",
                             "Drive",
                             "Folder"})
        add(text, TextKind::Toolkit, "file dialog of the toolkit");

    add(kWindowFont, TextKind::FontName, "font of the windows and their controls");
    add(kLinkFont, TextKind::FontName, "font of the sponsored link");
    for (const char* address : kSponsoredAddresses)
        add(address, TextKind::WebAddress, "main window: sponsored link");

    for (const std::string& line : ScriptHeaderLines())
        add(line, TextKind::ScriptHeader, "installer script: header line");
    // Every program a build writes: each line goes through the catalogs.
    for (AfterInstall after : {AfterInstall::DeleteInstaller, AfterInstall::KeepInstaller}) {
        for (Protection protection : {Protection::None, Protection::Password}) {
            for (const std::string& line : CodeBlockLines(after, protection))
                add(line, TextKind::CodeBlock, "installer script: program line");
            for (const std::string& line : CompressedCodeBlockLines(after, protection))
                add(line, TextKind::CodeBlock, "compressed installer script: program line");
        }
    }
    for (Protection protection : {Protection::None, Protection::Password}) {
        for (const std::string& line : LargeProgramLines(protection))
            add(line, TextKind::CodeBlock, "stepped installer script: program line");
        for (const std::string& line : CompressedLargeProgramLines(protection))
            add(line, TextKind::CodeBlock, "compressed stepped installer script: program line");
    }
    return list;
}

bool ShippedCatalogsTranslate(TextKind kind) {
    return kind == TextKind::Interface || kind == TextKind::Framework || kind == TextKind::Toolkit;
}

bool IsCFormat(const std::string& text) {
    for (std::size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size();
         at = text.find('%', at + 2)) {
        if (text[at + 1] == 's' || text[at + 1] == 'd')
            return true;
    }
    return false;
}

}  // namespace quillpack::localisation
