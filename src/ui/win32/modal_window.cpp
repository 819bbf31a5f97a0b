/*
 * Runs a dialog whose window outlives each use. ShowModal pumps messages until closed_ turns true,
 * and OnMessage either turns a message into CloseDialog, which sets that flag, or passes the
 * control's id and code to the derived class's OnCommand. The window must have been created before
 * the first ShowModal.
 */
#include "ui/win32/modal_window.h"

namespace quillpack::ui::win32 {

bool ModalWindow::CreateDialogWindow(const wchar_t* className, int clientWidth, int clientHeight,
                                     HWND owner, std::vector<ControlPlace> places,
                                     int defaultButton) {
    // Stored before Create, since messages can arrive while the window is still being made and
    // OnMessage reads these fields.
    places_ = std::move(places);
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    defaultButton_ = defaultButton;
    if (!Create(className, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, clientWidth, clientHeight, owner))
        return false;
    CreateControls(Handle(), places_);
    return true;
}

void ModalWindow::ShowModal(HWND owner) {
    // A call made while the dialog is up returns at once, so no second loop is nested in the
    // first.
    if (showing_)
        return;
    showing_ = true;
    closed_ = false;
    OnShow();
    if (owner != nullptr)
        ::EnableWindow(owner, FALSE);
    ::ShowWindow(Handle(), SW_SHOW);
    ::SetForegroundWindow(Handle());
    // The first control that takes the keyboard.
    if (HWND first = ::GetNextDlgTabItem(Handle(), nullptr, FALSE))
        ::SetFocus(first);
    MessagePump(nullptr, nullptr).RunUntil(closed_);
    // Also reached when WM_QUIT ends the loop with closed_ still false, so the owner does not stay
    // disabled.
    if (owner != nullptr) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    ::ShowWindow(Handle(), SW_HIDE);
    showing_ = false;
}

void ModalWindow::CloseDialog() {
    closed_ = true;
    ::ShowWindow(Handle(), SW_HIDE);
    // Wakes the dialog's loop, which may be waiting for a message.
    ::PostMessageW(Handle(), WM_NULL, 0, 0);
}

LRESULT ModalWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                CloseDialog();
                return 0;
            }
            if (LOWORD(wParam) == IDOK) {
                // Enter with the focus on no button: the default button, if there is one.
                if (defaultButton_ != 0)
                    OnCommand(defaultButton_, BN_CLICKED);
                return 0;
            }
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case DM_GETDEFID:
            // IsDialogMessageW asks this on Enter. After the answer 0 it sends IDOK, which the
            // WM_COMMAND case above handles.
            return defaultButton_ != 0 ? MAKELRESULT(defaultButton_, DC_HASDEFID) : 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            // The brush fills the control behind its text. It is a stock object, so nobody has to
            // delete it.
            return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            // The controls are placed again for the new dots per inch, and the outer size is then
            // worked out afresh from the 96-dpi client size, so rounding does not add up over
            // several moves between monitors.
            PlaceControls(Handle(), places_);
            FitClientArea(clientWidth_, clientHeight_);
            return 0;
        }
        case WM_CLOSE:
            CloseDialog();
            return 0;
        default:
            break;
    }
    return Window::OnMessage(message, wParam, lParam);
}

}  // namespace quillpack::ui::win32
