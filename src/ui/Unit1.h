#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "packaging/memory_estimate.h"
#include "packaging/script_buffer.h"
#include "packaging/text_block.h"
#include "platform/settings_store.h"
#include "ui/desktop.h"
#include "ui/first_file_choice.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace quillpack::ui {

class LinkLabel;

// The main window: the banner, the three fields of a packing job, the Compile button, the
// progress log, the sponsored link and the main menu. It owns the packaging stores as plain
// data (the script buffer, the file list, one file's encoded text, the script header and the
// code block) and hands them, with its fields, to the compile run.
//
// A Compile runs inside the command's event and lets the window's events through, so while
// it runs nothing that would change the fields, the file list or the stores takes effect:
// New, Compile again, both "..." commands, typing in ProjectName and the language chooser
// are refused, and a retranslation reaching the stores is held back until the run has ended.
// Exit and the close box end the program once the run has ended.
class TForm1 final : public QMainWindow {
    Q_OBJECT

  public:
    // The work of the two dialogs, which live in their own units: the start-up class sets
    // these once TForm2 and TForm3 exist. Each is called only while no Compile runs; an
    // empty one does nothing. The first-file choice is the window's own (TntButton2).
    struct Dialogs {
        std::function<void()> chooseFolder;    // TntButton1: folder chooser, writes ProjectDir
        std::function<void()> chooseLanguage;  // Settings1: language chooser; retranslates the
                                               // windows and calls ApplyVersionStep()
    };

    // Builds the controls, then runs window creation: the sponsored link drawn, the language
    // step (the stored language read from `settings` and made active in `translator`, the
    // window translated), the version step, the Help entry moved to the right edge.
    TForm1(localisation::Translator& translator, platform::SettingsStore& settings,
           Desktop& desktop, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }

    // The version step: the first "%ver" of the caption, letter case counting, becomes the
    // version; the labels fit themselves to their new texts. Run after every (re)translation.
    void ApplyVersionStep();
    bool IsCompileRunning() const { return compileRunning_; }

    // The fields the dialogs write.
    QLineEdit* ProjectDir() const { return projectDir_; }
    QLineEdit* IndexFile() const { return indexFile_; }
    QLineEdit* ProjectName() const { return projectName_; }
    // The first-file choice: its file-open dialog, its title and filter text (translated with
    // the window) and the first-file test.
    FirstFileChoice& FirstFile() const { return *firstFile_; }
    Desktop& DesktopServices() const { return desktop_; }

    // The stores, for reading.
    const packaging::ScriptBuffer& ScriptBuffer() const { return scriptBuffer_; }
    const std::vector<std::string>& FileList() const { return fileList_; }
    const packaging::TextBlock& Content() const { return content_; }
    const std::string& ScriptHeader() const { return scriptHeader_; }
    const std::string& CodeBlock() const { return codeBlock_; }

  public slots:
    void TntButton1Click();
    void TntButton2Click();
    void TntButton3Click();
    void Compile1Click();
    void New1Click();
    void Exit1Click();
    void Settings1Click();
    void OnlineHelpClick();
    void About1Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    void CreateMenu();
    void RegisterStores();
    void FormCreate(platform::SettingsStore& settings);
    void PlaceHelpAtRightEdge();
    void FitCaptions();
    void SetScriptHeader(std::string header);
    void SetCodeBlock(std::string code);

    localisation::Translator& translator_;
    Desktop& desktop_;
    Dialogs dialogs_;

    QLabel* banner_ = nullptr;
    QLineEdit* projectDir_ = nullptr;
    QLineEdit* projectName_ = nullptr;
    QLineEdit* indexFile_ = nullptr;
    QPushButton* browseFolder_ = nullptr;
    QPushButton* browseFirstFile_ = nullptr;
    QPushButton* compile_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    LinkLabel* link_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenuBar* helpBar_ = nullptr;
    std::unique_ptr<FirstFileChoice> firstFile_;  // TntOpenDialog1 and the first-file test

    packaging::ScriptBuffer scriptBuffer_;  // RichEdit1
    std::vector<std::string> fileList_;     // TntListBox1
    packaging::TextBlock content_;          // content
    std::string scriptHeader_;              // what RichEdit1 is set to: the header, translated
    std::string codeBlock_;                 // code
    // Texts a retranslation brought while a Compile ran; taken over when it has ended.
    std::optional<std::string> pendingHeader_;
    std::optional<std::string> pendingCode_;

    bool compileRunning_ = false;
    bool exitRequested_ = false;

    // Program, Installer layout: the choice, remembered in the settings store.
    platform::SettingsStore& settings_;
    packaging::ScriptLayoutKind layout_ = packaging::ScriptLayoutKind::Ordinary;
    void ChooseLayout(packaging::ScriptLayoutKind layout);
};

}  // namespace quillpack::ui
