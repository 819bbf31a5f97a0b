#include "ui/win32/form_window.h"

// The window's dialogs and its focus: the system's message boxes and file dialog over it, a
// dialog of ours shown modal, its owner disabled meanwhile, until it closes; and the focus
// kept while another window is active and given back once this one is again.
namespace quillpack::ui::win32 {

void FormWindow::KeepFocus() {
    HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(Handle(), focus))
        focus_ = focus;
}

void FormWindow::RestoreFocus() {
    if (focus_ != nullptr && ::IsWindow(focus_) && ::IsChild(Handle(), focus_) &&
        ::IsWindowVisible(focus_)) {
        ::SetFocus(::IsWindowEnabled(focus_) ? focus_ : Handle());
        return;
    }
    focus_ = nullptr;
    if (HWND first = ::GetNextDlgTabItem(Handle(), nullptr, FALSE))
        ::SetFocus(first);
}

forms::ControlId FormWindow::FocusedButton() const {
    HWND focus = ::GetFocus();
    if (focus == nullptr || ::GetParent(focus) != Handle())
        return forms::kWindow;
    const forms::ControlId id = ::GetDlgCtrlID(focus) - kIdBase;
    const forms::ControlLayout* row = Row(id);
    return row != nullptr && row->kind == forms::ControlKind::Button ? id : forms::kWindow;
}

void FormWindow::ShowMessage(const std::string& text) {
    dialogs_.ShowMessage(Handle(), text);
}

void FormWindow::ShowError(const std::string& text) {
    dialogs_.ShowError(Handle(), text);
}

void FormWindow::ShowWarning(const std::string& caption, const std::string& text) {
    dialogs_.ShowWarning(Handle(), caption, text);
}

bool FormWindow::AskYesNo(const std::string& text) {
    return dialogs_.AskYesNo(Handle(), text);
}

std::optional<forms::FileChoice> FormWindow::ChooseFile(const forms::FileDialogSettings& settings) {
    return dialogs_.ChooseFile(Handle(), settings);
}

void FormWindow::ShowModal(HWND owner) {
    if (modal_)
        return;
    modal_ = true;
    closed_ = false;
    OnShowModal();
    if (owner != nullptr)
        ::EnableWindow(owner, FALSE);
    // Each opening starts at the first control of the tab order.
    focus_ = nullptr;
    ::ShowWindow(Handle(), SW_SHOW);
    ::SetForegroundWindow(Handle());
    RestoreFocus();
    pump_.RunUntil(closed_);
    if (owner != nullptr) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    ::ShowWindow(Handle(), SW_HIDE);
    modal_ = false;
}

void FormWindow::Close(forms::DialogOutcome) {
    if (layout_.frame == forms::Frame::Main) {
        ::DestroyWindow(Handle());
        return;
    }
    closed_ = true;
    ::ShowWindow(Handle(), SW_HIDE);
    // Wakes the dialog's loop, which may be waiting for a message.
    ::PostMessageW(Handle(), WM_NULL, 0, 0);
}

}  // namespace quillpack::ui::win32
