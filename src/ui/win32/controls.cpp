#include "ui/win32/controls.h"

#include <string_view>

#include <commctrl.h>
#include <shellapi.h>
// The property GUIDs of the accessibility annotations, defined here once.
#include <initguid.h>
#include <oleacc.h>

#include <cstdlib>
#include <vector>

#include "platform/text_encoding.h"

namespace quillpack::ui::win32 {

namespace {

using forms::ControlKind;

// In pixels at 96 dpi; DrawFolderRow scales it to the window's dpi.
constexpr int kFolderIndent = 8;

std::wstring W(const std::string& utf8) {
    return platform::WideFromUtf8(utf8);
}

// A multi-line edit claims all keys when the dialog code asks through WM_GETDLGCODE, which would
// trap Tab inside it. This procedure takes the edit's own answer and withdraws the claim for Tab
// alone, so Enter and the arrows still reach the text.
LRESULT CALLBACK MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        LRESULT code = ::DefSubclassProc(memo, message, wParam, lParam);
        // lParam is null when the question is not about a particular key; the edit's answer then
        // stands unchanged.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        // One comparison serves both messages, since VK_TAB and the tab character are both 9.
        if (key != nullptr && (key->message == WM_KEYDOWN || key->message == WM_CHAR) &&
            key->wParam == VK_TAB)
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        return code;
    }
    // The subclass has to come off before the window is gone; procedure and id must be the pair
    // LetTabLeave installed.
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(memo, &MemoProcedure, 1);
    return ::DefSubclassProc(memo, message, wParam, lParam);
}

// The tooltip is owned by the window and so is destroyed with it. Setting a maximum width is what
// lets a long tip wrap onto several lines.
HWND TooltipOf(HWND window) {
    auto tip = reinterpret_cast<HWND>(::GetPropW(window, L"QuillpackTips"));
    if (tip == nullptr) {
        tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
        ::SetPropW(window, L"QuillpackTips", tip);
    }
    return tip;
}

// With TTF_IDISHWND the control's handle is the tool's id, so the same window and control always
// name the same tip. TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself. The
// text is only pointed to, so the caller's buffer must outlive the message sent with it.
TTTOOLINFOW ToolFor(HWND window, HWND control, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    return tool;
}

}  // namespace

// The extra character is room for the terminating null. The reported length can exceed the real
// one, so the string is cut to the count actually copied; an empty caption gives an empty string.
std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// LF alone becomes CR LF, as the edit control breaks lines.
std::wstring WithCrLf(const std::string& utf8) {
    // Existing pairs are left alone: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is. Two
    // LFs in a row become two full pairs, as the last character written before the second is an
    // LF.
    std::wstring text;
    for (wchar_t c : W(utf8)) {
        if (c == L'\n' && (text.empty() || text.back() != L'\r'))
            text.push_back(L'\r');
        text.push_back(c);
    }
    return text;
}

// "F1" ... "F12": the key of a menu entry.
UINT FunctionKey(const char* shortcut) {
    if (shortcut != nullptr && std::string_view(shortcut) == "Esc")
        return VK_ESCAPE;
    if (shortcut == nullptr || shortcut[0] != 'F')
        return 0;
    const int number = std::atoi(shortcut + 1);
    return number >= 1 && number <= 12 ? static_cast<UINT>(VK_F1 + number - 1) : 0;
}

ControlClass ClassFor(const forms::ControlLayout& row) {
    const bool readOnly = (row.flags & forms::kReadOnly) != 0;
    switch (row.kind) {
        case ControlKind::Picture:
            return {WC_STATICW, SS_BITMAP | SS_CENTERIMAGE | SS_REALSIZECONTROL, 0};
        case ControlKind::Label:
            // SS_NOTIFY lets the tooltip see the mouse over the label.
            return {WC_STATICW,
                    // One line, as the caption fits its text: never a second line cut off.
                    static_cast<DWORD>((row.flags & forms::kRightAligned) ? SS_RIGHT
                                                                          : SS_LEFTNOWORDWRAP) |
                        SS_NOPREFIX | SS_NOTIFY,
                    0};
        case ControlKind::Edit:
            return {WC_EDITW,
                    WS_TABSTOP | ES_AUTOHSCROLL | static_cast<DWORD>(readOnly ? ES_READONLY : 0) |
                        static_cast<DWORD>(row.flags & forms::kPassword ? ES_PASSWORD : 0),
                    WS_EX_CLIENTEDGE};
        case ControlKind::Button:
            return {WC_BUTTONW,
                    WS_TABSTOP |
                        static_cast<DWORD>((row.flags & forms::kDefaultButton) ? BS_DEFPUSHBUTTON
                                                                               : BS_PUSHBUTTON),
                    0};
        case ControlKind::Memo:
            // No horizontal scrolling: long lines wrap.
            return {WC_EDITW,
                    WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                        static_cast<DWORD>(readOnly ? ES_READONLY : 0),
                    WS_EX_CLIENTEDGE};
        case ControlKind::ProgressBar:
            return {PROGRESS_CLASSW, 0, 0};
        case ControlKind::LinkLabel:
            return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_NOTIFY | WS_TABSTOP, 0};
        case ControlKind::DriveBox:
            return {WC_COMBOBOXW, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0};
        case ControlKind::FolderList:
            return {WC_LISTBOXW,
                    WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED |
                        LBS_HASSTRINGS | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::ListBox:
            return {WC_LISTBOXW, WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
                    WS_EX_CLIENTEDGE};
        case ControlKind::Menu:
        case ControlKind::MenuEntry:
        case ControlKind::SubMenu:
            break;
    }
    return {WC_STATICW, 0, 0};
}

// Works in one pass, so a parent row must stand before its children in the table: an entry or
// submenu whose parent has not been seen is skipped without notice. All texts start empty, and
// positions records where each menu hangs, because a popup has no command id to find it by.
MenuBar BuildMenuBar(const forms::WindowLayout& layout, forms::ControlId rightEdge, int idBase) {
    MenuBar bar;
    std::map<forms::ControlId, HMENU>& menus = bar.menus;
    std::vector<ACCEL> keys;
    for (const forms::ControlLayout& row : layout.controls) {
        if (row.kind == ControlKind::Menu) {
            if (bar.menu == nullptr)
                bar.menu = ::CreateMenu();
            HMENU drop = ::CreatePopupMenu();
            menus[row.id] = drop;
            // The count before appending is the new entry's index: 0 for the first menu, 1 for the
            // second.
            bar.positions[row.id] = {bar.menu, static_cast<UINT>(::GetMenuItemCount(bar.menu))};
            // Help stands at the right edge, where the system puts a right-justified entry.
            const UINT edge = row.id == rightEdge ? MFT_RIGHTJUSTIFY : 0;
            ::AppendMenuW(bar.menu, MF_POPUP | edge, reinterpret_cast<UINT_PTR>(drop), L"");
        } else if (row.kind == ControlKind::SubMenu && menus.count(row.parent)) {
            HMENU owner = menus[row.parent];
            HMENU drop = ::CreatePopupMenu();
            menus[row.id] = drop;
            bar.positions[row.id] = {owner, static_cast<UINT>(::GetMenuItemCount(owner))};
            ::AppendMenuW(owner, MF_POPUP, reinterpret_cast<UINT_PTR>(drop), L"");
        } else if (row.kind == ControlKind::MenuEntry && menus.count(row.parent)) {
            // WM_COMMAND carries the id in 16 bits, so row.id + idBase must not exceed 65535.
            const auto command = static_cast<WORD>(row.id + idBase);
            // A radio entry's check mark is the system's bullet.
            MENUITEMINFOW item{};
            item.cbSize = sizeof item;
            item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
            item.fType = MFT_STRING | ((row.flags & forms::kRadioEntry) ? MFT_RADIOCHECK : 0u);
            item.wID = command;
            wchar_t empty[] = L"";
            item.dwTypeData = empty;
            HMENU owner = menus[row.parent];
            ::InsertMenuItemW(owner, static_cast<UINT>(::GetMenuItemCount(owner)), TRUE, &item);
            // The key sends the same command id as the entry, so both lead to the same handling.
            if (const UINT key = FunctionKey(row.shortcut))
                keys.push_back({FVIRTKEY, static_cast<WORD>(key), command});
        }
    }
    if (!keys.empty())
        bar.keys = ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
    return bar;
}

void LetTabLeave(HWND memo) {
    ::SetWindowSubclass(memo, &MemoProcedure, 1, 0);
}

void SetTooltip(HWND window, HWND control, const std::wstring& text) {
    HWND tip = TooltipOf(window);
    // TTM_GETTOOLINFOW writes the current tip text into this buffer; only its answer, whether the
    // control already has a tip, is used.
    wchar_t scratch[1024] = {};
    TTTOOLINFOW known = ToolFor(window, control, scratch);
    const bool exists =
        ::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&known)) != 0;
    // The structure wants a writable pointer, hence the copy. The tooltip keeps its own text, so
    // this one may end with the function.
    std::wstring wide = text;
    TTTOOLINFOW tool = ToolFor(window, control, wide.data());
    ::SendMessageW(tip, exists ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                   reinterpret_cast<LPARAM>(&tool));
}

// COM is started once, on the thread of the first call, and that apartment belongs to that thread.
// The result can be ignored because a missing COM makes the creation below fail, which ends the
// function quietly.
void SetAccessibleNameOf(HWND control, const std::wstring& name) {
    // Without COM or the annotation service the control keeps its caption as its name.
    static const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)com;
    IAccPropServices* services = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAccPropServices, reinterpret_cast<void**>(&services))))
        return;
    // CHILDID_SELF names the control as a whole, not an item inside it. The name stays in force
    // after the service is released.
    services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             PROPID_ACC_NAME, name.c_str());
    services->Release();
}

// The shell's small folder icon, open or closed, made once each.
HICON FolderIcon(bool open) {
    static HICON icons[2] = {};
    // A failed lookup leaves the slot null, so the next call tries again. Callers share the handle
    // and must not destroy it.
    HICON& icon = icons[open ? 1 : 0];
    if (icon == nullptr) {
        SHFILEINFOW info{};
        // SHGFI_USEFILEATTRIBUTES makes the shell go by the directory attribute alone, so no
        // folder called "folder" has to exist.
        const UINT flags =
            SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | (open ? SHGFI_OPENICON : 0u);
        if (::SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags))
            icon = info.hIcon;
    }
    return icon;
}

void DrawFolderRow(const DRAWITEMSTRUCT& item, const forms::ListRow& row, HFONT font, UINT dpi) {
    // Sizes are written for 96 dpi: at 144 dpi, 16 becomes 24.
    const auto scale = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // The previous font is kept so it can be selected back before the DC returns to the list box.
    HGDIOBJ before = ::SelectObject(dc, font);
    // Each level indented; the path's folders open, the sub-folders closed, as a tree drawn flat.
    const int left = item.rcItem.left + scale(2 + row.level * kFolderIndent);
    // At 96 dpi a level 2 row has its icon 2 + 2 * 8 = 18 pixels in and its name at 18 + 16 + 3 =
    // 37. Without an icon the name keeps that place.
    const int side = scale(16);
    if (HICON icon = FolderIcon(row.open)) {
        ::DrawIconEx(dc, left, item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - side) / 2,
                     icon, side, side, 0, nullptr, DI_NORMAL);
    }
    // The right edge stays the row's own, so a name too long for it ends in an ellipsis.
    RECT text = item.rcItem;
    text.left = left + side + scale(3);
    const std::wstring name = W(row.text);
    ::DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, before);
    // DrawFocusRect inverts pixels, so it comes last, over a freshly filled row; a second call
    // would erase it.
    if (item.itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &item.rcItem);
}

}  // namespace quillpack::ui::win32
