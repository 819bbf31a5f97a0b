#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "packaging/script_buffer.h"
#include "packaging/text_block.h"
#include "platform/settings_store.h"
#include "ui/win32/controls.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/system_dialogs.h"
#include "ui/win32/window.h"

namespace quillpack::ui::win32 {

// The application title: the message boxes' caption and the key of the single running copy.
inline constexpr char kApplicationTitle[] = "Quillpack";

// What the windows ask of the desktop: message boxes and the browser. Tests record instead.
class Desktop {
  public:
    virtual ~Desktop() = default;
    virtual void ShowMessage(HWND owner, const std::wstring& text) = 0;
    virtual void ShowError(HWND owner, const std::wstring& text) = 0;
    virtual void OpenAddress(HWND owner, const std::wstring& address) = 0;
    // The first-file choice's file-open dialog; nullopt when cancelled.
    virtual std::optional<std::wstring> ChooseFile(HWND owner, OpenFileDialog& dialog) = 0;
    // The first-file warning: its own caption, the stop sign.
    virtual void Warn(HWND owner, const std::wstring& caption, const std::wstring& text) = 0;
};

// MessageBoxW, ShellExecuteW and GetOpenFileNameW.
class SystemDesktop final : public Desktop {
  public:
    void ShowMessage(HWND owner, const std::wstring& text) override;
    void ShowError(HWND owner, const std::wstring& text) override;
    void OpenAddress(HWND owner, const std::wstring& address) override;
    std::optional<std::wstring> ChooseFile(HWND owner, OpenFileDialog& dialog) override;
    void Warn(HWND owner, const std::wstring& caption, const std::wstring& text) override;
};

// The control and menu ids of the main window.
enum MainWindowId : int {
    kImage1 = 100,
    kTntLabel1,
    kProjectDir,
    kTntButton1,
    kTntLabel2,
    kProjectName,
    kTntLabel3,
    kIndexFile,
    kTntButton2,
    kTntButton3,
    kTntLabel4,
    kTntMemo1,
    kTntLabel5,
    kAcUrlLabel1,
    kNew1 = 200,
    kExit1,
    kCompile1,
    kSettings1,
    kOnlineHelp1,
    kAbout1,
};

// The main window, plain Win32: the banner, the three fields of a packing job, Compile, the
// progress log, the sponsored link and the menu with Help at the right edge. The Compile runs
// inside the command and lets messages through; while it runs New, a second Compile, both
// "..." commands, typing in ProjectName and the language chooser are refused, and Exit or the
// close box ends the program once the installer is written.
class TForm1 final : public Window {
  public:
    struct Dialogs {
        std::function<void()> chooseFolder;    // TntButton1: the folder chooser
        std::function<void()> chooseLanguage;  // Settings1: the language chooser
    };

    // Creates the window and runs its creation: the link drawn, the language step, the
    // version step, Help at the right edge. The window stays hidden until shown.
    TForm1(localisation::Translator& translator, platform::SettingsStore& settings,
           Desktop& desktop);

    static constexpr wchar_t kClassName[] = L"QuillpackMainWindow";

    void SetDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
    // What the window does when another copy's start sends it `message`.
    void SetForwardHandler(std::function<void()> handler, UINT message) {
        forward_ = std::move(handler);
        forwardMessage_ = message;
    }
    // Translates the window's texts again after a change of language, then the version step.
    void Retranslate();
    void ApplyVersionStep();
    bool IsCompileRunning() const { return compileRunning_; }
    HACCEL Accelerators() const { return accelerators_; }
    MessagePump& Pump() { return pump_; }

    // The fields in the platform's 8-bit text; ProjectDir is the folder chooser's to set.
    std::string ProjectDirText() const;
    void SetProjectDirText(const std::string& native);
    std::string IndexFileText() const;
    OpenFileDialog& FirstFileDialog() { return openDialog_; }

    const packaging::ScriptBuffer& ScriptBuffer() const { return scriptBuffer_; }
    const std::vector<std::string>& FileList() const { return fileList_; }
    const std::string& ScriptHeader() const { return scriptHeader_; }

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
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void CreateMenuBar();
    void TranslateTexts();
    void OnCommand(int id, int code);

    localisation::Translator& translator_;
    Desktop& desktop_;
    Dialogs dialogs_;
    std::function<void()> forward_;
    UINT forwardMessage_ = 0;
    std::vector<ControlPlace> places_;
    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HBITMAP banner_ = nullptr;
    MessagePump pump_{nullptr, nullptr};
    OpenFileDialog openDialog_;
    std::string appliedLanguage_;
    std::wstring pendingError_;  // the language step's fault, shown once the window is up

    packaging::ScriptBuffer scriptBuffer_;
    std::vector<std::string> fileList_;
    packaging::TextBlock content_;
    std::string scriptHeader_;
    std::string codeBlock_;
    bool compileRunning_ = false;
    bool exitRequested_ = false;
};

}  // namespace quillpack::ui::win32
