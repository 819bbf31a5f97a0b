#pragma once

#include <functional>
#include <string>

#include "forms/main_window.h"
#include "ui/win32/form_window.h"

namespace quillpack::ui::win32 {

// The main window on Win32: the banner, the three fields of a packing job, Compile, the
// progress log, the sponsored link and the menu bar with Help at its right edge and F1 for
// the online help. Its rules are the presenter's; the window routes its commands there.
class TForm1 final : public FormWindow {
  public:
    static constexpr wchar_t kClassName[] = L"QuillpackMainWindow";

    // Builds the window, hidden, and runs its creation (the sponsored link, the language
    // step, the version step). The language step's fault is shown once the window is shown.
    TForm1(forms::Services services, SystemDialogs& dialogs, MessagePump& pump);
    ~TForm1() override;

    forms::MainWindow& Presenter() { return presenter_; }

    // What the window does when another copy's start sends it `message`.
    void SetForwardHandler(std::function<void()> handler, UINT message) {
        forward_ = std::move(handler);
        forwardMessage_ = message;
    }

  protected:
    void OnCommand(forms::ControlId id, int code) override;
    void OnCloseBox() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // The banner at the window's dots per inch.
    void ShowBanner();

    // Set before the window exists, since its messages read them from the start.
    std::function<void()> forward_;
    UINT forwardMessage_ = 0;
    std::string startError_;
    localisation::Translator& translator_;
    // The window exists before its presenter, which talks to it from its first line.
    bool built_;
    forms::MainWindow presenter_;
    HBITMAP banner_ = nullptr;       // as the program holds it, for 96 dpi
    HBITMAP shownBanner_ = nullptr;  // its copy at the window's dots per inch
};

}  // namespace quillpack::ui::win32
