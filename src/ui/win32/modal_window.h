#pragma once

#include <windows.h>

#include <vector>

#include "ui/win32/controls.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/window.h"

namespace quillpack::ui::win32 {

// A small dialog of ours: a fixed-size, white window with a dialog frame and a close box,
// centred on the screen, created once and only hidden between uses. ShowModal disables the
// owner and runs a loop of its own until the dialog closes; the close box and Escape close it
// without any change.
class ModalWindow : public Window {
  public:
    // Shows the dialog and returns once it is closed.
    void ShowModal(HWND owner);
    // Ends the use: hides the dialog, and ShowModal returns.
    void CloseDialog();
    bool IsShowing() const { return showing_; }

  protected:
    // Creates the window and its controls from the table; `defaultButton` answers Enter
    // (0: none).
    bool CreateDialogWindow(const wchar_t* className, int clientWidth, int clientHeight, HWND owner,
                            std::vector<ControlPlace> places, int defaultButton);
    const std::vector<ControlPlace>& Places() const { return places_; }
    std::vector<ControlPlace>& Places() { return places_; }

    virtual void OnShow() {}
    virtual void OnCommand(int id, int code) = 0;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    std::vector<ControlPlace> places_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int defaultButton_ = 0;
    bool showing_ = false;
    bool closed_ = true;
};

}  // namespace quillpack::ui::win32
