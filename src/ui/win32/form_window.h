#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "forms/commands.h"
#include "forms/layout.h"
#include "forms/view.h"
#include "ui/win32/controls.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/system_dialogs.h"
#include "ui/win32/window.h"

namespace quillpack::ui::win32 {

// One of our windows on plain Win32, built from its layout table: each control a system
// control at its place, created in tab order, the menu bar and its keys from the menu rows.
// It is the window's view for its presenter. Every control's notification that is an event
// (a button's click, a menu entry or its key, the link's click, a drop-down's confirmed pick,
// an edit box's text typed) goes to the command sink as (control, event): the window class
// derived from it sets the sink to its presenter's OnCommand.
//
// Places are the table's pixels of a 96-dpi screen, scaled to the window's dots per inch;
// TextExtent answers in the same pixels. The window's own control numbers are the table's
// plus kIdBase, so that none is taken for the dialog keys' IDOK and IDCANCEL.
class FormWindow : public Window, public forms::FormView {
  public:
    static constexpr int kIdBase = 1000;
    static int Win32Id(forms::ControlId id) { return id + kIdBase; }

    FormWindow(const forms::WindowLayout& layout, SystemDialogs& dialogs, MessagePump& pump);

    // The system control of a table row; nullptr for a menu row or an unknown one.
    HWND Control(forms::ControlId id) const;
    using CommandSink = std::function<void(forms::ControlId, forms::Event)>;
    // Where the controls' events go. Replaceable, as tests do.
    void SetCommandSink(CommandSink sink) { commands_ = std::move(sink); }
    HACCEL Accelerators() const { return accelerators_; }
    const forms::WindowLayout& Layout() const { return layout_; }

    // A dialog's modal use: the owner disabled, a loop of its own until Close.
    void ShowModal(HWND owner);
    bool IsShowingModally() const { return modal_; }

    // FormView.
    void SetText(forms::ControlId id, const std::string& text) override;
    std::string Text(forms::ControlId id) const override;
    void SetHint(forms::ControlId id, const std::string& text) override;
    void SetAccessibleName(forms::ControlId id, const std::string& text) override;
    void SetFontFace(forms::ControlId id, const std::string& face) override;
    void SetEnabled(forms::ControlId id, bool enabled) override;
    void SetReadOnly(forms::ControlId id, bool readOnly) override;
    void SetChecked(forms::ControlId id, bool checked) override;
    void SetVisible(forms::ControlId id, bool visible) override;
    bool IsActive() const override;
    void AppendLines(forms::ControlId id, const std::vector<std::string>& lines) override;
    void SetProgress(forms::ControlId id, int permille) override;
    void SetRows(forms::ControlId id, const std::vector<forms::ListRow>& rows,
                 int current) override;
    int CurrentRow(forms::ControlId id) const override;
    std::vector<int> SelectedRows(forms::ControlId id) const override;
    forms::Size TextExtent(forms::ControlId id) const override;
    void SetPlace(forms::ControlId id, const forms::Rect& place) override;
    void LetEventsThrough() override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& caption, const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    std::optional<forms::FileChoice> ChooseFile(const forms::FileDialogSettings& settings) override;
    void Close(forms::DialogOutcome outcome) override;

  protected:
    // Makes the window, hidden, with its controls and menu bar. The menu `rightEdge` stands
    // at the bar's right end.
    bool Build(const wchar_t* className, HWND owner, HICON icon,
               forms::ControlId rightEdge = forms::kWindow);

    // The close box. The main window asks its presenter; a dialog closes.
    virtual void OnCloseBox() { Close(forms::DialogOutcome::Cancelled); }
    // Each modal showing, before the window appears.
    virtual void OnShowModal() {}

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // Where a menu entry's caption is kept: by its place in its own menu (the menus and
    // submenus), or by command in the bar's menus (the entries).
    struct EntryPlace {
        HMENU menu;
        UINT item;
        BOOL byPosition;
    };
    EntryPlace PlaceOfEntry(forms::ControlId id) const;
    void SetEntryText(const forms::ControlLayout& row, const std::string& text);
    std::string EntryText(forms::ControlId id) const;
    void SetEntryEnabled(forms::ControlId id, bool enabled);
    void SetEntryChecked(const forms::ControlLayout& entry, bool checked);
    // A menu has no hidden entries: a hidden one leaves its menu, and comes back at its place
    // among the shown ones of the table.
    void SetEntryVisible(const forms::ControlLayout& entry, bool visible);
    const forms::ControlLayout* Row(forms::ControlId id) const;
    // The event a control's notification `code` is, if any; a menu entry or its key (a
    // command without a control) is a click.
    std::optional<forms::Event> EventOf(forms::ControlId id, int code, bool fromMenu) const;
    void Send(forms::ControlId id, forms::Event event);
    void CreateMenuBar(forms::ControlId rightEdge);
    void CreateControl(const forms::ControlLayout& row);
    HFONT FontOf(forms::ControlId id) const;
    void ApplyFonts();
    void PlaceAll();
    // The face's size for the user's text and how far the places grow for it; true when the
    // growth changed.
    bool UpdateGrowth();
    // A length of the table, grown with the face and at the window's dots per inch.
    int Grow(int pixels) const;
    // The client area for the table's `width`, grown.
    void FitGrownClientArea(int width);
    // A dialog as wide as its title needs, in every language: the title bar shows it whole.
    void FitCaption();
    // The control that had the focus, kept while the window is inactive or while the control
    // is disabled; the first of the tab order where there is none.
    void KeepFocus();
    void RestoreFocus();
    // The push button of ours that has the focus, or kWindow.
    forms::ControlId FocusedButton() const;

    const forms::WindowLayout& layout_;
    SystemDialogs& dialogs_;
    MessagePump& pump_;
    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    std::map<forms::ControlId, MenuBar::Place> menuPositions_;  // a menu's or submenu's entry
    std::map<forms::ControlId, HMENU> menus_;                   // the menu each opens
    std::map<forms::ControlId, std::wstring> hiddenEntries_;    // with their captions
    std::map<forms::ControlId, forms::Rect> places_;
    double facePoints_ = 0;
    double growth_ = 1;
    int clientWidth_ = 0;  // the table's, or the title's where that is wider
    int shift_ = 0;        // by which the controls move right to stay in the middle
    std::map<forms::ControlId, std::string> faces_;  // a control's face of its own
    std::string windowFace_;
    // An edit box's text as given, and as shown: the same bytes come back while it shows.
    std::map<forms::ControlId, std::pair<std::string, std::wstring>> editTexts_;
    std::map<forms::ControlId, std::vector<forms::ListRow>> rows_;
    CommandSink commands_;
    bool settingText_ = false;  // an edit box's text set by the presenter, not typed
    HWND focus_ = nullptr;
    bool modal_ = false;
    bool closed_ = true;
};

}  // namespace quillpack::ui::win32
