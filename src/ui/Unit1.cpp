#include "ui/Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "forms/layouts.h"
#include "ui/link_label.h"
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
    ConnectEvents();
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

void TForm1::ConnectEvents() {
    forms::MainWindow& p = *presenter_;
    const auto click = [this](forms::ControlId id, void (forms::MainWindow::*command)()) {
        connect(view_.Control<QPushButton>(id), &QPushButton::clicked, this,
                [this, command] { (presenter_.get()->*command)(); });
    };
    click(TntButton1, &forms::MainWindow::TntButton1Click);
    click(TntButton2, &forms::MainWindow::TntButton2Click);
    click(TntButton3, &forms::MainWindow::TntButton3Click);
    const auto entry = [this](forms::ControlId id, void (forms::MainWindow::*command)()) {
        connect(view_.Control<QAction>(id), &QAction::triggered, this,
                [this, command] { (presenter_.get()->*command)(); });
    };
    entry(New1, &forms::MainWindow::New1Click);
    entry(Exit1, &forms::MainWindow::Exit1Click);
    entry(Compile1, &forms::MainWindow::Compile1Click);
    entry(StopCompile1, &forms::MainWindow::StopCompile1Click);
    entry(Settings1, &forms::MainWindow::Settings1Click);
    entry(OnlineHelp1, &forms::MainWindow::OnlineHelpClick);
    entry(About1, &forms::MainWindow::About1Click);
    entry(InstallerPassword1, &forms::MainWindow::InstallerPassword1Click);
    for (forms::ControlId layout : {LayoutOrdinary1, LayoutStepped1, LayoutDataFile1}) {
        connect(view_.Control<QAction>(layout), &QAction::triggered, this,
                [this, layout] { presenter_->InstallerLayoutClick(layout); });
    }
    view_.Control<LinkLabel>(acURLLabel1)->SetOpener([&p](const QUrl&) { p.acURLLabel1Click(); });
}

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
