#include "ui/win32/controls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/wide_text.h"
#include "ui/win32/fonts.h"
#include "ui/win32/window.h"

namespace quillpack::ui::win32 {

namespace {

struct ClassAndStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

ClassAndStyle ClassFor(ControlKind kind) {
    switch (kind) {
        case ControlKind::Picture:
            return {WC_STATICW, SS_BITMAP | SS_CENTERIMAGE | SS_REALSIZECONTROL, 0};
        case ControlKind::Label:
            // SS_NOTIFY lets the tooltip see the mouse over the label.
            return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0};
        case ControlKind::RightLabel:
            return {WC_STATICW, SS_RIGHT | SS_NOPREFIX | SS_NOTIFY, 0};
        case ControlKind::Edit:
            return {WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::ReadOnlyEdit:
            return {WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE};
        case ControlKind::Button:
            return {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0};
        case ControlKind::DefaultButton:
            return {WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, 0};
        case ControlKind::Memo:
            return {WC_EDITW, WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                    WS_EX_CLIENTEDGE};
        case ControlKind::ListBox:
            return {WC_LISTBOXW, WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::FolderList:
            return {WC_LISTBOXW,
                    WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED |
                        LBS_HASSTRINGS | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::DropDownList:
            return {WC_COMBOBOXW, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0};
        case ControlKind::Link:
            return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_NOTIFY | WS_TABSTOP, 0};
    }
    return {WC_STATICW, 0, 0};
}

bool IsLabel(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::RightLabel;
}

int Scaled(HWND parent, int pixels) {
    return ::MulDiv(pixels, static_cast<int>(DpiOf(parent)), 96);
}

HWND TooltipOf(HWND parent) {
    HWND top = ::GetAncestor(parent, GA_ROOT);
    auto tip = reinterpret_cast<HWND>(::GetPropW(top, L"QuillpackTips"));
    if (tip == nullptr) {
        tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, top, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
        ::SetPropW(top, L"QuillpackTips", tip);
    }
    return tip;
}

TTTOOLINFOW ToolFor(HWND parent, HWND control, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    return tool;
}

}  // namespace

void CreateControls(HWND parent, const std::vector<ControlPlace>& places) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (const ControlPlace& place : places) {
        const ClassAndStyle kind = ClassFor(place.kind);
        const std::wstring caption = platform::WideFromUtf8(place.caption);
        HWND control = ::CreateWindowExW(
            kind.exStyle, kind.className, caption.c_str(), WS_CHILD | WS_VISIBLE | kind.style,
            Scaled(parent, place.left), Scaled(parent, place.top), Scaled(parent, place.width),
            Scaled(parent, place.height), parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)), instance, nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont(DpiOf(parent))),
                       FALSE);
        if (!place.hint.empty())
            SetHint(parent, place.id, place.hint);
    }
    FitLabels(parent, places);
}

void PlaceControls(HWND parent, const std::vector<ControlPlace>& places) {
    HFONT font = WindowFont(DpiOf(parent));
    for (const ControlPlace& place : places) {
        HWND control = ::GetDlgItem(parent, place.id);
        ::SetWindowPos(control, nullptr, Scaled(parent, place.left), Scaled(parent, place.top),
                       Scaled(parent, place.width), Scaled(parent, place.height),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    FitLabels(parent, places);
}

void FitLabels(HWND parent, const std::vector<ControlPlace>& places) {
    HFONT font = WindowFont(DpiOf(parent));
    for (std::size_t i = 0; i < places.size(); ++i) {
        const ControlPlace& place = places[i];
        if (!IsLabel(place.kind))
            continue;
        HWND label = ::GetDlgItem(parent, place.id);
        const int drawnLeft = Scaled(parent, place.left);
        const int drawnWidth = Scaled(parent, place.width);
        const int wanted =
            std::max(drawnWidth, static_cast<int>(TextExtent(font, WindowTextOf(label)).cx));
        int left = drawnLeft;
        if (place.kind == ControlKind::RightLabel) {
            const int right = drawnLeft + drawnWidth;
            left = std::max(0, right - wanted);
            const int pushed = left + wanted - right;
            if (i + 1 < places.size()) {
                const ControlPlace& next = places[i + 1];
                ::SetWindowPos(::GetDlgItem(parent, next.id), nullptr,
                               Scaled(parent, next.left) + std::max(0, pushed),
                               Scaled(parent, next.top), 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        ::SetWindowPos(label, nullptr, left, Scaled(parent, place.top), wanted,
                       Scaled(parent, place.height), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

std::wstring WindowTextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string ControlText(HWND parent, int id) {
    return platform::Utf8FromWide(WindowTextOf(::GetDlgItem(parent, id)));
}

void SetControlText(HWND parent, int id, const std::string& utf8) {
    ::SetWindowTextW(::GetDlgItem(parent, id), platform::WideFromUtf8(utf8).c_str());
}

void SetHint(HWND parent, int id, const std::string& utf8) {
    HWND tip = TooltipOf(parent);
    HWND control = ::GetDlgItem(parent, id);
    wchar_t scratch[1024] = {};
    TTTOOLINFOW known = ToolFor(parent, control, scratch);
    const bool exists = ::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&known));
    std::wstring text = platform::WideFromUtf8(utf8);
    TTTOOLINFOW tool = ToolFor(parent, control, text.data());
    ::SendMessageW(tip, exists ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                   reinterpret_cast<LPARAM>(&tool));
}

std::wstring HintOf(HWND parent, int id) {
    HWND tip = TooltipOf(parent);
    wchar_t text[1024] = {};
    TTTOOLINFOW tool = ToolFor(parent, ::GetDlgItem(parent, id), text);
    if (!::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
        return {};
    tool.lpszText = text;
    ::SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return text;
}

}  // namespace quillpack::ui::win32
