// New, Compile from the button and the menu, and what a running Compile lets through.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "localisation/qt/window_translation.h"
#include "localisation/system_locale.h"
#include "support/temp_dir.h"
#include "ui/window_support.h"

namespace quillpack::ui::test {
namespace {

namespace fs = std::filesystem;
using quillpack::test::ReadFile;
using quillpack::test::RunCommand;
using quillpack::test::ShellQuote;
using quillpack::test::TempDir;
using quillpack::test::WriteFile;

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A small project: a first page, a sub-folder and a binary file.
struct Project {
    Project() {
        WriteFile(dir / "index.php", "<?php echo 'hello'; ?>\n");
        WriteFile(dir / "lib/tools.php", "<?php function f() { return 1; }\n");
        WriteFile(dir / "img/dot.bin", quillpack::test::RandomBytes(3000, 7));
    }
    std::string Installer() const { return dir / "site_qLp.php"; }
    bool HasTemporaryFiles() const {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            if (entry.path().string().ends_with(".~tmp"))
                return true;
        }
        return false;
    }
    TempDir dir;
};

void FillIn(TForm1& w, const Project& p) {
    w.ProjectDir()->setText(Q(p.dir.str()));
    w.ProjectName()->clear();
    QTest::keyClicks(w.ProjectName(), QStringLiteral("site"));
    w.IndexFile()->setText(Q(p.dir / "index.php"));
}

int CountLines(const QPlainTextEdit* log, const char* line) {
    return static_cast<int>(
        log->toPlainText().split(QLatin1Char('\n')).count(QString::fromUtf8(line)));
}

TEST(MainWindowCommands, ButtonAndMenuWriteTheCommandLinesInstallerByteForByte) {
    WindowHarness h;
    TForm1& w = *h.window;
    w.show();
    Project p;
    FillIn(w, p);

    QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
    const std::string fromButton = ReadFile(p.Installer());
    fs::remove(p.Installer());
    h.Find<QAction>("Compile1")->trigger();
    const std::string fromMenu = ReadFile(p.Installer());
    fs::remove(p.Installer());

    int status = -1;
    RunCommand(ShellQuote(QP_CLI_PATH) + " " + ShellQuote(p.dir.str()) +
                   " --name site --first-file index.php --lang en_US >/dev/null 2>&1",
               &status);
    ASSERT_EQ(status, 0);
    const std::string fromCli = ReadFile(p.Installer());

    ASSERT_FALSE(fromCli.empty());
    EXPECT_TRUE(fromButton == fromCli) << "the button's installer differs from the CLI's";
    EXPECT_TRUE(fromMenu == fromCli) << "the menu's installer differs from the CLI's";
    EXPECT_FALSE(p.HasTemporaryFiles());

    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
    EXPECT_EQ(CountLines(log, "Searching for files in given directory..."), 2);
    EXPECT_EQ(CountLines(log, "Found 3 file(s)!"), 2);
    EXPECT_EQ(CountLines(log, "Encoding file: lib/tools.php"), 2);
    EXPECT_EQ(CountLines(log, "Done! Check out project folder for *_qLp.php file!"), 2);
    EXPECT_TRUE(h.Find<QPushButton>("TntButton3")->isEnabled());
    EXPECT_EQ(w.FileList().size(), 3u);
    EXPECT_TRUE(h.desktop.messages.isEmpty());
    EXPECT_TRUE(h.desktop.errors.isEmpty());
}

TEST(MainWindowCommands, MenuCompileWithAnEmptyFieldShowsTheButtonsMessage) {
    WindowHarness h;
    h.Find<QAction>("Compile1")->trigger();
    QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
    EXPECT_EQ(h.desktop.messages,
              QList<QString>({QStringLiteral("Please specify project`s folder!"),
                              QStringLiteral("Please specify project`s folder!")}));
}

// A first file of another folder, chosen before the folder was, is never packed.
TEST(MainWindowCommands, AFirstFileOutsideTheFolderIsRefusedAndAnotherFolderEmptiesIt) {
    WindowHarness h;
    TForm1& w = *h.window;
    Project a;
    Project b;
    FillIn(w, a);
    w.IndexFile()->setText(Q(b.dir / "index.php"));
    h.Find<QAction>("Compile1")->trigger();
    EXPECT_EQ(h.desktop.messages,
              QList<QString>({QStringLiteral(
                  "First file of the script MUST be located in project directory!")}));
    EXPECT_FALSE(fs::exists(a.Installer()));
    EXPECT_TRUE(h.Find<QPlainTextEdit>("TntMemo1")->toPlainText().isEmpty());

    // The folder chooser hands the folder over; a first file inside it stays, one outside goes.
    QString chosen;
    w.SetDialogs({[&] { w.Presenter().SetProjectFolder(chosen.toStdString()); }, {}});
    w.IndexFile()->setText(Q(a.dir / "lib/tools.php"));
    chosen = Q(a.dir.str());
    QTest::mouseClick(h.Find<QPushButton>("TntButton1"), Qt::LeftButton);
    EXPECT_EQ(w.IndexFile()->text(), Q(a.dir / "lib/tools.php"));
    chosen = Q(b.dir.str());
    QTest::mouseClick(h.Find<QPushButton>("TntButton1"), Qt::LeftButton);
    EXPECT_TRUE(w.IndexFile()->text().isEmpty());
}

// The command line's warning for a script too large for PHP's default memory_limit, in the log.
TEST(MainWindowCommands, TheLogWarnsWhenPhpCannotLoadTheInstallerByDefault) {
    WindowHarness h;
    TForm1& w = *h.window;
    Project p;
    FillIn(w, p);
    h.Find<QAction>("Compile1")->trigger();
    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
    EXPECT_FALSE(log->toPlainText().contains(QStringLiteral("memory_limit")));

    WriteFile(p.dir / "media.bin", "");
    fs::resize_file(p.dir / "media.bin", 50 << 20);  // sparse: cheap to make
    log->clear();
    h.Find<QAction>("Compile1")->trigger();
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2],
              QStringLiteral("Done! Check out project folder for *_qLp.php file!"));
    EXPECT_TRUE(
        lines.back().startsWith(QStringLiteral("Warning: the installer script is 68 MiB; "
                                               "PHP needs about ")))
        << lines.back().toStdString();
    EXPECT_TRUE(lines.back().contains(QStringLiteral("memory_limit")));
    EXPECT_TRUE(h.desktop.errors.isEmpty());
}

// Program, Installer layout: each entry writes the command line's files for its layout, byte
// for byte, and the choice is stored beside the language for the next start.
TEST(MainWindowCommands, EachInstallerLayoutWritesItsFilesAndTheChoiceIsRemembered) {
    WindowHarness h;
    Project p;
    FillIn(*h.window, p);
    EXPECT_TRUE(h.Find<QAction>("LayoutOrdinary1")->isChecked());
    struct Case {
        const char* entry;
        const char* options;
        std::vector<std::string> files;
        const char* stored;
    };
    const Case cases[] = {
        {"LayoutStepped1", " --large", {"site_qLp.php"}, "stepped"},
        {"LayoutDataFile1", " --data-file", {"site_qLp.php", "site_qLp-data.php"}, "data-file"},
        {"LayoutOrdinary1", "", {"site_qLp.php"}, "ordinary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        h.Find<QAction>(c.entry)->trigger();
        for (const char* other : {"LayoutOrdinary1", "LayoutStepped1", "LayoutDataFile1"})
            EXPECT_EQ(h.Find<QAction>(other)->isChecked(), std::string(other) == c.entry);
        h.Find<QAction>("Compile1")->trigger();
        std::vector<std::string> fromWindow;
        for (const std::string& name : c.files) {
            fromWindow.push_back(ReadFile(p.dir / name));
            fs::remove(p.dir / name);
        }
        int status = -1;
        RunCommand(ShellQuote(QP_CLI_PATH) + " " + ShellQuote(p.dir.str()) +
                       " --name site --first-file index.php --lang en_US" + c.options +
                       " >/dev/null 2>&1",
                   &status);
        ASSERT_EQ(status, 0);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(fromWindow[i], ReadFile(p.dir / c.files[i])) << c.files[i];
            fs::remove(p.dir / c.files[i]);
        }
        EXPECT_NE(ReadFile(h.config.path() / "Tallowmere" / "Quillpack.conf")
                      .find(std::string("InstallerLayout=") + c.stored + "\n"),
                  std::string::npos);
    }

    // Restarted, the window takes the layout stored last.
    h.Find<QAction>("LayoutDataFile1")->trigger();
    TForm1 again(h.translator, h.settings, h.desktop);
    EXPECT_TRUE(again.findChild<QAction*>(QStringLiteral("LayoutDataFile1"))->isChecked());
    EXPECT_FALSE(again.findChild<QAction*>(QStringLiteral("LayoutOrdinary1"))->isChecked());

    // In German, the submenu and its entries, the check kept; the log's warning translated.
    h.translator.SetLocaleFolder(localisation::ExecutableFolder() + "/locale");
    h.translator.SelectLanguage("de");
    h.window->Presenter().Retranslate();
    EXPECT_EQ(h.Find<QMenu>("InstallerLayout1")->title(), Q("Aufbau des Installationsskripts"));
    QStringList entries;
    for (QAction* action : h.Find<QMenu>("InstallerLayout1")->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, QStringList({Q("Eine Datei"), Q("Eine Datei, in Schritten installiert"),
                                    Q("Programm und Datendatei")}));
    EXPECT_TRUE(h.Find<QAction>("LayoutDataFile1")->isChecked());
    h.Find<QAction>("LayoutOrdinary1")->trigger();
    WriteFile(p.dir / "media.bin", "");
    fs::resize_file(p.dir / "media.bin", 50 << 20);  // sparse: cheap to make
    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
    log->clear();
    h.Find<QAction>("Compile1")->trigger();
    const QString last = log->toPlainText().split(QLatin1Char('\n')).back();
    EXPECT_TRUE(last.startsWith(Q("Warnung: Das Installationsskript ist 68 MiB groß; PHP braucht")))
        << last.toStdString();
}

// Program, Compress files: a check entry that writes the command line's --compress installer,
// byte for byte, in each layout, kept for the next start and translated.
TEST(MainWindowCommands, CompressFilesWritesTheCommandLinesCompressedInstallerAndIsRemembered) {
    WindowHarness h;
    Project p;
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "<p>row " + std::to_string(i) + "</p>\n";
    WriteFile(p.dir / "rows.html", text);  // two pieces in the stepped layouts
    FillIn(*h.window, p);
    QAction* compress = h.Find<QAction>("CompressFiles1");
    EXPECT_TRUE(compress->isCheckable());
    EXPECT_FALSE(compress->isChecked());
    compress->trigger();
    EXPECT_TRUE(compress->isChecked());
    EXPECT_NE(
        ReadFile(h.config.path() / "Tallowmere" / "Quillpack.conf").find("CompressFiles=yes\n"),
        std::string::npos);
    const struct {
        const char* entry;
        const char* options;
        std::vector<std::string> files;
        const char* deflated;  // how the last file shows the deflated entry
    } cases[] = {
        {"LayoutOrdinary1", "", {"site_qLp.php"}, "$files['rows.html'] = array("},
        {"LayoutStepped1", " --large", {"site_qLp.php"}, " deflated\r\n"},
        {"LayoutDataFile1", " --data-file", {"site_qLp.php", "site_qLp-data.php"}, " deflated\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        h.Find<QAction>(c.entry)->trigger();
        h.Find<QAction>("Compile1")->trigger();
        std::vector<std::string> fromWindow;
        for (const std::string& name : c.files) {
            fromWindow.push_back(ReadFile(p.dir / name));
            fs::remove(p.dir / name);
        }
        EXPECT_NE(fromWindow.back().find(c.deflated), std::string::npos);
        int status = -1;
        RunCommand(ShellQuote(QP_CLI_PATH) + " " + ShellQuote(p.dir.str()) +
                       " --name site --first-file index.php --lang en_US --compress" + c.options +
                       " >/dev/null 2>&1",
                   &status);
        ASSERT_EQ(status, 0);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(fromWindow[i], ReadFile(p.dir / c.files[i])) << c.files[i];
            fs::remove(p.dir / c.files[i]);
        }
    }

    // Restarted, the window takes the choice stored last; turned off, it is stored too.
    TForm1 again(h.translator, h.settings, h.desktop);
    EXPECT_TRUE(again.findChild<QAction*>(QStringLiteral("CompressFiles1"))->isChecked());
    compress->trigger();
    EXPECT_FALSE(compress->isChecked());
    TForm1 third(h.translator, h.settings, h.desktop);
    EXPECT_FALSE(third.findChild<QAction*>(QStringLiteral("CompressFiles1"))->isChecked());

    h.translator.SetLocaleFolder(localisation::ExecutableFolder() + "/locale");
    for (const auto& [code, caption] :
         {std::pair{"de", "Dateien komprimieren"}, {"fr", "Compresser les fichiers"}}) {
        h.translator.SelectLanguage(code);
        h.window->Presenter().Retranslate();
        EXPECT_EQ(compress->text(), Q(caption));
    }
}

TEST(MainWindowCommands, NewEmptiesTheFieldsLogAndListAndKeepsTheRest) {
    WindowHarness h;
    TForm1& w = *h.window;
    Project p;
    FillIn(w, p);
    h.Find<QAction>("Compile1")->trigger();
    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
    for (int i = 0; i < 500; ++i)
        log->appendPlainText(QStringLiteral("line %1").arg(i));
    ASSERT_FALSE(w.FileList().empty());
    ASSERT_GT(w.ScriptBuffer().Size(), w.ScriptHeader().size());
    const QString caption = w.windowTitle();
    const QString link = h.Find<QLabel>("acURLLabel1")->text();

    h.Find<QAction>("New1")->trigger();

    EXPECT_TRUE(w.ProjectDir()->text().isEmpty());
    EXPECT_TRUE(w.ProjectName()->text().isEmpty());
    EXPECT_TRUE(w.IndexFile()->text().isEmpty());
    EXPECT_TRUE(log->toPlainText().isEmpty());
    EXPECT_TRUE(w.FileList().empty());
    EXPECT_TRUE(w.Content().empty());
    EXPECT_EQ(w.ScriptBuffer().Text(), w.ScriptHeader());
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(h.Find<QLabel>("acURLLabel1")->text(), link);
    EXPECT_TRUE(h.Find<QPushButton>("TntButton3")->isEnabled());
}

// Runs `hook` where the next Compile first lets the window's events through.
void DuringTheRun(std::function<void()> hook) {
    QTimer::singleShot(0, qApp, std::move(hook));
}

TEST(MainWindowCommands, NothingChangesTheJobOrStartsAgainWhileACompileRuns) {
    WindowHarness h;
    TForm1& w = *h.window;
    w.show();
    Project p;
    FillIn(w, p);
    bool hookRan = false;
    DuringTheRun([&] {
        hookRan = true;
        ASSERT_TRUE(w.IsCompileRunning());
        EXPECT_FALSE(h.Find<QPushButton>("TntButton3")->isEnabled());
        const QString dir = w.ProjectDir()->text();
        const std::vector<std::string> files = w.FileList();
        const std::uint64_t scriptSize = w.ScriptBuffer().Size();

        h.Find<QAction>("New1")->trigger();
        h.Find<QAction>("Compile1")->trigger();
        w.Presenter().TntButton3Click();  // a click queued before the button was disabled
        QTest::mouseClick(h.Find<QPushButton>("TntButton1"), Qt::LeftButton);
        QTest::mouseClick(h.Find<QPushButton>("TntButton2"), Qt::LeftButton);
        h.Find<QAction>("Settings1")->trigger();
        QTest::keyClicks(w.ProjectName(), QStringLiteral("x"));
        // A change of language that reaches the window anyway.
        h.translator.SelectLanguage("tw");
        w.Presenter().Retranslate();

        EXPECT_EQ(w.ProjectDir()->text(), dir);
        EXPECT_EQ(w.ProjectName()->text(), QStringLiteral("site"));
        EXPECT_FALSE(w.IndexFile()->text().isEmpty());
        EXPECT_EQ(w.FileList(), files);
        EXPECT_EQ(w.ScriptBuffer().Size(), scriptSize);
        EXPECT_EQ(h.folderChoices + h.firstFile.opened.size() + h.languageChoices, 0u);
        // About and help stay usable.
        h.Find<QAction>("About1")->trigger();
        h.Find<QAction>("OnlineHelp1")->trigger();
    });
    QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
    ASSERT_TRUE(hookRan);

    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
    EXPECT_EQ(CountLines(log, "Searching for files in given directory..."), 1);
    EXPECT_EQ(CountLines(log, "Done! Check out project folder for *_qLp.php file!"), 1);
    // The installer was written in the language the run began with; the window took the
    // new one once the run had ended.
    const std::string installer = ReadFile(p.Installer());
    EXPECT_NE(installer.find("// made by Quillpack\r\n"), std::string::npos);
    EXPECT_NE(w.ScriptHeader().find("// gemacht mit Quillpack\r\n"), std::string::npos);
    EXPECT_EQ(w.ScriptBuffer().Text(), w.ScriptHeader());
    EXPECT_EQ(h.desktop.messages.size(), 1);
    EXPECT_EQ(h.desktop.opened.size(), 1);

    // Once the run has ended the commands work again.
    QTest::mouseClick(h.Find<QPushButton>("TntButton1"), Qt::LeftButton);
    QTest::mouseClick(h.Find<QPushButton>("TntButton2"), Qt::LeftButton);
    h.Find<QAction>("Settings1")->trigger();
    QTest::keyClicks(w.ProjectName(), QStringLiteral("x"));
    EXPECT_EQ(h.folderChoices + h.firstFile.opened.size() + h.languageChoices, 3u);
    EXPECT_EQ(w.ProjectName()->text(), QStringLiteral("sitex"));
}

TEST(MainWindowCommands, ExitOrTheCloseBoxDuringACompileEndsOnceTheInstallerIsWritten) {
    const struct {
        const char* how;
        std::function<void(WindowHarness&)> request;
    } cases[] = {{"Exit", [](WindowHarness& h) { h.Find<QAction>("Exit1")->trigger(); }},
                 {"close box", [](WindowHarness& h) { h.window->close(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WindowHarness h;
        TForm1& w = *h.window;
        w.show();
        Project p;
        FillIn(w, p);
        bool stillOpen = false;
        DuringTheRun([&] {
            c.request(h);
            stillOpen = w.isVisible() && w.IsCompileRunning();
        });
        QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
        EXPECT_TRUE(stillOpen);
        // Asked whether to stop; No lets the run finish.
        EXPECT_EQ(h.desktop.questions.size(), 1);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(ReadFile(p.Installer()).empty());
        EXPECT_FALSE(p.HasTemporaryFiles());
        EXPECT_EQ(CountLines(h.Find<QPlainTextEdit>("TntMemo1"),
                             "Done! Check out project folder for *_qLp.php file!"),
                  1);
    }
}

// Esc, Program > Stop compiling and the close box answered Yes stop a run: no temporary and
// no installer stay, the log ends on "Stopped.", and only the close box closes the window.
TEST(MainWindowCommands, EscStopCompilingAndYesToTheCloseBoxStopARun) {
    const struct {
        const char* how;
        std::function<void(WindowHarness&)> request;
        bool closes;
    } cases[] = {
        {"Esc", [](WindowHarness& h) { QTest::keyClick(h.window->ProjectName(), Qt::Key_Escape); },
         false},
        {"Stop compiling", [](WindowHarness& h) { h.Find<QAction>("StopCompile1")->trigger(); },
         false},
        {"close box, Yes",
         [](WindowHarness& h) {
             h.desktop.answerYes = true;
             h.window->close();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WindowHarness h;
        TForm1& w = *h.window;
        w.show();
        QApplication::setActiveWindow(&w);
        Project p;
        FillIn(w, p);
        bool stopEnabled = false;
        DuringTheRun([&] {
            stopEnabled = h.Find<QAction>("StopCompile1")->isEnabled();
            c.request(h);
        });
        QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
        EXPECT_TRUE(stopEnabled);
        EXPECT_FALSE(h.Find<QAction>("StopCompile1")->isEnabled());
        const QString log = h.Find<QPlainTextEdit>("TntMemo1")->toPlainText();
        EXPECT_TRUE(log.endsWith(QStringLiteral("\nStopped."))) << log.toStdString();
        EXPECT_FALSE(fs::exists(p.Installer()));
        EXPECT_FALSE(p.HasTemporaryFiles());
        EXPECT_EQ(w.isVisible(), !c.closes);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillpack 1.0"));
    }
}

// The log is output: a paste, with the clipboard empty or not, and typing change nothing and
// crash nothing; its text can still be selected and copied.
TEST(MainWindowCommands, APasteIntoTheLogDoesNothingAndCopyingStays) {
    WindowHarness h;
    TForm1& w = *h.window;
    w.show();
    QApplication::setActiveWindow(&w);
    Project p;
    FillIn(w, p);
    QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
    const QString before = log->toPlainText();
    ASSERT_TRUE(before.contains(QStringLiteral("Done!")));
    log->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QString& held : {QString(), QStringLiteral("pasted")}) {
        if (held.isEmpty())
            clipboard->clear();
        else
            clipboard->setText(held);
        QTest::keyClick(log, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(log, Qt::Key_Insert, Qt::ShiftModifier);
        log->paste();
        QTest::keyClicks(log, QStringLiteral("typed"));
        QTest::keyClick(log, Qt::Key_Return);
        QTest::keyClick(log, Qt::Key_Backspace);
        EXPECT_EQ(log->toPlainText(), before) << held.toStdString();
    }
    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), before);
}

TEST(MainWindowCommands, ExitWithNoRunClosesTheWindowAtOnce) {
    WindowHarness h;
    h.window->show();
    h.Find<QAction>("Exit1")->trigger();
    EXPECT_FALSE(h.window->isVisible());
}

}  // namespace
}  // namespace quillpack::ui::test
