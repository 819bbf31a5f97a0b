#pragma once

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

class QApplication;

namespace quillpack::app {
class EndRequests;
}
class QWidget;

namespace quillpack::app {

// The program's three windows, created once each in their order: the main window first, whose
// creation makes the stored language active, then the folder chooser and the language chooser,
// which translate themselves in it. The dialogs stay hidden until the main window shows them.
class ProgramWindows {
  public:
    ProgramWindows(localisation::Translator& translator, platform::SettingsStore& settings,
                   ui::Desktop& desktop, forms::Clock clock = forms::SteadyClock());
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    ui::TForm1 form1;
    ui::TForm2 form2;
    ui::TForm3 form3;
    ui::TForm4 form4;  // the installer password dialog
};

// The program's windows until they close: an end asked for by SIGTERM, SIGINT, SIGHUP or by
// the desktop session goes the window's way without asking (a modal box or dialog shown
// meanwhile closes, a running Compile stops and removes its temporary files, the window
// closes). Returns the loop's exit status; the caller then ends the process by the signal
// (EndRequests::EndBySignal) once the windows and the application are gone.
int RunWindows(QApplication& application, ProgramWindows& windows, EndRequests& ends);

// The program's start: the application title, the single running copy, the three windows in
// their order, the message loop. Returns the process's exit status; a second copy returns 0
// at once, having asked the running copy forward, and shows no window.
int Run(QApplication& application);

// Restores a minimised window, raises it and makes it the active one.
void BringForward(QWidget& window);

}  // namespace quillpack::app
