#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/layouts.h"
#include "forms/services.h"
#include "forms/view.h"
#include "forms/window_texts.h"
#include "packaging/memory_estimate.h"
#include "packaging/password_gate.h"
#include "packaging/script_buffer.h"
#include "packaging/text_block.h"

namespace quillpack::forms {

// The main window's rules (TForm1): the three fields of a packing job, the commands, the
// packaging stores as plain data (the script buffer, the file list, one file's encoded text,
// the script header and the code block), the first-file choice with its dialog's memory, and
// what a running Compile refuses and holds back.
//
// A Compile runs inside the command and lets the window's events through, so while it runs
// nothing that would change the fields, the file list or the stores takes effect: New,
// Compile again, both "..." commands, typing in ProjectName (made read-only) and the language
// chooser are refused, and a retranslation reaching the stores is held back until the run has
// ended. A run shows its progress and can be stopped (Stop compiling, Esc); Exit and the close
// box ask whether to stop it, and the window closes once it has ended either way.
class MainWindow {
  public:
    // The work of the two dialogs, which are windows of their own: start-up sets these once
    // they exist. Each is called only while no Compile runs; an empty one does nothing.
    struct Dialogs {
        std::function<void()> chooseFolder;    // TntButton1: the folder chooser, modal
        std::function<void()> chooseLanguage;  // Settings1: the language chooser, modal
        std::function<void()> choosePassword;  // InstallerPassword1: the password dialog, modal
    };
    // The sponsored link's draw: an index below the count, each equally likely.
    using Draw = std::function<std::size_t(std::size_t count)>;

    // The view must have built its controls from MainWindowLayout().
    MainWindow(FormView& view, Services services, Draw draw = {});
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void SetDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
    // An end asked for outside the window's events (a signal its handler noted): read at every
    // opening of a run, so the run stops at once however seldom events pass, and the window
    // closes once it has.
    void SetEndAsked(std::function<bool()> asked) { endAsked_ = std::move(asked); }
    const Dialogs& CurrentDialogs() const { return dialogs_; }

    // Window creation: the sponsored link drawn, the language step (the stored language read
    // and made active, the window translated), the version step. Returns the language step's
    // fault, to be shown once the window is on screen; empty when there was none.
    std::string FormCreate();
    // The version step: the first "%ver" of the caption, letter case counting, becomes the
    // version; the captions fit their new texts. Run after every (re)translation.
    void ApplyVersionStep();
    // After a change of language: the window's texts, the dialog's title and filter, the
    // script header and the code block, each translated anew; the two stores are held back
    // while a Compile runs and taken over when it ends.
    void Retranslate();
    // The captions fit their present texts (another font, say).
    void FitCaptions();

    // Commands, named after their controls.
    void TntButton1Click();  // the folder chooser
    void TntButton2Click();  // the first-file choice
    void TntButton3Click();  // Compile
    void Compile1Click();
    // Stop compiling (and Esc): a running Compile stops at its next opening, removes its
    // temporary files, leaves an earlier installer as it was and logs "Stopped.".
    void StopCompile1Click();
    void New1Click();
    void Exit1Click();
    void Settings1Click();
    void OnlineHelpClick();  // the menu entry and F1
    void About1Click();
    void acURLLabel1Click();  // opens the address that the link shows
    // An entry of Program, Installer layout (LayoutOrdinary1, LayoutStepped1, LayoutDataFile1):
    // the layout of the next Compile, checked and stored beside the language. Any other
    // control does nothing. A Compile that runs keeps the layout it began with.
    void InstallerLayoutClick(ControlId entry);
    // Program, Installer password...: the password dialog, refused while a Compile runs.
    void InstallerPassword1Click();
    // The password the next Compile's installer asks for, as its hash; none for an installer
    // that anyone may run. For this session only.
    void SetPasswordGate(const std::optional<packaging::PasswordGate>& gate);
    const std::optional<packaging::PasswordGate>& PasswordGate() const { return gate_; }
    // The close box, and Exit: whether the window may close now. During a Compile it may
    // not: the user is asked whether to stop the run, and the window closes once the run has
    // ended, stopped or not.
    bool CloseQuery();
    // The end of the program from outside (a signal, the end of the desktop session): a
    // running Compile stops as Stop compiling stops it, and the window closes once it has;
    // without one the window closes at once.
    void EndSession();

    // The folder chooser's Choose: ProjectDir receives the folder (8-bit folder text). A first
    // file that does not lie inside it is emptied. Refused while a Compile runs.
    void SetProjectFolder(const std::string& folder);

    bool IsCompileRunning() const { return compileRunning_; }
    // The layout a Compile writes: the stored one from window creation on, ordinary when
    // none or an unknown one is stored.
    packaging::ScriptLayoutKind InstallerLayout() const { return layout_; }
    const std::string& SponsoredAddress() const { return sponsoredAddress_; }
    // What the file-open dialog opens with next time.
    FileDialogSettings FirstFileDialogSettings() const;

    // The stores, for reading.
    const packaging::ScriptBuffer& ScriptBuffer() const { return scriptBuffer_; }
    const std::vector<std::string>& FileList() const { return fileList_; }
    const packaging::TextBlock& Content() const { return content_; }
    const std::string& ScriptHeader() const { return scriptHeader_; }
    const std::string& CodeBlock() const { return codeBlock_; }

  private:
    void TranslateTexts();
    void SetScriptHeader(std::string header);
    void SetCodeBlock(std::string code);
    void ShowInstallerLayout();

    FormView& view_;
    Services services_;
    Draw draw_;
    Dialogs dialogs_;
    std::function<bool()> endAsked_;
    WindowTexts texts_;

    std::string sponsoredAddress_;  // the English address drawn at creation
    // TntOpenDialog1: its texts, translated with the window, and its memory.
    std::string dialogTitle_;
    std::string dialogFilter_;
    std::string lastFileName_;
    int lastFilter_ = 0;

    packaging::ScriptBuffer scriptBuffer_;  // RichEdit1
    std::vector<std::string> fileList_;     // TntListBox1
    packaging::TextBlock content_;          // content
    std::string scriptHeader_;              // the header, translated
    std::string codeBlock_;                 // code
    // Texts a retranslation brought while a Compile ran; taken over when it has ended.
    std::optional<std::string> pendingHeader_;
    std::optional<std::string> pendingCode_;

    packaging::ScriptLayoutKind layout_ = packaging::ScriptLayoutKind::Ordinary;
    std::optional<packaging::PasswordGate> gate_;
    bool compileRunning_ = false;
    bool exitRequested_ = false;
    bool stopRequested_ = false;  // the running Compile stops at its next opening
};

}  // namespace quillpack::forms
