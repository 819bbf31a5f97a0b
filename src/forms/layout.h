#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace quillpack::forms {

// A control of a window, by its number in the window's layout table. The number 0 is the
// window itself (its caption); each window numbers its controls from 1.
using ControlId = int;
inline constexpr ControlId kWindow = 0;

enum class ControlKind {
    Picture,
    Label,
    Edit,  // a one-line edit box; holds 8-bit text
    Button,
    Memo,        // a multi-line log
    LinkLabel,   // shows a web address and opens it
    DriveBox,    // drop-down list of drives
    FolderList,  // the folders from the drive's root down to the current one, and below
    ListBox,
    Menu,         // an entry of the menu bar, which drops a menu down
    MenuEntry,    // an entry of the menu named by `parent`
    SubMenu,      // an entry of the menu named by `parent` that opens a menu of its own
    ProgressBar,  // how far a long piece of work has come, in thousandths
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
};

// What else a control is, beyond its kind.
enum ControlFlag : unsigned {
    kNoFlags = 0,
    kReadOnly = 1u << 0,
    kDefaultButton = 1u << 1,  // Enter in the dialog presses it
    kNotDefault = 1u << 2,     // never the default button, Enter in the dialog presses nothing
    kRightAligned = 1u << 3,   // a label whose text keeps to its right edge
    kGrowsWithText = 1u << 4,  // a label that widens to fit its text (FitCaption)
    // A menu entry with a check mark, one of the entries of its menu of which one is checked.
    kRadioEntry = 1u << 5,
    kPassword = 1u << 6,  // an edit box that shows no character of what is typed
};

// One row of a layout table. Places are pixels of the client area; texts are English keys
// of the translation lookup, nullptr where the control has none. Tab order counts from 1;
// 0 takes no focus by the Tab key.
struct ControlLayout {
    ControlId id;
    std::string_view name;  // the control's name in the program
    ControlKind kind;
    Rect place;
    const char* caption = nullptr;
    const char* hint = nullptr;
    int tabOrder = 0;
    unsigned flags = kNoFlags;
    // For a label, the control it names (screen readers, FitCaption); for a button whose
    // caption says nothing by itself ("..."), the label of the field it serves.
    ControlId buddy = kWindow;
    ControlId parent = kWindow;      // a menu entry's or submenu's menu
    const char* font = nullptr;      // a face of its own; nullptr takes the window's
    const char* shortcut = nullptr;  // a menu entry's key, in the form "F1"
    // What screen readers call the control, where its caption says too little or it has none.
    const char* accessibleName = nullptr;
};

enum class Frame {
    Main,   // single fixed border, system menu and minimise box, no maximise box
    Dialog  // dialog frame: fixed size, close box, no minimise or maximise box
};

struct WindowLayout {
    std::string_view name;
    const char* caption;
    Size client;
    Frame frame;
    const char* font;  // the window's face, 8 point
    int fontPoints;
    std::span<const ControlLayout> controls;

    // The row of `id`; nullptr when the window has no such control.
    const ControlLayout* Find(ControlId id) const;
};

// Tab order: the controls that take the focus by Tab, in the order it visits them.
std::vector<ControlId> TabOrder(const WindowLayout& window);

}  // namespace quillpack::forms
