// The program's windows run as the program runs them (its signal handling and loop included),
// with the job given on the command line and Compile pressed at once:
//   window_process PROJECT_DIR NAME FIRST_FILE
// The run holds at the first opening after a file was loaded, whose temporary file then
// exists: it prints "held", and goes on once a line comes on standard input. The log is
// printed as the loop ends. Its clock lets events through at every opening.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/end_requests.h"
#include "app/startup.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/desktop.h"

namespace {

class SilentDesktop final : public quillpack::ui::Desktop {
  public:
    void ShowMessage(QWidget*, const QString& text) override { Report(text); }
    void ShowError(QWidget*, const QString& text) override { Report(text); }
    void ShowWarning(QWidget*, const QString&, const QString& text) override { Report(text); }
    bool AskYesNo(QWidget*, const QString& text) override {
        Report(text);
        return false;
    }
    void OpenAddress(const QUrl&) override {}

  private:
    static void Report(const QString& text) {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_process PROJECT_DIR NAME FIRST_FILE\n");
        return 2;
    }
    QApplication application(argc, argv);
    quillpack::app::EndRequests ends;
    quillpack::localisation::Translator translator;
    quillpack::platform::SettingsStore settings;
    SilentDesktop desktop;
    auto now = std::chrono::steady_clock::time_point{};
    quillpack::app::ProgramWindows windows(translator, settings, desktop, [&now] {
        now += std::chrono::milliseconds(20);
        return now;
    });
    quillpack::ui::TForm1& form1 = windows.form1;
    form1.show();
    form1.Presenter().SetProjectFolder(argv[1]);
    form1.ProjectName()->setText(QString::fromLocal8Bit(argv[2]));
    form1.IndexFile()->setText(QString::fromLocal8Bit(argv[3]));
    auto* log = form1.findChild<QPlainTextEdit*>(QStringLiteral("TntMemo1"));

    QTimer hold;
    QObject::connect(&hold, &QTimer::timeout, [&] {
        if (!form1.IsCompileRunning() || !log->toPlainText().contains(QStringLiteral("Loading")))
            return;
        hold.stop();
        std::cout << "held" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    });
    hold.start(0);
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&] { std::cout << log->toPlainText().toStdString() << std::endl; });
    QTimer::singleShot(0, &form1, [&form1] { form1.Presenter().TntButton3Click(); });
    const int status = quillpack::app::RunWindows(application, windows, ends);
    quillpack::app::EndRequests::EndBySignal();
    return status;
}
