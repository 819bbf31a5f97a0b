#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "forms/commands.h"
#include "forms/layout.h"
#include "forms/services.h"
#include "forms/view.h"
#include "ui/desktop.h"
#include "ui/file_dialog.h"
#include "ui/window_setup.h"

class QMenuBar;
class QObject;
class QWidget;

namespace quillpack::ui {

// The view interface over a window's Qt widgets, made from the window's layout table: each
// row becomes its widget (named, placed, with its English texts until the presenter
// translates them), the menus go into the menu bar, the tab order follows the table. Every
// control's event goes to the command sink as (control, event): a button's or a menu entry's
// click, the link's, the drive box's confirmed pick, an edit box's text typed. The boxes are
// the desktop's, owned by the window; the file dialog is Qt's, or a stand-in.
class QtFormView final : public forms::FormView {
  public:
    using CommandSink = std::function<void(forms::ControlId, forms::Event)>;

    QtFormView(QWidget& window, const forms::WindowLayout& layout, Desktop& desktop);
    ~QtFormView() override;

    // Creates the controls on `client`, the menus in `bar` (a window without menus passes
    // nullptr).
    void BuildControls(QWidget& client, QMenuBar* bar);

    // The control of `id`, as the widget or action it is; nullptr for another kind.
    template <typename T>
    T* Control(forms::ControlId id) const {
        const auto found = controls_.find(id);
        return found == controls_.end() ? nullptr : qobject_cast<T*>(found->second.data());
    }
    // Where the controls' events go: the presenter's OnCommand. Replaceable, as tests do.
    void SetCommandSink(CommandSink sink) { commands_ = std::move(sink); }
    // The desktop's services in the form the presenters take.
    forms::Desktop& DesktopServices() { return desktopServices_; }
    // Puts another file dialog in place of Qt's, as tests do.
    void SetFileDialogs(std::unique_ptr<FileDialogs> dialogs);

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

  private:
    class DesktopAdapter final : public forms::Desktop {
      public:
        explicit DesktopAdapter(ui::Desktop& desktop) : desktop_(desktop) {}
        void OpenAddress(const std::string& address) override;
        void OpenFolder(const std::string& folder, const std::string& selected) override;
        void Notify(const std::string& summary, const std::string& body) override;

      private:
        ui::Desktop& desktop_;
    };

    void ConnectEvents(const forms::ControlLayout& row, QObject& control);
    void Send(forms::ControlId id, forms::Event event) const;
    QObject* Find(forms::ControlId id) const;
    QWidget* Widget(forms::ControlId id) const;
    const forms::ControlLayout* Row(forms::ControlId id) const { return layout_.Find(id); }
    // Sets a place of the table's pixels, grown with the window's face.
    void ApplyPlace(forms::ControlId id, const forms::Rect& place);

    QWidget& window_;
    const forms::WindowLayout& layout_;
    Desktop& desktop_;
    DesktopAdapter desktopServices_;
    std::unique_ptr<FileDialogs> fileDialogs_;
    std::map<forms::ControlId, QPointer<QObject>> controls_;
    CommandSink commands_;
    QPointer<QWidget> client_;
    // How far the places grow for the window's face, and each place as the table gives it.
    double growth_ = 1;
    std::map<forms::ControlId, forms::Rect> places_;
};

}  // namespace quillpack::ui
