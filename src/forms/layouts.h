#pragma once

#include "forms/layout.h"

// The three windows as data: each control's number, kind, place, texts and tab order. Both
// front ends build their windows from these tables and retranslate them by control number.
namespace quillpack::forms {

// TForm1, the main window.
namespace form1 {
enum Control : ControlId {
    Image1 = 1,
    TntLabel1,
    ProjectDir,
    TntButton1,
    TntLabel2,
    ProjectName,
    TntLabel3,
    IndexFile,
    TntButton2,
    TntButton3,
    TntLabel4,
    TntMemo1,
    TntLabel5,
    acURLLabel1,
    // The main menu TntMainMenu1.
    File1,
    New1,
    Exit1,
    Program1,
    Compile1,
    Settings1,
    InstallerLayout1,  // its three entries, one of them checked
    LayoutOrdinary1,
    LayoutStepped1,
    LayoutDataFile1,
    Help1,
    OnlineHelp1,
    About1,
    // Beside the controls above: a running Compile's progress, and its stop.
    StopCompile1,        // Program, Stop compiling (Esc)
    ProgressBar1,        // files and bytes done, as a bar
    ProgressText1,       // the same in figures, with the time left
    InstallerPassword1,  // in Program: the password dialog
};
}  // namespace form1

// TForm2, the folder chooser.
namespace form2 {
enum Control : ControlId {
    TntLabel1 = 1,
    DriveComboBox1,
    DirectoryListBox1,
    TntButton1,  // Cancel
    TntButton2,  // Choose
};
}  // namespace form2

// TForm3, the language chooser.
namespace form3 {
enum Control : ControlId {
    TntLabel1 = 1,
    TntListBox1,
    TntButton1,  // Translate
};
}  // namespace form3

// TForm4, the installer password dialog.
namespace form4 {
enum Control : ControlId {
    TntLabel1 = 1,
    TntEdit1,  // the password
    TntLabel2,
    TntEdit2,    // the password again
    TntButton1,  // OK
    TntButton2,  // Cancel
    TntButton3,  // No password
};
}  // namespace form4

const WindowLayout& MainWindowLayout();
const WindowLayout& FolderChooserLayout();
const WindowLayout& LanguageChooserLayout();
const WindowLayout& PasswordDialogLayout();

}  // namespace quillpack::forms
