#include "ui/win32/Unit4.h"

#include "forms/layouts.h"

namespace quillpack::ui::win32 {

TForm4::TForm4(HWND owner, forms::Services services, SystemDialogs& dialogs, MessagePump& pump)
    : FormWindow(forms::PasswordDialogLayout(), dialogs, pump),
      built_(Build(L"QuillpackPasswordDialog", owner, nullptr)),
      presenter_(*this, std::move(services)) {
    SetCommandSink(forms::CommandsTo(presenter_));
    presenter_.FormCreate();
}

}  // namespace quillpack::ui::win32
