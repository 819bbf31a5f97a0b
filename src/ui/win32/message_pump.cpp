/*
 * Takes messages off the thread's queue in three ways, until the program ends, until a flag is set
 * or until the queue is empty, and hands each one to the same Dispatch. The two inner loops post a
 * WM_QUIT they take out again, so it reaches the loop outside them with its exit code.
 */
#include "ui/win32/message_pump.h"

namespace quillpack::ui::win32 {

void MessagePump::Dispatch(MSG& message) {
    HWND active = ::GetActiveWindow();
    if (accelerators_ != nullptr && active == main_ &&
        ::TranslateAcceleratorW(main_, accelerators_, &message))
        return;
    if (active != nullptr && ::IsDialogMessageW(active, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

int MessagePump::Run() {
    MSG message;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        Dispatch(message);
    }
    return static_cast<int>(message.wParam);
}

void MessagePump::RunUntil(const bool& done) {
    MSG message;
    // The flag is read again only after a message has been handled, so code that sets it outside
    // Dispatch must also post one.
    while (!done) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            return;
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

bool MessagePump::LetMessagesThrough() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        Dispatch(message);
    }
    return true;
}

}  // namespace quillpack::ui::win32
