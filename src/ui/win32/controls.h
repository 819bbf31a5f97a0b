#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "forms/layout.h"
#include "forms/view.h"

// The system controls our windows are made of, and what they need beyond the system's own.
namespace quillpack::ui::win32 {

// The system control class and styles of a table row.
struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};
ControlClass ClassFor(const forms::ControlLayout& row);

// The drive box, a drop-down list: its rows and its choice through the combo box's calls.
inline bool IsDropDown(const forms::ControlLayout* row) {
    return row != nullptr && row->kind == forms::ControlKind::DriveBox;
}
// A folder row's height in the table's pixels, before the window grows it.
inline constexpr int kFolderRowHeight = 16;

// Whether a table row is an entry of the menu bar or of one of its menus.
inline bool IsMenuRow(forms::ControlKind kind) {
    return kind == forms::ControlKind::Menu || kind == forms::ControlKind::MenuEntry ||
           kind == forms::ControlKind::SubMenu;
}

// The menu bar of a table's menu rows, its entries numbered by their ids plus `idBase`, and
// the keys of the entries that have one. The menu `rightEdge` stands at the bar's right end.
struct MenuBar {
    struct Place {
        HMENU in = nullptr;  // the bar, or the menu that holds a submenu
        UINT position = 0;
    };
    HMENU menu = nullptr;  // none when the table has no menu
    HACCEL keys = nullptr;
    std::map<forms::ControlId, Place> positions;  // each menu's and submenu's entry
    std::map<forms::ControlId, HMENU> menus;      // the menu each of them opens
};
MenuBar BuildMenuBar(const forms::WindowLayout& layout, forms::ControlId rightEdge, int idBase);

// A window's text, whole.
std::wstring WindowText(HWND window);
// LF alone becomes CR LF, as the edit control breaks lines.
std::wstring WithCrLf(const std::string& utf8);
// "F1" ... "F12" and "Esc": the key of a menu entry; 0 for anything else.
UINT FunctionKey(const char* shortcut);

// The log takes every key but Tab, which moves on, so the window is usable from the keyboard
// alone.
void LetTabLeave(HWND memo);
// The hint of a control: one tooltip window per top-level window, a tip per control.
void SetTooltip(HWND window, HWND control, const std::wstring& text);
// What screen readers call the control in place of its caption (a "..." button's says
// nothing), through the system's annotation service.
void SetAccessibleNameOf(HWND control, const std::wstring& name);
// The shell's small folder icon, open or closed, made once each.
HICON FolderIcon(bool open);
// One row of the folder list: indented by its level, its folder's icon, its name.
void DrawFolderRow(const DRAWITEMSTRUCT& item, const forms::ListRow& row, HFONT font, UINT dpi);

}  // namespace quillpack::ui::win32
