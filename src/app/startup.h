#pragma once

class QApplication;
class QWidget;

namespace quillpack::app {

// The program's start: the application title, the single running copy, the three windows in
// their order, the message loop. Returns the process's exit status; a second copy returns 0
// at once, having asked the running copy forward, and shows no window.
int Run(QApplication& application);

// Restores a minimised window, raises it and makes it the active one.
void BringForward(QWidget& window);

}  // namespace quillpack::app
