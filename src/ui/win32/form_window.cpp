#include "ui/win32/form_window.h"

#include <commctrl.h>

#include "platform/text_encoding.h"
#include "ui/win32/controls.h"
#include "ui/win32/fonts.h"
#include "ui/win32/frame_fit.h"
#include "ui/win32/link_label.h"
#include "ui/win32/taskbar.h"

namespace quillpack::ui::win32 {

namespace {

using forms::ControlKind;

std::wstring W(const std::string& utf8) {
    return platform::WideFromUtf8(utf8);
}

std::string Utf8(const std::wstring& wide) {
    return platform::Utf8FromWide(wide);
}

}  // namespace

FormWindow::FormWindow(const forms::WindowLayout& layout, SystemDialogs& dialogs, MessagePump& pump)
    : layout_(layout), dialogs_(dialogs), pump_(pump) {}

const forms::ControlLayout* FormWindow::Row(forms::ControlId id) const {
    return layout_.Find(id);
}

std::optional<forms::Event> FormWindow::EventOf(forms::ControlId id, int code,
                                                bool fromMenu) const {
    const forms::ControlLayout* row = Row(id);
    if (row == nullptr)
        return std::nullopt;
    if (fromMenu)
        return forms::Event::Click;
    switch (row->kind) {
        case ControlKind::Button:
            if (code == BN_CLICKED)
                return forms::Event::Click;
            break;
        case ControlKind::DriveBox:
            // A pick in the open list counts once it closes; arrow keys on the closed box at once.
            if ((code == CBN_SELCHANGE && !::SendMessageW(Control(id), CB_GETDROPPEDSTATE, 0, 0)) ||
                code == CBN_CLOSEUP)
                return forms::Event::Change;
            break;
        case ControlKind::Edit:
            if (code == EN_CHANGE && !settingText_)
                return forms::Event::Change;
            break;
        default:
            break;
    }
    return std::nullopt;
}

void FormWindow::Send(forms::ControlId id, forms::Event event) {
    if (commands_)
        commands_(id, event);
}

// Menu rows have no window of their own, so they answer null like unknown ids. Callers use that
// null to skip rows that a setting does not apply to.
HWND FormWindow::Control(forms::ControlId id) const {
    const forms::ControlLayout* row = Row(id);
    if (row == nullptr || IsMenuRow(row->kind))
        return nullptr;
    return ::GetDlgItem(Handle(), Win32Id(id));
}

bool FormWindow::Build(const wchar_t* className, HWND owner, HICON icon,
                       forms::ControlId rightEdge) {
    const bool main = layout_.frame == forms::Frame::Main;
    const DWORD style = main ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
                             : WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = main ? WS_EX_CONTROLPARENT : WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    CreateMenuBar(rightEdge);
    if (!Create(className, style | WS_CLIPCHILDREN, exStyle, layout_.client.width,
                layout_.client.height, owner, menu_, icon))
        return false;
    clientWidth_ = layout_.client.width;
    windowFace_ = layout_.font != nullptr ? layout_.font : "";
    if (UpdateGrowth()) {
        FitGrownClientArea(clientWidth_);
        CentreOn(owner);
    }
    // The controls that take the focus in their tab order, which the system follows; then
    // the rest in the table's order.
    for (forms::ControlId id : forms::TabOrder(layout_))
        CreateControl(*Row(id));
    for (const forms::ControlLayout& row : layout_.controls) {
        if (row.tabOrder == 0 && !IsMenuRow(row.kind))
            CreateControl(row);
    }
    ApplyFonts();
    return true;
}

void FormWindow::CreateControl(const forms::ControlLayout& row) {
    const ControlClass kind = ClassFor(row);
    HWND control = ::CreateWindowExW(kind.exStyle, kind.className, L"",
                                     WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0, Handle(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(Win32Id(row.id))),
                                     ::GetModuleHandleW(nullptr), nullptr);
    if (row.kind == ControlKind::LinkLabel)
        MakeLinkLabel(control, [this, id = row.id] { Send(id, forms::Event::Click); });
    if (row.kind == ControlKind::Memo) {
        LetTabLeave(control);
        // The log of a large project passes the edit control's default of 30,000 characters.
        ::SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
    }
    if (row.kind == ControlKind::ProgressBar)
        ::SendMessageW(control, PBM_SETRANGE32, 0, 1000);
    places_[row.id] = row.place;
    SetPlace(row.id, row.place);
}

void FormWindow::SetText(forms::ControlId id, const std::string& text) {
    if (id == forms::kWindow) {
        ::SetWindowTextW(Handle(), W(text).c_str());
        FitCaption();
        return;
    }
    const forms::ControlLayout* row = Row(id);
    if (row == nullptr)
        return;
    if (IsMenuRow(row->kind)) {
        SetEntryText(*row, text);
        return;
    }
    HWND control = Control(id);
    if (row->kind == ControlKind::Edit) {
        // 8-bit text, shown converted; its bytes come back while the text shown stands.
        std::wstring shown = W(platform::NativeToUtf8(text));
        settingText_ = true;
        ::SetWindowTextW(control, shown.c_str());
        settingText_ = false;
        editTexts_[id] = {text, WindowText(control)};
        return;
    }
    // A memo's and a label's lines break at CR LF.
    const bool lines = row->kind == ControlKind::Memo || row->kind == ControlKind::Label;
    ::SetWindowTextW(control, lines ? WithCrLf(text).c_str() : W(text).c_str());
}

std::string FormWindow::Text(forms::ControlId id) const {
    if (id == forms::kWindow)
        return Utf8(WindowText(Handle()));
    const forms::ControlLayout* row = Row(id);
    if (row == nullptr)
        return {};
    if (IsMenuRow(row->kind))
        return EntryText(id);
    const std::wstring shown = WindowText(Control(id));
    if (row->kind == ControlKind::Edit) {
        const auto given = editTexts_.find(id);
        if (given != editTexts_.end() && given->second.second == shown)
            return given->second.first;
        // A password is hashed as UTF-8 on every system: the code page would lose characters.
        if (row->flags & forms::kPassword)
            return Utf8(shown);
        return platform::Utf8ToNative(Utf8(shown));
    }
    return Utf8(shown);
}

void FormWindow::SetHint(forms::ControlId id, const std::string& text) {
    if (HWND control = Control(id))
        SetTooltip(Handle(), control, W(text));
}

void FormWindow::SetAccessibleName(forms::ControlId id, const std::string& text) {
    if (HWND control = Control(id))
        SetAccessibleNameOf(control, W(text));
}

void FormWindow::SetFontFace(forms::ControlId id, const std::string& face) {
    if (id == forms::kWindow)
        windowFace_ = face;
    else
        faces_[id] = face;
    ApplyFonts();
    // A face of another height moves every place.
    if (id == forms::kWindow && UpdateGrowth()) {
        ApplyFonts();
        PlaceAll();
        FitGrownClientArea(clientWidth_);
    }
}

void FormWindow::SetEnabled(forms::ControlId id, bool enabled) {
    const forms::ControlLayout* row = Row(id);
    if (row != nullptr &&
        (row->kind == ControlKind::MenuEntry || row->kind == ControlKind::SubMenu)) {
        SetEntryEnabled(id, enabled);
        return;
    }
    HWND control = Control(id);
    if (control == nullptr)
        return;
    // A disabled control loses the focus to nobody: the window keeps it, so that its keys
    // still work, and the control has it back once enabled again.
    const bool hadFocus = !enabled && ::GetFocus() == control;
    ::EnableWindow(control, enabled ? TRUE : FALSE);
    if (hadFocus) {
        focus_ = control;
        ::SetFocus(Handle());
    } else if (enabled && control == focus_ && ::GetFocus() == Handle()) {
        ::SetFocus(control);
    }
}

// A read-only edit control asks for its colours with WM_CTLCOLORSTATIC, so OnMessage then paints
// it white like the labels.
void FormWindow::SetReadOnly(forms::ControlId id, bool readOnly) {
    if (HWND control = Control(id))
        ::SendMessageW(control, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

void FormWindow::SetVisible(forms::ControlId id, bool visible) {
    const forms::ControlLayout* row = Row(id);
    if (row != nullptr && row->kind == ControlKind::MenuEntry) {
        SetEntryVisible(*row, visible);
        return;
    }
    if (HWND control = Control(id))
        ::ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

bool FormWindow::IsActive() const {
    return ::GetActiveWindow() == Handle() && ::GetForegroundWindow() == Handle();
}

void FormWindow::SetChecked(forms::ControlId id, bool checked) {
    const forms::ControlLayout* row = Row(id);
    if (row != nullptr && row->kind == ControlKind::MenuEntry)
        SetEntryChecked(*row, checked);
}

// Adds all lines in one replacement at the end of the text. A break comes first only if the memo
// already holds text: adding b and c to a memo with a inserts a break, b, a break and c, while an
// empty memo gets no leading break. The FALSE in EM_REPLACESEL makes the addition one that cannot
// be undone.
void FormWindow::AppendLines(forms::ControlId id, const std::vector<std::string>& lines) {
    HWND memo = Control(id);
    if (memo == nullptr || lines.empty())
        return;
    const int end = ::GetWindowTextLengthW(memo);
    std::wstring added = end > 0 ? L"\r\n" : L"";
    for (std::size_t i = 0; i < lines.size(); ++i)
        added += (i > 0 ? L"\r\n" : L"") + WithCrLf(lines[i]);
    ::SendMessageW(memo, EM_SETSEL, end, end);
    ::SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
}

void FormWindow::SetProgress(forms::ControlId id, int permille) {
    if (id == forms::kWindow) {
        ShowTaskbarProgress(Handle(), permille);
        return;
    }
    if (HWND bar = Control(id))
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(permille < 0 ? 0 : permille), 0);
}

// Replaces the whole content and selects `current`; -1 leaves nothing selected. Drawing is off
// while the rows go in and the list is repainted once at the end.
void FormWindow::SetRows(forms::ControlId id, const std::vector<forms::ListRow>& rows,
                         int current) {
    HWND list = Control(id);
    if (list == nullptr)
        return;
    // WM_DRAWITEM looks rows up here by index, so the copy must be in place before the list draws
    // and keep the same order as the strings added below.
    rows_[id] = rows;
    const bool box = IsDropDown(Row(id));
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, box ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const forms::ListRow& row : rows) {
        ::SendMessageW(list, box ? CB_ADDSTRING : LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(W(row.text).c_str()));
    }
    ::SendMessageW(list, box ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

// CB_ERR and LB_ERR are negative, so no selection comes back as -1, as does a missing control.
int FormWindow::CurrentRow(forms::ControlId id) const {
    HWND list = Control(id);
    if (list == nullptr)
        return -1;
    const LRESULT row =
        ::SendMessageW(list, IsDropDown(Row(id)) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    return row < 0 ? -1 : static_cast<int>(row);
}

std::vector<int> FormWindow::SelectedRows(forms::ControlId id) const {
    // One entry selectable at a time: the selected one is the current one.
    const int row = CurrentRow(id);
    return row < 0 ? std::vector<int>{} : std::vector<int>{row};
}

void FormWindow::LetEventsThrough() {
    pump_.LetMessagesThrough();
}

LRESULT FormWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == IDOK || id == IDCANCEL) {
                // The dialog keys: Enter presses the button that has the focus, else the
                // default button; Escape closes a dialog.
                if (id == IDCANCEL && layout_.frame == forms::Frame::Dialog)
                    OnCloseBox();
                if (id == IDOK) {
                    if (const forms::ControlId focused = FocusedButton();
                        focused != forms::kWindow) {
                        if (::IsWindowEnabled(Control(focused)))
                            Send(focused, forms::Event::Click);
                        return 0;
                    }
                    for (const forms::ControlLayout& row : layout_.controls) {
                        if (row.flags & forms::kDefaultButton)
                            Send(row.id, forms::Event::Click);
                    }
                }
                return 0;
            }
            if (const std::optional<forms::Event> event = EventOf(id - kIdBase, code, lParam == 0))
                Send(id - kIdBase, *event);
            return 0;
        }
        case DM_GETDEFID:
            // Enter presses the focused push button, as a dialog's default moves with the focus.
            if (const forms::ControlId focused = FocusedButton(); focused != forms::kWindow)
                return MAKELRESULT(Win32Id(focused), DC_HASDEFID);
            for (const forms::ControlLayout& row : layout_.controls) {
                if (row.flags & forms::kDefaultButton)
                    return MAKELRESULT(Win32Id(row.id), DC_HASDEFID);
            }
            return 0;
        case WM_CTLCOLORSTATIC:
            // Labels and read-only fields on the window's white.
            ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                static_cast<UINT>(Grow(kFolderRowHeight));
            return TRUE;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            const forms::ControlId id = static_cast<forms::ControlId>(item.CtlID) - kIdBase;
            const auto found = rows_.find(id);
            if (found != rows_.end() && item.itemID < found->second.size())
                DrawFolderRow(item, found->second[item.itemID], FontOf(id), Dpi());
            return TRUE;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            UpdateGrowth();
            ApplyFonts();
            PlaceAll();
            FitGrownClientArea(clientWidth_);
            FitCaption();
            return 0;
        }
        case WM_ACTIVATE:
            // As a dialog does: the focus kept while another window is active (a message box,
            // a dialog of ours, another program), and given back once this one is again.
            if (LOWORD(wParam) == WA_INACTIVE)
                KeepFocus();
            else if (HIWORD(wParam) == 0)  // not minimised
                RestoreFocus();
            return 0;
        case WM_CLOSE:
            OnCloseBox();
            return 0;
        case WM_DESTROY:
            if (layout_.frame == forms::Frame::Main)
                ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return Window::OnMessage(message, wParam, lParam);
}

}  // namespace quillpack::ui::win32
