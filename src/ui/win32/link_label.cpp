/*
 * Makes an ordinary label behave as a link by subclassing it: it paints its own text, follows the
 * mouse and takes the focus and keys. MakeLinkLabel attaches a heap-allocated state, which
 * LinkProcedure receives with each message and the other functions find through a window property.
 * The state lives until the label's WM_NCDESTROY.
 */
#include "ui/win32/link_label.h"

#include <commctrl.h>
#include <shellapi.h>

namespace quillpack::ui::win32 {

namespace {

// Together with the procedure this names the subclass, so setting and removing must use the same
// value.
constexpr UINT_PTR kSubclassId = 0x5150;
constexpr wchar_t kStateProperty[] = L"QuillpackLink";

struct LinkState {
    std::function<void()> clicked;
    // Borrowed, not owned; nothing here deletes it.
    HFONT font = nullptr;
    bool hovered = false;
};

std::wstring TextOf(HWND label) {
    // GetWindowTextW counts the terminator in the buffer size, hence the extra character; the
    // resize below drops it again.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Open(LinkState& state) {
    if (state.clicked)
        state.clicked();
}

void SetHovered(HWND label, LinkState& state, bool hovered) {
    // Mouse moves come in streams; only a real change repaints.
    if (state.hovered == hovered)
        return;
    state.hovered = hovered;
    ::InvalidateRect(label, nullptr, TRUE);
}

void Paint(HWND label, const LinkState& state) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(label, &paint);
    RECT area{};
    ::GetClientRect(label, &area);
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Until SetLinkFont is called the system's default GUI font stands in.
    HGDIOBJ before =
        ::SelectObject(dc, state.font != nullptr ? state.font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, state.hovered ? RGB(255, 0, 0) : RGB(0, 0, 255));
    const std::wstring text = TextOf(label);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    if (::GetFocus() == label) {
        // DT_CALCRECT only measures, so the focus frame fits the text and not the whole label.
        RECT used = area;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &used,
                    DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        ::DrawFocusRect(dc, &used);
    }
    ::SelectObject(dc, before);
    ::EndPaint(label, &paint);
}

LRESULT CALLBACK LinkProcedure(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    auto& state = *reinterpret_cast<LinkState*>(data);
    switch (message) {
        case WM_PAINT:
            Paint(label, state);
            return 0;
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_MOUSEMOVE: {
            // A leave request is used up once WM_MOUSELEAVE arrives, so each move asks again.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, label, 0};
            ::TrackMouseEvent(&track);
            SetHovered(label, state, true);
            break;
        }
        case WM_MOUSELEAVE:
            SetHovered(label, state, false);
            break;
        // The capture brings the button's release here even when the mouse has left the label.
        case WM_LBUTTONDOWN:
            ::SetFocus(label);
            ::SetCapture(label);
            return 0;
        case WM_LBUTTONUP: {
            // A release without a press on this label is no click.
            if (::GetCapture() != label)
                return 0;
            ::ReleaseCapture();
            RECT area{};
            ::GetClientRect(label, &area);
            // With the capture held, positions can lie left of or above the label. The signed cast
            // turns 65531 into -5, so a release outside does not open the link.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (::PtInRect(&area, at))
                Open(state);
            return 0;
        }
        case WM_GETDLGCODE: {
            // Enter and Space reach the label rather than the dialog keys; Tab stays theirs.
            const auto* key = reinterpret_cast<const MSG*>(lParam);
            // The message pointer is null when the question is about the control in general.
            if (key != nullptr && key->message == WM_KEYDOWN &&
                (key->wParam == VK_RETURN || key->wParam == VK_SPACE))
                return DLGC_WANTMESSAGE;
            break;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN || wParam == VK_SPACE) {
                Open(state);
                return 0;
            }
            break;
        // The key was dealt with at WM_KEYDOWN, so the character that follows it is dropped.
        case WM_CHAR:
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            ::InvalidateRect(label, nullptr, TRUE);
            break;
        case WM_SETTEXT: {
            // The label stores the new text first, then the repaint shows it.
            const LRESULT result = ::DefSubclassProc(label, message, wParam, lParam);
            ::InvalidateRect(label, nullptr, TRUE);
            return result;
        }
        // The last message a window gets. The state must not be used after the delete, and the
        // default call below does not need it.
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(label, &LinkProcedure, kSubclassId);
            ::RemovePropW(label, kStateProperty);
            delete &state;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(label, message, wParam, lParam);
}

}  // namespace

void MakeLinkLabel(HWND label, std::function<void()> clicked) {
    auto* state = new LinkState{std::move(clicked), nullptr, false};
    ::SetPropW(label, kStateProperty, state);
    ::SetWindowSubclass(label, &LinkProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(state));
}

// The shell chooses the program registered for the address.
void OpenInBrowser(HWND owner, const std::wstring& address) {
    ::ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// A label that never went through MakeLinkLabel has no property and is left alone.
void SetLinkFont(HWND label, HFONT font) {
    if (auto* state = static_cast<LinkState*>(::GetPropW(label, kStateProperty))) {
        state->font = font;
        ::InvalidateRect(label, nullptr, TRUE);
    }
}

bool IsLinkHovered(HWND label) {
    const auto* state = static_cast<const LinkState*>(::GetPropW(label, kStateProperty));
    return state != nullptr && state->hovered;
}

}  // namespace quillpack::ui::win32
