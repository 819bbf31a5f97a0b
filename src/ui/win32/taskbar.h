#pragma once

#include <windows.h>

namespace quillpack::ui::win32 {

// The window's task bar button shows progress, thousandths done; below 0 none. Where the
// shell offers no such button (an older system, a session without a task bar) nothing shows.
void ShowTaskbarProgress(HWND window, int permille);

}  // namespace quillpack::ui::win32
