#include "ui/win32/Unit3.h"

#include "forms/layouts.h"

namespace quillpack::ui::win32 {

TForm3::TForm3(HWND owner, forms::Services services, std::string listPath, SystemDialogs& dialogs,
               MessagePump& pump)
    : FormWindow(forms::LanguageChooserLayout(), dialogs, pump),
      built_(Build(L"QuillpackLanguageChooser", owner, nullptr)),
      presenter_(*this, std::move(services), std::move(listPath)) {
    SetCommandSink(forms::CommandsTo(presenter_));
    presenter_.FormCreate();
}

}  // namespace quillpack::ui::win32
