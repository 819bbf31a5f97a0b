/*
 * Builds the main window and connects its view, which holds the controls, to a presenter, which
 * takes the commands and decides whether the window may close. The constructor needs its order:
 * controls first, then the presenter that works on them, then the command sink, then FormCreate.
 * Drags and drops over the window or its project folder field go through one event filter, which
 * hands an accepted folder to the presenter.
 */
#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include "forms/layouts.h"
#include "ui/menu_bar.h"

namespace quillpack::ui {

using namespace forms::form1;

TForm1::TForm1(localisation::Translator& translator, platform::SettingsStore& settings,
               Desktop& desktop, QWidget* parent, forms::Clock clock)
    : QMainWindow(parent), view_(*this, forms::MainWindowLayout(), desktop) {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    SetUpWindow(*this, *client, forms::MainWindowLayout());
    auto* bar = new MainMenuBar(this);
    setMenuBar(bar);
    bar->setObjectName(QStringLiteral("TntMainMenu1"));
    view_.BuildControls(*client, bar);
    view_.Control<QLabel>(Image1)->setPixmap(QPixmap(QStringLiteral(":/quillpack/banner.jpg")));
    presenter_ = std::make_unique<forms::MainWindow>(
        view_, forms::Services{translator, settings, view_.DesktopServices(), std::move(clock)});
    // The sink refers to the presenter, so it can be set only once that exists.
    view_.SetCommandSink(forms::CommandsTo(*presenter_));
    // The field's own drop of text gives way to the window's drop of a folder.
    setAcceptDrops(true);
    // The window filters its own events as well as the field's, so a folder dropped on either
    // takes the same path.
    installEventFilter(this);
    view_.Control<QLineEdit>(forms::form1::ProjectDir)->installEventFilter(this);
    // The client area is fixed; the menu bar adds its own height above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const std::string fault = presenter_->FormCreate();
    PlaceHelpAtRightEdge();
    if (!fault.empty()) {
        // The window is translated all the same, so it comes up usable; the fault is shown
        // once it is on screen.
        QTimer::singleShot(0, this, [this, fault] { view_.ShowError(fault); });
    }
    // Style and layout are settled before adjustSize, because the centring below reads the final
    // size from rect().
    ensurePolished();
    layout()->activate();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::SetFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
    view_.SetFileDialogs(std::move(dialogs));
}

QLineEdit* TForm1::ProjectDir() const {
    return view_.Control<QLineEdit>(forms::form1::ProjectDir);
}

QLineEdit* TForm1::IndexFile() const {
    return view_.Control<QLineEdit>(forms::form1::IndexFile);
}

QLineEdit* TForm1::ProjectName() const {
    return view_.Control<QLineEdit>(forms::form1::ProjectName);
}

void TForm1::PlaceHelpAtRightEdge() {
    // The entry keeps its translated caption and its place after a change of language.
    static_cast<MainMenuBar*>(menuBar())->PlaceAtRightEdge(view_.Control<QMenu>(Help1));
}

// Gives the local path of the one folder being dragged, or an empty string, which callers take as
// a refusal. Two folders at once, a plain file, a remote URL or a running compile all end in a
// refusal.
QString TForm1::DraggedFolder(const QMimeData* dragged) const {
    if (dragged == nullptr || !dragged->hasUrls() || dragged->urls().size() != 1 ||
        presenter_->IsCompileRunning())
        return {};
    const QUrl url = dragged->urls().front();
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir())
        return {};
    return url.toLocalFile();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DraggedFolder(drag->mimeData()).isEmpty()) {
                drag->ignore();
            } else {
                // Copy is set in place of the proposed action, so that a source offering a move is
                // not told to remove the folder.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Checked again at the drop, since a compile may have started after the drag was
            // accepted.
            const QString folder = DraggedFolder(drop->mimeData());
            if (folder.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            presenter_->TakeFolder(NativePath(folder));
            return true;
        }
        default:
            return QMainWindow::eventFilter(watched, event);
    }
}

// An ignored close event leaves the window open, so a false CloseQuery cancels the closing.
void TForm1::closeEvent(QCloseEvent* event) {
    if (presenter_->CloseQuery())
        event->accept();
    else
        event->ignore();
}

}  // namespace quillpack::ui
