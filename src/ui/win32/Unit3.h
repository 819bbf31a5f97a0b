#pragma once

#include <string>

#include "forms/language_chooser.h"
#include "ui/win32/form_window.h"

namespace quillpack::ui::win32 {

// The language chooser on Win32: the entries of lang.lst and Translate. Created once,
// hidden between uses; the close box leaves without any change.
class TForm3 final : public FormWindow {
  public:
    TForm3(HWND owner, forms::Services services, std::string listPath, SystemDialogs& dialogs,
           MessagePump& pump);

    forms::LanguageChooser& Presenter() { return presenter_; }

  protected:
    void OnShowModal() override { presenter_.FormShow(); }

  private:
    // The window exists before its presenter, which talks to it from its first line.
    bool built_;
    forms::LanguageChooser presenter_;
};

}  // namespace quillpack::ui::win32
