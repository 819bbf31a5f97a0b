#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "forms/services.h"
#include "forms/view.h"

namespace quillpack::ui::win32 {

// The application title: the message boxes' caption and the key of the single running copy.
inline constexpr char kApplicationTitle[] = "Quillpack";

// The system's modal boxes and the file-open dialog, owned by a window. Tests put a
// recording one in place, so nothing modal blocks them.
class SystemDialogs {
  public:
    virtual ~SystemDialogs() = default;
    // The plain box: the application title, no icon, one OK. Texts are UTF-8.
    virtual void ShowMessage(HWND owner, const std::string& text) = 0;
    // The error box: the application title, the stop sign, one OK.
    virtual void ShowError(HWND owner, const std::string& text) = 0;
    // The system's warning box: its own caption, the stop sign, one OK.
    virtual void ShowWarning(HWND owner, const std::string& caption, const std::string& text) = 0;
    // A question with Yes and No (No the default): the application title, the question
    // mark. True for Yes.
    virtual bool AskYesNo(HWND owner, const std::string& text) = 0;
    // The file-open dialog; nullopt when it is cancelled.
    virtual std::optional<forms::FileChoice> ChooseFile(
        HWND owner, const forms::FileDialogSettings& settings) = 0;
};

// MessageBoxW, each box wide enough for its caption, and GetOpenFileNameW.
class WindowsDialogs final : public SystemDialogs {
  public:
    void ShowMessage(HWND owner, const std::string& text) override;
    void ShowError(HWND owner, const std::string& text) override;
    void ShowWarning(HWND owner, const std::string& caption, const std::string& text) override;
    bool AskYesNo(HWND owner, const std::string& text) override;
    std::optional<forms::FileChoice> ChooseFile(HWND owner,
                                                const forms::FileDialogSettings& settings) override;
};

// The filters in GetOpenFileNameW's form: the label with its patterns in brackets, then the
// patterns (joined by ";"), each ended by a NUL, and a NUL after the last.
std::wstring DialogFilter(const forms::FileDialogSettings& settings);

// The web browser, by the shell's "open" of the address, owned by the main window once it is
// set; the result is ignored, so a missing browser reports nothing.
class ShellDesktop final : public forms::Desktop {
  public:
    void SetOwner(HWND owner) { owner_ = owner; }
    void OpenAddress(const std::string& address) override;

  private:
    HWND owner_ = nullptr;
};

}  // namespace quillpack::ui::win32
