#include "app/startup.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSessionManager>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/end_requests.h"

#include "app/single_instance.h"
#include "forms/program_links.h"
#include "forms/start_options.h"
#include "localisation/language_step.h"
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

namespace {

forms::StartOptions Parse(const std::vector<std::string>& arguments) {
    return forms::ParseStartOptions(arguments);
}

// The texts it prints in the stored language, as the window would speak.
std::string Printed(const forms::StartOptions& options) {
    platform::SettingsStore settings;
    localisation::Translator& translator = localisation::DefaultTranslator();
    localisation::RunLanguageStep(translator, settings);
    return forms::StartOptionsText(options, translator);
}

}  // namespace

std::optional<int> RunWithoutWindow(int argc, char** argv) {
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const forms::StartOptions options = Parse(arguments);
    using Action = forms::StartOptions::Action;
    if (options.action != Action::PrintHelp && options.action != Action::PrintVersion)
        return std::nullopt;
    std::fputs(Printed(options).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string StartFolder(const QStringList& arguments, int& status) {
    std::vector<std::string> native;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        native.push_back(QFile::encodeName(arguments[i]).toStdString());
    const forms::StartOptions options = Parse(native);
    if (options.action == forms::StartOptions::Action::BadUsage) {
        std::fputs(Printed(options).c_str(), stderr);
        status = 2;
        return {};
    }
    if (options.folder.empty())
        return {};
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    return forms::AbsoluteFolderText(options.folder, current, '/');
}

int Run(QApplication& application, const std::string& folder) {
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
        guard.AskFirstCopyForward(2000, QByteArray::fromStdString(folder));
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
    // Taken as a dropped folder is; refused while a Compile runs.
    QObject::connect(&guard, &SingleInstanceGuard::FolderHanded, &windows.form1,
                     [&windows](const QByteArray& handed) {
                         windows.form1.Presenter().TakeFolder(handed.toStdString());
                     });
    // Before the loop runs, so that whatever ends it finds the folder in place.
    if (!folder.empty())
        windows.form1.Presenter().TakeFolder(folder);

    windows.form1.show();
    return RunWindows(application, windows, ends);
}

}  // namespace quillpack::app
