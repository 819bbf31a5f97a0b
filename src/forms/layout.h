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
    kPassword = 1u << 6,    // an edit box that shows no character of what is typed
    kCheckEntry = 1u << 7,  // a menu entry with a check mark of its own, on or off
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

// The tables are drawn for their face at its size, whose line of text is 13 pixels high at
// 96 dots per inch (Tahoma 8 point: 11 pixels of character height and the descenders).
inline constexpr int kDrawnTextHeight = 13;
// The size of the desktops' ordinary text (Windows' message font, Qt's own default).
inline constexpr double kOrdinaryTextPoints = 9;

// The size of a window's face, in points, for a user whose text is `userPoints`: the table's
// while the user's text is of ordinary size or smaller, in proportion beyond that.
double FacePointsFor(const WindowLayout& window, double userPoints);

// How far a window grows for its face whose line of text is `textHeight` pixels high at 96
// dots per inch: as much as that line is higher than the tables were drawn for, and never
// below 1, so at the drawn size the window stays pixel for pixel as drawn.
double GrowthFor(int textHeight);
// A place of a table grown by `growth`: its edges are scaled, so places that touch or keep
// apart in the table still do.
Rect Grown(const Rect& place, double growth);
Size Grown(Size size, double growth);
int Grown(int pixels, double growth);
// Pixels measured on a grown window, in the table's pixels: rounded up, so grown again they
// hold what was measured.
int Ungrown(int pixels, double growth);

}  // namespace quillpack::forms
