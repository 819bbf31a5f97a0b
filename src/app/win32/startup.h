#pragma once

#include <string>

#include "forms/services.h"
#include "ui/win32/Unit1.h"
#include "ui/win32/Unit2.h"
#include "ui/win32/Unit3.h"
#include "ui/win32/Unit4.h"

namespace quillpack::app::win32 {

// The program's three windows, created once each in their order: the main window first,
// whose creation makes the stored language active, then the folder chooser and the language
// chooser, which translate themselves in it; then linked. The dialogs stay hidden until the
// main window shows them.
class ProgramWindows {
  public:
    // `listPath` is where the language chooser reads its list; empty: lang.lst in the
    // program's data folder.
    ProgramWindows(forms::Services services, ui::win32::SystemDialogs& dialogs,
                   std::string listPath = {});
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    ui::win32::MessagePump pump;
    ui::win32::TForm1 form1;
    ui::win32::TForm2 form2;
    ui::win32::TForm3 form3;
    ui::win32::TForm4 form4;  // the installer password dialog
};

// The program's start: the common controls, the single running copy, the windows, the
// message loop. Returns the exit status; a second copy returns 0 at once, having asked the
// running copy forward, and shows no window.
int Run(int showCommand);

}  // namespace quillpack::app::win32
