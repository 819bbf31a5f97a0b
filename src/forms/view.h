#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/layout.h"

namespace quillpack::forms {

// One row of a list control: the folder list, the drive box or the language list.
struct ListRow {
    std::string text;   // UTF-8
    int level = 0;      // indent, in steps (the folder list)
    bool open = false;  // an open folder rather than a closed one (the folder list's icon)

    bool operator==(const ListRow&) const = default;
};

// One filter of the file-open dialog.
struct FileFilter {
    std::string label;                  // UTF-8, as the filter text names it
    std::vector<std::string> patterns;  // "*.php*", ...

    bool operator==(const FileFilter&) const = default;
};

// What the file-open dialog opens with.
struct FileDialogSettings {
    std::string title;  // UTF-8
    std::vector<FileFilter> filters;
    int filter = 0;        // the filter selected when it opens
    std::string fileName;  // a path as the core takes it: the one chosen last, empty at first
    std::string folder;    // where it opens when no name is given; empty: the system's
};

// What the user confirmed in the file-open dialog.
struct FileChoice {
    std::string path;  // as the core takes it, the platform's separators
    int filter = 0;
};

enum class DialogOutcome { Accepted, Cancelled };

// What a window's rules ask of the window on screen. Each front end implements it once per
// window over its own controls; the presenters know controls only by their number in the
// window's layout table.
//
// Texts are UTF-8. The text of an edit box (kind Edit) is a name or path as the core takes it
// (platform/text_encoding.h: the file-name bytes on POSIX, which need not be valid UTF-8):
// the view shows what is no text as U+FFFD, and gives back the very bytes it was given for as
// long as the text shown is unchanged, so such a name survives from the folder chooser to the
// compile run.
class FormView {
  public:
    virtual ~FormView() = default;

    // A control's text; kWindow is the caption. A memo's whole text; a list's rows are set
    // with SetRows.
    virtual void SetText(ControlId id, const std::string& text) = 0;
    virtual std::string Text(ControlId id) const = 0;
    virtual void SetHint(ControlId id, const std::string& text) = 0;
    // What screen readers call the control.
    virtual void SetAccessibleName(ControlId id, const std::string& text) = 0;
    // The font face of a control, or of the window and every control that takes its font.
    virtual void SetFontFace(ControlId id, const std::string& face) = 0;
    virtual void SetEnabled(ControlId id, bool enabled) = 0;
    virtual void SetReadOnly(ControlId id, bool readOnly) = 0;
    // Shows or hides a control; a hidden menu entry takes no room in its menu.
    virtual void SetVisible(ControlId id, bool visible) = 0;
    // Whether the window is the one the user works in (the active window).
    virtual bool IsActive() const = 0;
    // A menu entry's check mark. Checking an entry of kRadioEntry clears the others of its menu.
    virtual void SetChecked(ControlId id, bool checked) = 0;
    // Lines added at the end of a memo, in one go.
    virtual void AppendLines(ControlId id, const std::vector<std::string>& lines) = 0;
    // A progress bar's thousandths done; kWindow is the window's task bar button, where the
    // system shows progress there. Below 0: no progress shown.
    virtual void SetProgress(ControlId id, int permille) = 0;

    // A list's rows; `current` is the row made current (shown selected), -1 for none.
    virtual void SetRows(ControlId id, const std::vector<ListRow>& rows, int current) = 0;
    // The row shown current in a list or drive box, -1 for none.
    virtual int CurrentRow(ControlId id) const = 0;
    // The rows selected in a list, in row order.
    virtual std::vector<int> SelectedRows(ControlId id) const = 0;

    // The room a control's present text needs in its font, in pixels, and the place the
    // control is given.
    virtual Size TextExtent(ControlId id) const = 0;
    virtual void SetPlace(ControlId id, const Rect& place) = 0;

    // Lets the window's pending events through: paints, clicks, typing. Commands reached from
    // here run inside the command that called it.
    virtual void LetEventsThrough() = 0;

    // The plain message box (the application title, no icon, one OK), the error box (the
    // application title, the error icon) and the system's warning box (its own caption, the
    // stop sign), each owned by the window and returning once closed.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowWarning(const std::string& caption, const std::string& text) = 0;
    // A question with Yes and No, the application title as caption; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The file-open dialog, owned by the window; nullopt when it is cancelled.
    virtual std::optional<FileChoice> ChooseFile(const FileDialogSettings& settings) = 0;

    // Closes the window: a dialog ends its modal run with the outcome; the main window asks
    // to close as its close box does.
    virtual void Close(DialogOutcome outcome) = 0;
};

}  // namespace quillpack::forms
