#pragma once

#include "forms/password_dialog.h"
#include "ui/win32/form_window.h"

namespace quillpack::ui::win32 {

// The installer password dialog on Win32: the password twice, OK, Cancel and "No password".
// Created once, hidden between uses; the close box leaves without any change.
class TForm4 final : public FormWindow {
  public:
    TForm4(HWND owner, forms::Services services, SystemDialogs& dialogs, MessagePump& pump);

    forms::PasswordDialog& Presenter() { return presenter_; }

  protected:
    void OnCommand(forms::ControlId id, int code) override;
    void OnShowModal() override { presenter_.FormShow(); }

  private:
    // The window exists before its presenter, which talks to it from its first line.
    bool built_;
    forms::PasswordDialog presenter_;
};

}  // namespace quillpack::ui::win32
