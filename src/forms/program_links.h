#pragma once

#include <functional>

#include "forms/folder_chooser.h"
#include "forms/language_chooser.h"
#include "forms/main_window.h"
#include "forms/password_dialog.h"

namespace quillpack::forms {

// What the front end does for the links between its windows.
struct ProgramLinks {
    std::function<void()> showFolderChooser;    // modal; its result is not used
    std::function<void()> showLanguageChooser;  // modal; its result is not used
    std::function<void()> languageChanged;      // the toolkit's own dialogs follow, if it has any
};

// Links the three windows, once all three exist (created in this order: the main window,
// whose creation makes the stored language active, then the folder chooser, then the language
// chooser). The main window's "..." and language commands show the dialogs; the folder
// chooser's Choose gives the main window its project folder; Translate retranslates the main
// window, the folder chooser and the language chooser, then repeats the version step.
void LinkWindows(MainWindow& main, FolderChooser& folder, LanguageChooser& language,
                 ProgramLinks links);

// The password dialog, shown modally by the main window's Program, Installer password...; what
// it takes is the password of the main window's next Compile.
void LinkPasswordDialog(MainWindow& main, PasswordDialog& password, std::function<void()> show);

}  // namespace quillpack::forms
