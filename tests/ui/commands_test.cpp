// Every command of the three windows reaches its presenter from the real widgets; what the
// window itself adds to a Compile: events let through, its controls shut, its close box, its keys.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "localisation/system_locale.h"
#include "support/temp_dir.h"
#include "ui/drive_box.h"
#include "ui/link_label.h"
#include "ui/window_support.h"

namespace quillpack::ui::test {
namespace {

namespace fs = std::filesystem;
using quillpack::test::ReadFile;
using quillpack::test::RunCommand;
using quillpack::test::ShellQuote;
using quillpack::test::TempDir;
using quillpack::test::WriteFile;

// Reads the bytes as UTF-8, so it serves for paths as well as for expected texts with letters such
// as ß.
QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A small project: a first page, a sub-folder and a binary file.
struct Project {
    // `dir` is declared last but already exists here, since members are built before the
    // constructor's body runs. WriteFile creates lib and img on the way. The three files are what
    // the log later counts as "Found 3 file(s)!".
    Project() {
        WriteFile(dir / "index.php", "<?php echo 'hello'; ?>\n");
        WriteFile(dir / "lib/tools.php", "<?php function f() { return 1; }\n");
        WriteFile(dir / "img/dot.bin", quillpack::test::RandomBytes(3000, 7));
    }
    // The "site" in this name is the project name that FillIn types and that the command line gets
    // as --name; change them together.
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

// The name goes in as key presses, the way a user enters it, while the two paths are set directly.
// keyClicks adds to the text already there, hence the clear() before it.
void FillIn(TForm1& w, const Project& p) {
    w.ProjectDir()->setText(Q(p.dir.str()));
    w.ProjectName()->clear();
    QTest::keyClicks(w.ProjectName(), QStringLiteral("site"));
    w.IndexFile()->setText(Q(p.dir / "index.php"));
}

// Fires a control as the user does: a button clicked, a menu entry chosen, the link clicked,
// the next drive picked in the drive box's open list, a letter typed in an edit box.
void Fire(QWidget& window, const forms::ControlLayout& row) {
    const QString name =
        QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
    QObject* control = window.findChild<QObject*>(name);
    ASSERT_NE(control, nullptr) << name.toStdString();
    if (auto* link = qobject_cast<LinkLabel*>(control)) {
        QTest::mouseClick(link, Qt::LeftButton);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->trigger();
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->view()->isVisible());
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QTest::keyClicks(edit, QStringLiteral("x"));
    } else {
        ADD_FAILURE() << name.toStdString() << " is fired by no event here";
    }
}

using Events = std::vector<std::pair<forms::ControlId, forms::Event>>;

// Each row of the presenter's command table, fired on the real widget, reaches the view's
// command sink as that control and event, once.
template <typename Presenter>
void ExpectEveryCommandArrives(QWidget& window, QtFormView& view, Presenter& presenter,
                               const forms::WindowLayout& layout, Events extra = {}) {
    Events seen;
    view.SetCommandSink([&seen](forms::ControlId id, forms::Event event) {
        seen.push_back({id, event});
    });
    Events expected = std::move(extra);
    for (const forms::Command<Presenter>& command : Presenter::Commands())
        expected.push_back({command.control, command.event});
    for (const auto& [id, event] : expected) {
        SCOPED_TRACE(std::string(layout.name) + " " + std::string(layout.Find(id)->name));
        seen.clear();
        view.SetEnabled(id, true);  // Stop compiling is shut while nothing runs
        Fire(window, *layout.Find(id));
        EXPECT_EQ(seen, (Events{{id, event}}));
    }
    view.SetCommandSink(forms::CommandsTo(presenter));
}

TEST(CommandDispatch, EveryControlOfTheCommandTablesReachesItsPresenter) {
    testing::TempFolder config;
    testing::ScopedEnv configEnv("XDG_CONFIG_HOME", config.str());
    localisation::Translator translator;
    platform::SettingsStore settings;
    RecordingDesktop desktop;
    app::ProgramWindows windows(translator, settings, desktop);
    windows.form1.show();
    windows.form2.Presenter().SetDrives({{config.str(), {}}, {"/", {}}});
    windows.form2.show();
    windows.form3.show();
    windows.form4.show();
    // Typing in the project name is an event too, though no command answers it.
    ExpectEveryCommandArrives(windows.form1, windows.form1.View(), windows.form1.Presenter(),
                              forms::MainWindowLayout(),
                              {{forms::form1::ProjectName, forms::Event::Change}});
    ExpectEveryCommandArrives(windows.form2, windows.form2.View(), windows.form2.Presenter(),
                              forms::FolderChooserLayout());
    ExpectEveryCommandArrives(windows.form3, windows.form3.View(), windows.form3.Presenter(),
                              forms::LanguageChooserLayout());
    ExpectEveryCommandArrives(windows.form4, windows.form4.View(), windows.form4.Presenter(),
                              forms::PasswordDialogLayout());
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// Program, Installer layout: three entries of which one is checked, in any language; the log's
// warning in the language of the window.
TEST(MainWindowCommands, TheLayoutEntriesKeepTheirCheckInAnotherLanguage) {
    WindowHarness h;
    Project p;
    FillIn(*h.window, p);
    const char* entries[] = {"LayoutOrdinary1", "LayoutStepped1", "LayoutDataFile1"};
    for (const char* entry : {"LayoutDataFile1", "LayoutStepped1", "LayoutOrdinary1"}) {
        h.Find<QAction>(entry)->trigger();
        for (const char* other : entries)
            EXPECT_EQ(h.Find<QAction>(other)->isChecked(), std::string(other) == entry) << other;
    }

    h.Find<QAction>("LayoutDataFile1")->trigger();
    h.translator.SetLocaleFolder(localisation::ExecutableFolder() + "/locale");
    h.translator.SelectLanguage("de");
    h.window->Presenter().Retranslate();
    EXPECT_EQ(h.Find<QMenu>("InstallerLayout1")->title(), Q("Aufbau des Installationsskripts"));
    QStringList captions;
    for (QAction* action : h.Find<QMenu>("InstallerLayout1")->actions())
        captions.append(action->text());
    EXPECT_EQ(captions, QStringList({Q("Eine Datei"), Q("Eine Datei, in Schritten installiert"),
                                     Q("Programm und Datendatei")}));
    EXPECT_TRUE(h.Find<QAction>("LayoutDataFile1")->isChecked());
    h.Find<QAction>("LayoutOrdinary1")->trigger();
    WriteFile(p.dir / "media.bin", "");
    fs::resize_file(p.dir / "media.bin", 50 << 20);  // sparse: cheap to make
    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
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

// Runs `hook` where the next Compile first lets the window's events through.
void DuringTheRun(std::function<void()> hook) {
    // A timer of 0 ms fires when events are next processed, and a compile started from a click
    // holds up the event loop until it does so itself. Call this right before starting the
    // compile: event processing in between would run the hook too early. It fires once, so later
    // pauses of the same run do not repeat it.
    QTimer::singleShot(0, qApp, std::move(hook));
}

// A run lets the window's events through; meanwhile Compile is shut, the project name takes
// no typing and the buttons open nothing; once it has ended, both work again.
TEST(MainWindowCommands, ARunLetsEventsThroughWithItsControlsShut) {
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
        QTest::mouseClick(h.Find<QPushButton>("TntButton1"), Qt::LeftButton);
        QTest::mouseClick(h.Find<QPushButton>("TntButton2"), Qt::LeftButton);
        QTest::keyClicks(w.ProjectName(), QStringLiteral("x"));
        EXPECT_EQ(w.ProjectName()->text(), QStringLiteral("site"));
        EXPECT_EQ(h.folderChoices + h.firstFile.opened.size(), 0u);
    });
    QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
    ASSERT_TRUE(hookRan);
    EXPECT_FALSE(ReadFile(p.Installer()).empty());
    EXPECT_TRUE(h.Find<QPushButton>("TntButton3")->isEnabled());

    QTest::mouseClick(h.Find<QPushButton>("TntButton1"), Qt::LeftButton);
    QTest::mouseClick(h.Find<QPushButton>("TntButton2"), Qt::LeftButton);
    QTest::keyClicks(w.ProjectName(), QStringLiteral("x"));
    EXPECT_EQ(h.folderChoices + h.firstFile.opened.size(), 2u);
    EXPECT_EQ(w.ProjectName()->text(), QStringLiteral("sitex"));
}

// The close box during a run asks whether to stop it; No lets it finish, and the window
// closes once the installer is written.
TEST(MainWindowCommands, TheCloseBoxDuringACompileEndsOnceTheInstallerIsWritten) {
    WindowHarness h;
    TForm1& w = *h.window;
    w.show();
    Project p;
    FillIn(w, p);
    bool stillOpen = false;
    DuringTheRun([&] {
        w.close();
        stillOpen = w.isVisible() && w.IsCompileRunning();
    });
    QTest::mouseClick(h.Find<QPushButton>("TntButton3"), Qt::LeftButton);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(h.desktop.questions.size(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(ReadFile(p.Installer()).empty());
    EXPECT_FALSE(p.HasTemporaryFiles());
}

// Esc and the close box answered Yes stop a run: no temporary and no installer stay, the log
// ends on "Stopped.", and only the close box closes the window.
TEST(MainWindowCommands, EscStopCompilingAndYesToTheCloseBoxStopARun) {
    const struct {
        const char* how;
        std::function<void(WindowHarness&)> request;
        bool closes;
    } cases[] = {
        {"Esc", [](WindowHarness& h) { QTest::keyClick(h.window->ProjectName(), Qt::Key_Escape); },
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

// The counterpart to the test above: with no run to wait for, the window is gone by the time
// trigger() returns.
TEST(MainWindowCommands, ExitWithNoRunClosesTheWindowAtOnce) {
    WindowHarness h;
    h.window->show();
    h.Find<QAction>("Exit1")->trigger();
    EXPECT_FALSE(h.window->isVisible());
}

// A folder dragged onto the window or the project-folder field is taken as the folder chooser
// takes it; a file, or a drop during a Compile, is not accepted.
TEST(MainWindowCommands, AFolderDroppedOnTheWindowOrTheFieldIsTheProjectFolder) {
    WindowHarness h;
    TForm1& w = *h.window;
    Project p;
    FillIn(w, p);
    const auto drop = [&w](QWidget* target, const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    const std::string lib = p.dir / "lib";
    EXPECT_TRUE(drop(&w, lib));
    EXPECT_EQ(w.ProjectDir()->text().toStdString(), lib);
    EXPECT_EQ(w.IndexFile()->text(), QString());  // index.php lies outside lib
    EXPECT_FALSE(drop(w.ProjectDir(), p.dir / "index.php"));
    EXPECT_TRUE(drop(w.ProjectDir(), p.dir.str() + "/"));
    EXPECT_EQ(w.ProjectDir()->text().toStdString(), p.dir.str());

    FillIn(w, p);
    bool acceptedDuringRun = true;
    QTimer::singleShot(0, &w, [&] { acceptedDuringRun = drop(&w, lib); });
    h.Find<QAction>("Compile1")->trigger();
    EXPECT_FALSE(acceptedDuringRun);
    EXPECT_EQ(w.ProjectDir()->text().toStdString(), p.dir.str());
    EXPECT_TRUE(h.desktop.messages.isEmpty());
}

// File, Recent projects lists what was compiled; its entry fills the fields. File, Open
// project folder hands the folder to the desktop; a window not active at the end has the
// desktop tell it.
TEST(MainWindowCommands, RecentProjectsOpenProjectFolderAndTheNoticeOfAnInactiveWindow) {
    WindowHarness h;
    TForm1& w = *h.window;
    Project p;
    auto* recent = h.Find<QMenu>("RecentProjects1");
    EXPECT_FALSE(recent->menuAction()->isEnabled());
    FillIn(w, p);
    h.Find<QAction>("Compile1")->trigger();  // the window was never shown: not active
    ASSERT_EQ(h.desktop.notices.size(), 1);
    EXPECT_EQ(h.desktop.notices[0].first, QStringLiteral("Installer written"));
    EXPECT_EQ(h.desktop.notices[0].second.toStdString(), p.Installer());

    EXPECT_TRUE(recent->menuAction()->isEnabled());
    QStringList shown;
    for (QAction* entry : recent->actions()) {
        if (entry->isVisible())
            shown.append(entry->text());
    }
    EXPECT_EQ(shown, QStringList{QString::fromStdString(p.dir.str() + "  (site)")});
    h.Find<QAction>("New1")->trigger();
    h.Find<QAction>("Recent1")->trigger();
    EXPECT_EQ(w.ProjectDir()->text().toStdString(), p.dir.str());
    EXPECT_EQ(w.ProjectName()->text(), QStringLiteral("site"));
    EXPECT_EQ(w.IndexFile()->text().toStdString(), p.dir / "index.php");

    h.Find<QAction>("OpenProjectFolder1")->trigger();
    ASSERT_EQ(h.desktop.folders.size(), 1);
    EXPECT_EQ(h.desktop.folders[0].first.toStdString(), p.dir.str());
    EXPECT_EQ(h.desktop.folders[0].second.toStdString(), p.Installer());
}

}  // namespace
}  // namespace quillpack::ui::test
