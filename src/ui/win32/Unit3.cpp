/*
 * Builds the language chooser's window, hands its presenter the services and the list path, and
 * runs FormCreate; afterwards a click on TntButton1 is the one command it passes on.
 */
#include "ui/win32/Unit3.h"

#include "forms/layouts.h"

namespace quillpack::ui::win32 {

TForm3::TForm3(HWND owner, forms::Services services, std::string listPath, SystemDialogs& dialogs,
               MessagePump& pump)
    : FormWindow(forms::LanguageChooserLayout(), dialogs, pump),
      built_(Build(L"QuillpackLanguageChooser", owner, nullptr)),
      presenter_(*this, std::move(services), std::move(listPath)) {
    presenter_.FormCreate();
}

void TForm3::OnCommand(forms::ControlId id, int code) {
    if (id == forms::form3::TntButton1 && code == BN_CLICKED)
        presenter_.TntButton1Click();
}

}  // namespace quillpack::ui::win32
