// The window's Compile against quillpack-cli on one generated tree, and the progress log's
// cost per line at its start and at line 100,000. Runs offscreen; prints a Markdown table.
//   quillpack-window-bench [FILES] [RUNS]     defaults: 20000 files, 5 runs
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/Unit1.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the desktop so that no modal box can open offscreen, where nobody could close it
// and the timed click would not return. Each text goes to stderr instead, which keeps the table on
// stdout intact and still shows that a run met something unusual.
class SilentDesktop final : public quillpack::ui::Desktop {
  public:
    void ShowMessage(QWidget*, const QString& text) override { Report(text); }
    void ShowError(QWidget*, const QString& text) override { Report(text); }
    void ShowWarning(QWidget*, const QString&, const QString& text) override { Report(text); }
    // Declines every question, so a run that asks one goes on as if the user had said no.
    bool AskYesNo(QWidget*, const QString& text) override {
        Report(text);
        return false;
    }
    void OpenAddress(const QUrl&) override {}

  private:
    static void Report(const QString& text) {
        std::fprintf(stderr, "unexpected message: %s\n", text.toUtf8().constData());
    }
};

// FILES files of 1 to 8 KiB in 100 folders of 10 sub-folders, and an index.php.
void MakeTree(const fs::path& root, int files) {
    // The fixed seed gives the same bytes and sizes on each start, so results for the same FILES
    // can be compared.
    std::mt19937 random(42);
    std::vector<char> bytes(8192);
    for (char& c : bytes)
        c = static_cast<char>(random());
    for (int i = 0; i < files; ++i) {
        // The last two digits pick the folder and the hundreds digit the sub-folder: file 1234
        // goes to d34/e2/file1234.php.
        const fs::path folder =
            root / ("d" + std::to_string(i % 100)) / ("e" + std::to_string((i / 100) % 10));
        fs::create_directories(folder);
        std::ofstream out(folder / ("file" + std::to_string(i) + ".php"), std::ios::binary);
        // The factor runs from 1 to 8, so a file takes 1,024 to 8,192 bytes and never reads past
        // the buffer. All files are beginnings of that one buffer.
        out.write(bytes.data(), static_cast<std::streamsize>(1024 * (1 + random() % 8)));
    }
    std::ofstream(root / "index.php") << "<?php echo 1; ?>\n";
}

// Takes a copy, because sorting reorders the values. An even count gives the upper of the two
// middle values: of four, the third smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    QTemporaryDir work;
    const fs::path tree = fs::path(work.path().toStdString()) / "tree";
    const fs::path config = fs::path(work.path().toStdString()) / "config";
    fs::create_directories(config);
    // Set before the settings store and the window are made. The child process inherits it too, so
    // both sides of the comparison see the same empty configuration folder.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    MakeTree(tree, files);
    // The output lies inside the tree being packed. It is removed before each timed run, so
    // neither program starts with the other's installer there, and the check after the command
    // line's run can only find a file made since.
    const fs::path installer = tree / "bench_qLp.php";

    quillpack::localisation::Translator translator;
    quillpack::platform::SettingsStore settings;
    SilentDesktop desktop;
    quillpack::ui::TForm1 window(translator, settings, desktop);
    window.show();
    window.ProjectDir()->setText(QString::fromStdString(tree.string()));
    window.ProjectName()->setText(QStringLiteral("bench"));
    window.IndexFile()->setText(QString::fromStdString((tree / "index.php").string()));
    auto* compile = window.findChild<QPushButton*>(QStringLiteral("TntButton3"));
    auto* log = window.findChild<QPlainTextEdit*>(QStringLiteral("TntMemo1"));

    std::vector<double> windowTimes, cliTimes;
    for (int run = 0; run < runs; ++run) {
        fs::remove(installer);
        log->clear();
        QElapsedTimer timer;
        timer.start();
        // click() returns once the directly connected slots have run, so the time read next covers
        // the work done inside them.
        compile->click();
        windowTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);

        fs::remove(installer);
        QProcess cli;
        // The output is discarded by the system, so no time goes into passing it through a pipe to
        // this process.
        cli.setStandardOutputFile(QProcess::nullDevice());
        timer.start();
        cli.start(QStringLiteral(QP_CLI_PATH),
                  {QString::fromStdString(tree.string()), QStringLiteral("--name"),
                   QStringLiteral("bench"), QStringLiteral("--first-file"),
                   QStringLiteral("index.php"), QStringLiteral("--lang"), QStringLiteral("en_US")});
        // -1 waits without a limit; the default would give up after 30 seconds, which a large tree
        // may exceed.
        cli.waitForFinished(-1);
        cliTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (cli.exitCode() != 0 || !fs::exists(installer)) {
            std::fprintf(stderr, "quillpack-cli failed\n");
            return 1;
        }
    }
    const double windowMedian = Median(windowTimes);
    const double cliMedian = Median(cliTimes);

    // The log: microseconds per line for lines 1 to 1,000 and 99,001 to 100,000.
    log->clear();
    // Appends 1,000 lines numbered from the given one and returns microseconds per line. The
    // pending events are handled before the clock is read, so that updates the log put off are
    // counted as well. Nanoseconds become microseconds, then are shared among the lines: 5,000,000
    // ns give 5.0.
    auto appendBlock = [&](int from) {
        QElapsedTimer timer;
        timer.start();
        for (int i = from; i < from + 1000; ++i)
            log->appendPlainText(QStringLiteral("Encoding file: d%1/e%2/file%3.php")
                                     .arg(i % 100)
                                     .arg(i % 10)
                                     .arg(i));
        QCoreApplication::processEvents();
        return static_cast<double>(timer.nsecsElapsed()) / 1e3 / 1000;
    };
    const double first = appendBlock(0);
    for (int from = 1000; from < 99000; from += 1000)
        appendBlock(from);
    const double last = appendBlock(99000);

    std::printf("| measure | value |\n|---|---:|\n");
    std::printf("| window Compile, %d files (median of %d) | %.2f s |\n", files, runs,
                windowMedian);
    std::printf("| quillpack-cli, same tree (median of %d) | %.2f s |\n", runs, cliMedian);
    // Above 1 the window is the slower of the two.
    std::printf("| window / command line | %.2f |\n", windowMedian / cliMedian);
    std::printf("| log line 1 to 1,000 | %.1f us per line |\n", first);
    std::printf("| log line 99,001 to 100,000 | %.1f us per line |\n", last);
    return 0;
}
