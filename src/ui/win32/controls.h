#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quillpack::ui::win32 {

// The kinds of control our windows are made of, each a system control class.
enum class ControlKind {
    Picture,        // STATIC showing a bitmap, centred
    Label,          // STATIC, left-aligned text
    RightLabel,     // STATIC, right-aligned text
    Edit,           // EDIT, one line
    ReadOnlyEdit,   // EDIT, one line, read-only
    Button,         // BUTTON
    DefaultButton,  // BUTTON, the dialog's default (Enter)
    Memo,           // EDIT, several lines, wrapping, no scroll bars
    ListBox,        // LISTBOX, one entry selectable, unsorted
    DropDownList,   // COMBOBOX, a drop-down list; closed, as high as its font makes it
    FolderList,     // LISTBOX whose rows its window draws, indented, at a fixed height
    Link,           // STATIC taken over by the link label
};

// One control of a window: its id, its kind and its place in 96-dpi pixels of the client
// area; its caption and hint are UTF-8.
struct ControlPlace {
    int id;
    ControlKind kind;
    int left, top, width, height;
    std::string caption;
    std::string hint;
};

// Makes the controls in the given order, which is their tab order, each in the window's
// font at its dots per inch. Controls that take the keyboard get WS_TABSTOP.
void CreateControls(HWND parent, const std::vector<ControlPlace>& places);

// Puts every control back at its place at the window's dots per inch, in the fonts for it,
// then widens the labels that their text does not fit.
void PlaceControls(HWND parent, const std::vector<ControlPlace>& places);

// Widens each label to its text as the window's font sets it, never narrower than its drawn
// place; a right-aligned one grows leftwards, and when the room on its left runs out it starts
// at the edge and pushes the control after it in the table to the right.
void FitLabels(HWND parent, const std::vector<ControlPlace>& places);

// A control's text in UTF-8, and setting it.
std::string ControlText(HWND parent, int id);
void SetControlText(HWND parent, int id, const std::string& utf8);
std::wstring WindowTextOf(HWND window);

// Hints: one tooltip window per top-level window, a tip per control that has a hint.
void SetHint(HWND parent, int id, const std::string& utf8);
// The tip shown for the control, empty when it has none.
std::wstring HintOf(HWND parent, int id);

}  // namespace quillpack::ui::win32
