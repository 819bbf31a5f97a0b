#include "ui/qt_view.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <algorithm>

#include "localisation/interface_texts.h"
#include "ui/drive_box.h"
#include "ui/folder_list.h"
#include "ui/link_label.h"
#include "ui/native_text.h"
#include "ui/window_setup.h"

namespace quillpack::ui {

namespace {

using forms::ControlId;
using forms::ControlKind;
namespace texts = localisation::texts;

// Null gives an empty string, so layout fields that may be unset can be passed directly.
QString Utf8(const char* text) {
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// An edit box holds 8-bit text: the bytes it was given, and the text it showed for them.
constexpr char kNativeText[] = "quillpackNativeText";
// Compared with the edit's present text in Text() to tell whether the stored bytes still hold.
constexpr char kShownText[] = "quillpackShownText";

}  // namespace

void QtFormView::DesktopAdapter::OpenAddress(const std::string& address) {
    desktop_.OpenAddress(QUrl(Utf8(address)));
}

void QtFormView::DesktopAdapter::OpenFolder(const std::string& folder,
                                            const std::string& selected) {
    desktop_.OpenFolder(FromNative(folder), FromNative(selected));
}

void QtFormView::DesktopAdapter::Notify(const std::string& summary, const std::string& body) {
    desktop_.Notify(Utf8(summary), Utf8(body));
}

QtFormView::QtFormView(QWidget& window, const forms::WindowLayout& layout, Desktop& desktop)
    : window_(window),
      layout_(layout),
      desktop_(desktop),
      desktopServices_(desktop),
      fileDialogs_(std::make_unique<QtFileDialogs>()) {
    // The window itself is entered under its own id, so lookups by id find it like a control.
    controls_[forms::kWindow] = &window;
}

QtFormView::~QtFormView() = default;

void QtFormView::BuildControls(QWidget& client, QMenuBar* bar) {
    client_ = &client;
    growth_ = Growth(window_.font());
    places_[forms::kWindow] = {0, 0, layout_.client.width, layout_.client.height};
    // The radio entries of each menu, one of them checked.
    std::map<ControlId, QActionGroup*> radioGroups;
    for (const forms::ControlLayout& row : layout_.controls) {
        QObject* made = nullptr;
        if (row.kind == ControlKind::Menu && bar != nullptr) {
            made = bar->addMenu(Utf8(row.caption));
        } else if (row.kind == ControlKind::SubMenu) {
            if (auto* menu = Control<QMenu>(row.parent))
                made = menu->addMenu(Utf8(row.caption));
        } else if (row.kind == ControlKind::MenuEntry) {
            if (auto* menu = Control<QMenu>(row.parent)) {
                QAction* action = menu->addAction(Utf8(row.caption));
                if (row.flags & forms::kRadioEntry) {
                    QActionGroup*& group = radioGroups[row.parent];
                    if (group == nullptr)
                        group = new QActionGroup(menu);
                    action->setCheckable(true);
                    group->addAction(action);
                }
                if (row.flags & forms::kCheckEntry)
                    action->setCheckable(true);
                if (row.shortcut != nullptr) {
                    action->setShortcut(QKeySequence(Utf8(row.shortcut)));
                    // The key works wherever the focus is in the window, the menu closed.
                    window_.addAction(action);
                }
                made = action;
            }
        } else if (QWidget* widget = MakeWidget(row, client)) {
            made = widget;
        }
        if (made == nullptr)
            continue;
        made->setObjectName(
            QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size())));
        controls_[row.id] = made;
        if (made->isWidgetType())
            ApplyPlace(row.id, row.place);
        if (row.font != nullptr)
            SetFontFace(row.id, row.font);
        ConnectEvents(row, *made);
        if (row.caption != nullptr)
            SetText(row.id, row.caption);
        if (row.hint != nullptr)
            SetHint(row.id, row.hint);
    }
    for (const forms::ControlLayout& row : layout_.controls) {
        if (auto* label = Control<QLabel>(row.id); label && row.buddy != forms::kWindow)
            label->setBuddy(Widget(row.buddy));
    }
    const std::vector<ControlId> order = forms::TabOrder(layout_);
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(Widget(order[i]), Widget(order[i + 1]));
}

void QtFormView::ConnectEvents(const forms::ControlLayout& row, QObject& control) {
    const ControlId id = row.id;
    if (auto* button = qobject_cast<QPushButton*>(&control)) {
        QObject::connect(button, &QPushButton::clicked, &window_,
                         [this, id] { Send(id, forms::Event::Click); });
    } else if (auto* link = qobject_cast<LinkLabel*>(&control)) {
        link->SetOpener([this, id](const QUrl&) { Send(id, forms::Event::Click); });
    } else if (auto* box = qobject_cast<QComboBox*>(&control)) {
        // A pick confirmed in the open list, or an arrow key on the closed box.
        QObject::connect(box, &QComboBox::activated, &window_,
                         [this, id] { Send(id, forms::Event::Change); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
        QObject::connect(edit, &QLineEdit::textEdited, &window_,
                         [this, id] { Send(id, forms::Event::Change); });
    } else if (auto* action = qobject_cast<QAction*>(&control);
               action != nullptr && row.kind == ControlKind::MenuEntry) {
        QObject::connect(action, &QAction::triggered, &window_,
                         [this, id] { Send(id, forms::Event::Click); });
    }
}

void QtFormView::Send(ControlId id, forms::Event event) const {
    if (commands_)
        commands_(id, event);
}

void QtFormView::SetFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
    // Null brings back Qt's own dialog, so ChooseFile() can rely on fileDialogs_ being set.
    fileDialogs_ = dialogs ? std::move(dialogs) : std::make_unique<QtFileDialogs>();
}

QObject* QtFormView::Find(ControlId id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second.data();
}

QWidget* QtFormView::Widget(ControlId id) const {
    // The cast gives null for an action, which is no widget, as well as for an unknown id.
    return qobject_cast<QWidget*>(Find(id));
}

void QtFormView::SetText(ControlId id, const std::string& text) {
    QObject* control = Find(id);
    const QString shown = Utf8(text);
    if (id == forms::kWindow) {
        window_.setWindowTitle(shown);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const QString display = FromNative(text);
        // The original bytes are kept beside the shown text, since converting to Unicode and back
        // need not return the same bytes. Text() reads both properties.
        edit->setProperty(kNativeText, QByteArray::fromStdString(text));
        edit->setProperty(kShownText, display);
        edit->setText(display);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(shown);
        // A button that says nothing by itself is described by the label of its field.
        for (const forms::ControlLayout& row : layout_.controls) {
            // The button's row names the label as its buddy, so a new label text, such as a
            // translation, also renews the button's description.
            if (row.kind == ControlKind::Button && row.buddy == id) {
                if (QWidget* button = Widget(row.id))
                    button->setAccessibleDescription(shown);
            }
        }
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->setText(shown);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setPlainText(shown);
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(shown);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(shown);
    }
}

// Mirrors SetText(). An edit whose text equals what was last set returns the bytes given then,
// even if the user changed it and typed it back; any other text goes through ToNative().
std::string QtFormView::Text(ControlId id) const {
    QObject* control = Find(id);
    if (id == forms::kWindow)
        return window_.windowTitle().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // The bytes given stand while the text shown for them does; typed text is converted.
        if (edit->property(kShownText).toString() == edit->text() &&
            edit->property(kNativeText).isValid())
            return edit->property(kNativeText).toByteArray().toStdString();
        return ToNative(edit->text());
    }
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QPushButton*>(control))
        return button->text().toStdString();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->toPlainText().toStdString();
    if (auto* menu = qobject_cast<QMenu*>(control))
        return menu->title().toStdString();
    if (auto* action = qobject_cast<QAction*>(control))
        return action->text().toStdString();
    return {};
}

// The hint is the tooltip, and for some buttons also the accessible name. An id that belongs to an
// action is ignored, as Widget() returns null for it.
void QtFormView::SetHint(ControlId id, const std::string& text) {
    QWidget* widget = Widget(id);
    if (widget == nullptr)
        return;
    widget->setToolTip(Utf8(text));
    // "..." tells a screen reader nothing: such a button goes by its hint unless it has a
    // name of its own.
    if (const forms::ControlLayout* row = Row(id); row && row->kind == ControlKind::Button &&
                                                   row->buddy != forms::kWindow &&
                                                   row->accessibleName == nullptr)
        widget->setAccessibleName(Utf8(text));
}

void QtFormView::SetAccessibleName(ControlId id, const std::string& text) {
    if (QWidget* widget = Widget(id))
        widget->setAccessibleName(Utf8(text));
}

void QtFormView::SetEnabled(ControlId id, bool enabled) {
    if (QObject* control = Find(id)) {
        if (auto* menu = qobject_cast<QMenu*>(control))
            menu->menuAction()->setEnabled(enabled);  // its entry in the menu above
        else if (auto* action = qobject_cast<QAction*>(control))
            action->setEnabled(enabled);
        else if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setEnabled(enabled);
    }
}

void QtFormView::SetReadOnly(ControlId id, bool readOnly) {
    if (auto* edit = Control<QLineEdit>(id))
        edit->setReadOnly(readOnly);
}

void QtFormView::SetVisible(ControlId id, bool visible) {
    if (QObject* control = Find(id)) {
        if (auto* menu = qobject_cast<QMenu*>(control))
            menu->menuAction()->setVisible(visible);
        else if (auto* action = qobject_cast<QAction*>(control))
            action->setVisible(visible);
        else if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setVisible(visible);
    }
}

bool QtFormView::IsActive() const {
    return window_.isActiveWindow();
}

void QtFormView::SetChecked(ControlId id, bool checked) {
    if (auto* action = Control<QAction>(id))
        action->setChecked(checked);
}

void QtFormView::AppendLines(ControlId id, const std::vector<std::string>& lines) {
    auto* memo = Control<QPlainTextEdit>(id);
    // An empty list must stop here, because appending an empty string would still add a blank
    // line.
    if (memo == nullptr || lines.empty())
        return;
    QStringList joined;
    joined.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        joined.push_back(Utf8(line));
    // appendPlainText lays out the new blocks alone, so lines cost the same at the end of a
    // long log as at its start.
    memo->appendPlainText(joined.join(QLatin1Char('\n')));
}

void QtFormView::SetProgress(ControlId id, int permille) {
    // The desktops here show no progress on a task bar button; the caption tells it.
    if (auto* bar = Control<QProgressBar>(id))
        bar->setValue(std::clamp(permille, 0, 1000));
}

void QtFormView::SetRows(ControlId id, const std::vector<forms::ListRow>& rows, int current) {
    // FolderList is itself a QListWidget, so it must be tried first; the general branch would drop
    // the icons and levels.
    if (auto* folders = Control<FolderList>(id)) {
        folders->ShowRows(rows, current);
    } else if (auto* list = Control<QListWidget>(id)) {
        list->clear();
        for (const forms::ListRow& row : rows)
            list->addItem(Utf8(row.text));
        list->setCurrentRow(current);
        // Without a current row nothing may stay selected either, so that SelectedRows() comes
        // back empty.
        if (current < 0)
            list->clearSelection();
    } else if (auto* box = Control<QComboBox>(id)) {
        // Clearing and refilling would emit index changes as if the user had chosen something; the
        // blocker holds the box's signals back until the end of this branch.
        const QSignalBlocker quiet(box);
        box->clear();
        for (const forms::ListRow& row : rows)
            box->addItem(Utf8(row.text));
        // An index of -1 leaves the box with no choice.
        box->setCurrentIndex(current);
    }
}

// The answer is -1 both for a control with no current row and for an id that is neither a box nor
// a list.
int QtFormView::CurrentRow(ControlId id) const {
    if (auto* box = Control<QComboBox>(id))
        return box->currentIndex();
    if (auto* list = Control<QListWidget>(id))
        return list->currentRow();
    return -1;
}

std::vector<int> QtFormView::SelectedRows(ControlId id) const {
    std::vector<int> rows;
    if (auto* list = Control<QListWidget>(id)) {
        // Walks the rows from the top, so the result is in ascending order whatever the order of
        // selection.
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->isSelected())
                rows.push_back(row);
        }
    }
    return rows;
}

void QtFormView::LetEventsThrough() {
    // Handlers of pending events run inside this call, so form state may have changed when it
    // returns.
    QCoreApplication::processEvents();
}

void QtFormView::ShowMessage(const std::string& text) {
    desktop_.ShowMessage(&window_, Utf8(text));
}

void QtFormView::ShowError(const std::string& text) {
    desktop_.ShowError(&window_, Utf8(text));
}

void QtFormView::ShowWarning(const std::string& caption, const std::string& text) {
    desktop_.ShowWarning(&window_, Utf8(caption), Utf8(text));
}

bool QtFormView::AskYesNo(const std::string& text) {
    return desktop_.AskYesNo(&window_, Utf8(text));
}

std::optional<forms::FileChoice> QtFormView::ChooseFile(const forms::FileDialogSettings& settings) {
    // The settings are turned into Qt's terms on the way in and the answer into the presenter's on
    // the way out; a cancelled dialog stays nullopt.
    const std::optional<OpenDialogChoice> choice =
        fileDialogs_->ChooseFile(&window_, QtDialogSettings(settings));
    if (!choice)
        return std::nullopt;
    return PresenterChoice(*choice);
}

void QtFormView::Close(forms::DialogOutcome outcome) {
    // done() ends a running exec() with the given result. A window that is no dialog has no result
    // to carry, so the outcome is dropped and the window just closes.
    if (auto* dialog = qobject_cast<QDialog*>(&window_)) {
        dialog->done(outcome == forms::DialogOutcome::Accepted ? QDialog::Accepted
                                                               : QDialog::Rejected);
        return;
    }
    window_.close();
}

}  // namespace quillpack::ui
