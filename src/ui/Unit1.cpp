#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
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
    view_.SetCommandSink(forms::CommandsTo(*presenter_));
    // The client area is fixed; the menu bar adds its own height above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const std::string fault = presenter_->FormCreate();
    PlaceHelpAtRightEdge();
    if (!fault.empty()) {
        // The window is translated all the same, so it comes up usable; the fault is shown
        // once it is on screen.
        QTimer::singleShot(0, this, [this, fault] { view_.ShowError(fault); });
    }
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

void TForm1::closeEvent(QCloseEvent* event) {
    if (presenter_->CloseQuery())
        event->accept();
    else
        event->ignore();
}

}  // namespace quillpack::ui
