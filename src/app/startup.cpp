#include "app/startup.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include "app/end_requests.h"

#include "app/single_instance.h"
#include "forms/program_links.h"
#include "localisation/qt/catalog_translator.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/desktop.h"

namespace quillpack::app {

void BringForward(QWidget& window) {
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

ProgramWindows::ProgramWindows(localisation::Translator& translator,
                               platform::SettingsStore& settings, ui::Desktop& desktop,
                               forms::Clock clock)
    : form1(translator, settings, desktop, nullptr, std::move(clock)),
      form2(translator, settings, desktop, &form1),
      form3(translator, settings, desktop, &form1),
      form4(translator, settings, desktop, &form1) {
    // The main window asks only while no Compile runs; the result of either dialog is not used.
    forms::LinkWindows(form1.Presenter(), form2.Presenter(), form3.Presenter(),
                       {[this] { form2.exec(); }, [this] { form3.exec(); },
                        [this] {
                            form4.Presenter().Retranslate();
                            // Qt's own dialogs and buttons ask the catalog again.
                            localisation::CatalogTranslator::AnnounceLanguageChange();
                        }});
    forms::LinkPasswordDialog(form1.Presenter(), form4.Presenter(), [this] { form4.exec(); });
}

int RunWindows(QApplication& application, ProgramWindows& windows, EndRequests& ends) {
    forms::MainWindow& main = windows.form1.Presenter();
    main.SetEndAsked([] { return EndRequests::Pending() != 0; });
    const auto end = [&main] {
        // A box or a dialog would hold the run, or the window, open; each closes as its close
        // box closes it.
        for (int i = 0; i < 8; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                break;
            modal->close();
        }
        main.EndSession();
    };
    QObject::connect(&ends, &EndRequests::EndRequested, &windows.form1, end);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &windows.form1,
                     [end](QSessionManager&) { end(); });
    return application.exec();
}

int Run(QApplication& application) {
    // The title keys the single running copy, so it comes before the test.
    const QString title = QString::fromUtf8(ui::kApplicationTitle);
    QApplication::setApplicationName(title);
    // A Wayland desktop matches the window to its menu entry by this name; on X11 the icon
    // comes from the theme the package installs it into.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLPACK_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(QUILLPACK_APP_ID)));

    // From the start: a signal before the windows exist ends the program as soon as it runs.
    EndRequests ends;
    SingleInstanceGuard guard(title);
    if (!guard.IsFirstCopy()) {
        guard.AskFirstCopyForward();
        return 0;
    }

    // Qt's own texts (the dialogs' buttons) through the same catalog as ours.
    localisation::CatalogTranslator qtTexts;
    QApplication::installTranslator(&qtTexts);

    platform::SettingsStore settings;
    ui::SystemDesktop desktop;
    ProgramWindows windows(localisation::DefaultTranslator(), settings, desktop);
    QObject::connect(&guard, &SingleInstanceGuard::ForwardRequested, &windows.form1,
                     [&windows] { BringForward(windows.form1); });

    windows.form1.show();
    return RunWindows(application, windows, ends);
}

}  // namespace quillpack::app
