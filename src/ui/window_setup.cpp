/*
 * Builds Qt windows and their controls from layout tables. SetUpWindow sets the frame and the
 * face, then sizes the client area from the face already set; MakeWidget makes one control for a
 * row, and CentreOnScreen finds the window's place. Client area and list rows grow by the same
 * factor, taken from the height of a face, so they stay in proportion. Texts and positions of the
 * controls are not set here.
 */
#include "ui/window_setup.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include "localisation/interface_texts.h"
#include "ui/drive_box.h"
#include "ui/enter_key.h"
#include "ui/folder_list.h"
#include "ui/link_label.h"

namespace quillpack::ui {

namespace {

using forms::ControlKind;
namespace texts = localisation::texts;

// A null text gives a null QString, so table texts such as a caption need no test before the call.
QString Utf8(const char* text) {
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

// Rows of the drawn height, grown only as the window's places grow with a larger face.
class FixedRowDelegate final : public QStyledItemDelegate {
  public:
    // The parent owns the delegate: a view does not take over the one it is given.
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    // Keeps the base width and replaces the height alone. The metrics are those of the row's own
    // font, so the height follows a change of the list's face.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(RowHeight(height_, option.fontMetrics));
        return size;
    }

  private:
    int height_;
};

}  // namespace

// Compares with the application's font, not the window's, so setting a window's face does not feed
// back into the next result.
double FacePoints(const forms::WindowLayout& layout) {
    return forms::FacePointsFor(layout, QApplication::font().pointSizeF());
}

QFont WindowFace(const forms::WindowLayout& layout, const QString& face) {
    PreferNarrowSubstitutes();
    QFont font(face);
    font.setPointSizeF(FacePoints(layout));
    return font;
}

// Measured in pixels on the face the system really supplies, so a substitute with taller letters
// makes the window grow too.
double Growth(const QFont& face) {
    return forms::GrowthFor(QFontMetrics(face).height());
}

int RowHeight(int drawn, const QFontMetrics& face) {
    return forms::Grown(drawn, forms::GrowthFor(face.height()));
}

void PreferNarrowSubstitutes() {
    // The substitution table belongs to the whole process; the static initialiser fills it on the
    // first call and later calls do nothing.
    static const bool done = [] {
        // The order is the order of preference.
        const QStringList narrow = {QStringLiteral("DejaVu Sans Condensed"),
                                    QStringLiteral("Liberation Sans Narrow"),
                                    QStringLiteral("Arial Narrow"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
        QFont::insertSubstitutions(Utf8(texts::kWindowFont), narrow);
        QFont::insertSubstitutions(Utf8(texts::kLinkFont),
                                   QStringList{QStringLiteral("Microsoft Sans Serif")} + narrow);
        return true;
    }();
    (void)done;
}

// The widget is a child of `client`, which deletes it; the caller holds a plain pointer.
QWidget* MakeWidget(const forms::ControlLayout& row, QWidget& client) {
    switch (row.kind) {
        case ControlKind::Picture: {
            auto* picture = new QLabel(&client);
            picture->setAlignment(Qt::AlignCenter);
            return picture;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(&client);
            // setAlignment replaces both directions, so the vertical centring has to be given
            // again.
            if (row.flags & forms::kRightAligned)
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(&client);
            edit->setReadOnly(row.flags & forms::kReadOnly);
            if (row.flags & forms::kPassword)
                edit->setEchoMode(QLineEdit::Password);
            return edit;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(&client);
            PressOnEnter(*button);
            if (row.flags & forms::kDefaultButton)
                button->setDefault(true);
            // In a dialog a push button is auto-default from the start and would become the
            // default on taking the focus. Tested last, this flag wins over kDefaultButton.
            if (row.flags & forms::kNotDefault) {
                button->setAutoDefault(false);
                button->setDefault(false);
            }
            return button;
        }
        case ControlKind::Memo: {
            auto* memo = new QPlainTextEdit(&client);
            memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Tab moves on, so the window is usable from the keyboard alone.
            memo->setTabChangesFocus(true);
            if (row.flags & forms::kReadOnly) {
                // Output only: nothing typed or pasted reaches it, selecting and copying do.
                memo->setReadOnly(true);
                // Comes after setReadOnly, which sets interaction flags of its own and would drop
                // selecting by keyboard.
                memo->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
            }
            return memo;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(&client);
            // Progress is given in thousandths: a value of 250 fills a quarter of the bar.
            bar->setRange(0, 1000);
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::LinkLabel:
            return new LinkLabel(&client);
        case ControlKind::DriveBox:
            return new DriveBox(&client);
        case ControlKind::FolderList:
            return new FolderList(&client);
        case ControlKind::ListBox: {
            auto* list = new QListWidget(&client);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setSortingEnabled(false);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            // The view measures one row and uses its size for the rest, which holds because the
            // delegate gives equal heights.
            list->setUniformItemSizes(true);
            list->setItemDelegate(new FixedRowDelegate(13, list));
            return list;
        }
        case ControlKind::Menu:
        case ControlKind::MenuEntry:
        case ControlKind::SubMenu:
            break;
    }
    return nullptr;
}

void SetUpWindow(QWidget& window, QWidget& client, const forms::WindowLayout& layout) {
    window.setObjectName(
        QString::fromUtf8(layout.name.data(), static_cast<qsizetype>(layout.name.size())));
    window.setWindowTitle(Utf8(layout.caption));
    if (layout.frame == forms::Frame::Main) {
        // CustomizeWindowHint drops the default title bar buttons, so each wanted one is named; a
        // dialog's list has no minimise button.
        window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    } else {
        window.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                              Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
    }
    window.setFont(WindowFace(layout, Utf8(layout.font)));
    const forms::Size grown = forms::Grown(layout.client, Growth(window.font()));
    client.setFixedSize(grown.width, grown.height);
    QPalette white = client.palette();
    white.setColor(QPalette::Window, Qt::white);
    client.setPalette(white);
    client.setAutoFillBackground(true);
}

void CentreOnScreen(QWidget& window) {
    QScreen* screen = window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Example: on an available area of 1920 by 1040 from the origin, a 400 by 300 frame goes to
    // 760, 370.
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

}  // namespace quillpack::ui
