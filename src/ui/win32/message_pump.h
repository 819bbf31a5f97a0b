#pragma once

#include <windows.h>

namespace quillpack::ui::win32 {

// The message loop of the program: the main window's accelerators first, then the dialog
// keys (Tab, Enter, Escape) of whichever of our windows is active.
class MessagePump {
  public:
    MessagePump() = default;
    // The main window, whose keys (F1) count while it is the active window.
    void SetWindow(HWND mainWindow, HACCEL accelerators) {
        main_ = mainWindow;
        accelerators_ = accelerators;
    }

    // Runs until WM_QUIT; returns its exit code.
    int Run();
    // Handles every message waiting now, and returns. A WM_QUIT met here is put back for the
    // loop that waits for it, so an end asked for during a Compile happens once it is over.
    // False when a WM_QUIT was met.
    bool LetMessagesThrough();

    // Runs until `done` is set or WM_QUIT comes, which is put back for the outer loop: a
    // modal window's own loop.
    void RunUntil(const bool& done);

  private:
    void Dispatch(MSG& message);

    HWND main_ = nullptr;
    HACCEL accelerators_ = nullptr;
};

}  // namespace quillpack::ui::win32
