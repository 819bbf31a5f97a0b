#include "ui/win32/Unit4.h"

#include "forms/layouts.h"

namespace quillpack::ui::win32 {

TForm4::TForm4(HWND owner, forms::Services services, SystemDialogs& dialogs, MessagePump& pump)
    : FormWindow(forms::PasswordDialogLayout(), dialogs, pump),
      built_(Build(L"QuillpackPasswordDialog", owner, nullptr)),
      presenter_(*this, std::move(services)) {
    presenter_.FormCreate();
}

void TForm4::OnCommand(forms::ControlId id, int code) {
    if (code != BN_CLICKED)
        return;
    switch (id) {
        case forms::form4::TntButton1:
            presenter_.TntButton1Click();
            break;
        case forms::form4::TntButton2:
            presenter_.TntButton2Click();
            break;
        case forms::form4::TntButton3:
            presenter_.TntButton3Click();
            break;
        default:
            break;
    }
}

}  // namespace quillpack::ui::win32
