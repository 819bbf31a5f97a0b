// The program's three real windows as the start-up makes them: the folder chooser and the
// first-file choice filling the main window's fields, and a change of language reaching all
// three windows at once and the next start.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "localisation/system_locale.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/folder_list.h"
#include "ui/window_support.h"

namespace quillpack::app {
namespace {

using quillpack::test::ScriptedDialogs;
using quillpack::test::TempDir;
using ui::test::ExpectControlsHoldTheirFaceApart;
using ui::test::Find;
using ui::test::RecordingDesktop;
using ui::test::ScopedApplicationFont;
using ui::test::WhenShown;

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The program as a user starts it: settings and catalogs of its own, the shipped catalogs and
// lang.lst beside the executable.
class Program {
  public:
    // The locale folder is set before the windows are made, because they take their texts from the
    // translator while they are created. The windows therefore sit behind a pointer and are built
    // in the body rather than in the initialiser list.
    explicit Program(const TempDir& config) : configEnv_("XDG_CONFIG_HOME", config.str()) {
        translator.SetLocaleFolder(localisation::ExecutableFolder() + "/locale");
        windows = std::make_unique<ProgramWindows>(translator, settings, desktop);
        windows->form1.show();
    }

    // Program, Choose language..., the entry `code`, Translate.
    void ChooseLanguage(const char* code) {
        ui::TForm3& form3 = windows->form3;
        bool ran = false;
        // The steps inside the dialog are armed before the menu action is triggered, because
        // trigger() returns only after the modal dialog has closed. The list row is found by the
        // language code, and clicking the button ends the dialog, which the last check confirms.
        WhenShown(
            form3,
            [&form3, code] {
                auto* list = form3.findChild<QListWidget*>(QStringLiteral("TntListBox1"));
                const int row = quillpack::test::RowOf(*list, QString::fromUtf8(code));
                ASSERT_GE(row, 0) << code;
                quillpack::test::ClickRow(*list, row);
                QTest::mouseClick(form3.findChild<QPushButton*>(QStringLiteral("TntButton1")),
                                  Qt::LeftButton);
            },
            ran);
        Find<QAction>(windows->form1, "Settings1")->trigger();
        EXPECT_TRUE(ran) << "the language chooser did not come up";
        EXPECT_FALSE(form3.isVisible());
    }

    // The order of these members matters. The environment variable is set before the settings
    // store is built, and the windows come last, so they are destroyed first, while the
    // translator, the settings and the desktop they refer to still exist.
    testing::ScopedEnv configEnv_;
    localisation::Translator translator;
    platform::SettingsStore settings;
    RecordingDesktop desktop;
    std::unique_ptr<ProgramWindows> windows;
};

// The folder "...", a double-click on the row `shown`, Choose.
void ChooseFolder(Program& program, const QString& shown) {
    // The double-click enters the folder and the button then takes the folder entered, so the row
    // has to be in the list of the folder where the chooser opens.
    ui::TForm2& form2 = program.windows->form2;
    bool ran = false;
    WhenShown(
        form2,
        [&form2, shown] {
            auto* list = form2.findChild<ui::FolderList*>(QStringLiteral("DirectoryListBox1"));
            const int row = quillpack::test::RowOf(*list, shown);
            ASSERT_GE(row, 0) << shown.toStdString();
            quillpack::test::DoubleClickRow(*list, row);
            QTest::mouseClick(form2.findChild<QPushButton*>(QStringLiteral("TntButton2")),
                              Qt::LeftButton);
        },
        ran);
    QTest::mouseClick(Find<QPushButton>(program.windows->form1, "TntButton1"), Qt::LeftButton);
    EXPECT_TRUE(ran) << "the folder chooser did not come up";
}

TEST(ProgramWindows, TheFolderButtonOpensTheChooserWhoseChooseFillsTheProjectFolder) {
    TempDir config, tree;
    quillpack::test::WriteFile(tree / "site/index.php", "<?php echo 1;\n");
    quillpack::test::WriteFile(tree / "site/admin/start.php", "<?php echo 2;\n");
    quillpack::test::CurrentFolderGuard cwd;
    // The chooser starts in the process's current folder, which puts a row named site in its list.
    std::filesystem::current_path(tree.str());
    Program program(config);
    ui::TForm1& form1 = program.windows->form1;
    ui::TForm2& form2 = program.windows->form2;
    EXPECT_FALSE(form2.isVisible());

    ChooseFolder(program, QStringLiteral("site"));
    EXPECT_FALSE(form2.isVisible());
    EXPECT_EQ(form1.ProjectDir()->text(), Q(tree / "site"));
    // The folder holds an index.php, yet choosing the folder does not pick a first file for the
    // user.
    EXPECT_TRUE(form1.IndexFile()->text().isEmpty());

    // The same dialog comes up again where it was left; Cancel changes nothing.
    bool ran = false;
    QString shown;
    WhenShown(
        form2,
        [&form2, &shown] {
            shown = QString::fromStdString(
                form2.findChild<ui::FolderList*>(QStringLiteral("DirectoryListBox1"))
                    ->CurrentFolder());
            QTest::mouseClick(form2.findChild<QPushButton*>(QStringLiteral("TntButton1")),
                              Qt::LeftButton);
        },
        ran);
    QTest::mouseClick(Find<QPushButton>(form1, "TntButton1"), Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_EQ(shown, Q(tree / "site"));
    EXPECT_EQ(form1.ProjectDir()->text(), Q(tree / "site"));
    // Opening the chooser a second time must reuse the dialog made at the start; a new one for
    // each click would lose the folder it was left in and pile up under the main window.
    EXPECT_EQ(program.windows->form1.findChildren<ui::TForm2*>().size(), 1);
}

// A folder name that is no valid text keeps its bytes from the folder list through the field
// and the first-file choice to the compile run.
TEST(ProgramWindows, AFolderNameThatIsNoTextKeepsItsBytesToTheInstaller) {
    TempDir config, tree;
    // The byte e9 announces a three-byte UTF-8 sequence that the letter b cannot continue, so the
    // name does not decode. The literal is split because an escape in one piece would read e9b as
    // its number.
    const std::string site = tree /
                             "w\xe9"
                             "b";
    quillpack::test::WriteFile(site + "/index.php", "<?php echo 1;\n");
    quillpack::test::CurrentFolderGuard cwd;
    std::filesystem::current_path(tree.str());
    Program program(config);
    ui::TForm1& form1 = program.windows->form1;
    // The list shows U+FFFD in place of the byte, and that is the text the row is found by.
    ChooseFolder(program, QStringLiteral("w\uFFFDb"));
    EXPECT_EQ(form1.ProjectDir()->text(), QString::fromStdString(tree / "w\uFFFDb"));

    // The dialog shows the name as Qt decodes it.
    ScriptedDialogs::Log log;
    form1.SetFileDialogs(std::make_unique<ScriptedDialogs>(log));
    // The answer carries the replacement character as well, so the real byte cannot be recovered
    // from the text of either field. The program has to have kept it since the folder was chosen.
    log.answers.push_back(
        ui::OpenDialogChoice{QFile::decodeName(QByteArray::fromStdString(site + "/index.php")), 0});
    QTest::mouseClick(Find<QPushButton>(form1, "TntButton2"), Qt::LeftButton);
    EXPECT_TRUE(program.desktop.warnings.isEmpty());
    QTest::keyClicks(form1.ProjectName(), QStringLiteral("site"));
    QTest::mouseClick(Find<QPushButton>(form1, "TntButton3"), Qt::LeftButton);
    EXPECT_TRUE(program.desktop.messages.isEmpty());
    EXPECT_TRUE(program.desktop.errors.isEmpty());
    // The path is built from the original bytes, so an installer written to a folder with the
    // replacement character in its name would not pass.
    EXPECT_TRUE(std::filesystem::is_regular_file(site + "/site_qLp.php"));
}

TEST(ProgramWindows, TheFirstFileChoiceFillsTheFirstFileOrWarnsInTheActiveLanguage) {
    TempDir config;
    // The settings file must exist before Program is built, as the stored language is applied
    // during the start.
    quillpack::test::WriteFile(config / "Tallowmere/Quillpack.conf", "[General]\nLanguage=de\n");
    Program program(config);
    ui::TForm1& form1 = program.windows->form1;
    ScriptedDialogs::Log log;
    form1.SetFileDialogs(std::make_unique<ScriptedDialogs>(log));
    form1.ProjectDir()->setText(QStringLiteral("/srv/web"));

    log.answers.push_back(ui::OpenDialogChoice{QStringLiteral("/srv/web/admin/start.php"), 0});
    QTest::mouseClick(Find<QPushButton>(form1, "TntButton2"), Qt::LeftButton);
    EXPECT_EQ(form1.IndexFile()->text(), QStringLiteral("/srv/web/admin/start.php"));

    // This path begins with the same characters as the project folder /srv/web, but website is
    // another folder. A check by plain text prefix would accept it; the name has to end after web.
    log.answers.push_back(ui::OpenDialogChoice{QStringLiteral("/srv/website/index.php"), 0});
    QTest::mouseClick(Find<QPushButton>(form1, "TntButton2"), Qt::LeftButton);
    EXPECT_EQ(form1.IndexFile()->text(), QStringLiteral("/srv/web/admin/start.php"));
    ASSERT_EQ(program.desktop.warnings.size(), 1);
    EXPECT_EQ(program.desktop.warnings[0].first, QStringLiteral("Warnung!"));
    // The dialog opened with the window's translated title.
    ASSERT_EQ(log.opened.size(), 2u);
    EXPECT_EQ(log.opened[0].title, QStringLiteral("Startdatei des Skripts öffnen.."));
}

// A click as the window system delivers it: to the window at the widget's place, so that an
// open popup takes it first, as it does on a desktop.
void ClickAsTheUserDoes(QWidget& widget) {
    QWidget* window = widget.window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget.mapTo(window, widget.rect().center()));
}

TEST(ProgramWindows, OneClickCompilesRightAfterAFirstFileNameTypedAndConfirmedWithEnter) {
    TempDir config, project;
    quillpack::test::WriteFile(project / "index.php", "<?php echo 'hello';\n");
    Program program(config);
    ui::TForm1& form1 = program.windows->form1;
    form1.ProjectDir()->setText(Q(project.str()));
    QTest::keyClicks(form1.ProjectName(), QStringLiteral("site"));

    // The name typed into the file dialog until its completion list is up, then Enter.
    bool typed = false, listShown = false;
    auto* poll = new QTimer(&form1);
    // The click that opens the file dialog does not return until the dialog closes, so the typing
    // runs from a timer served by the dialog's own event loop. Rounds before the dialog is up do
    // nothing.
    QObject::connect(poll, &QTimer::timeout, &form1, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || typed)
            return;
        // Set before the waits below, which run the event loop and could otherwise let the timer
        // enter this code again.
        typed = true;
        poll->stop();
        // A failed assertion in this lambda leaves the lambda alone, with the dialog still open.
        // The delayed reject() closes it then, so the test does not hang; with the dialog as
        // context, the call is dropped once the dialog is gone.
        QTimer::singleShot(quillpack::test::kPatienceMs, dialog, [dialog] { dialog->reject(); });
        dialog->setDirectory(Q(project.str()));
        // As on a desktop, the dialog is the active window, its name field focused.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        for (const char c : std::string_view("index.php"))
            QTest::keyClick(dialog->windowHandle(), c);
        // Return has to be pressed with the completion list open, since that open popup is the
        // state the test is about.
        listShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                                    quillpack::test::kPatienceMs);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
    poll->start(10);
    QTest::mouseClick(Find<QPushButton>(form1, "TntButton2"), Qt::LeftButton);
    poll->deleteLater();
    ASSERT_TRUE(typed) << "the file dialog did not come up";
    ASSERT_TRUE(listShown) << "the completion list did not come up";
    EXPECT_EQ(form1.IndexFile()->text(), Q(project / "index.php"));

    // One click has to be enough. Were a popup left behind by the file dialog, it would take this
    // click and no installer would be written.
    ClickAsTheUserDoes(*Find<QPushButton>(form1, "TntButton3"));
    EXPECT_TRUE(std::filesystem::exists(project / "site_qLp.php"));
    EXPECT_FALSE(Find<QPlainTextEdit>(form1, "TntMemo1")->toPlainText().isEmpty());
}

// What a user sees of a language in the three windows.
struct Faces {
    const char* code;
    const char* caption;
    const char* projectLabel;
    const char* help;
    const char* folderCaption;
    const char* languageCaption;
    const char* browseFolder;  // what screen readers call the two "..." buttons
    const char* browseFirstFile;
};

// A widget without an interface gives a marker that matches no expected name, so the comparison
// fails instead of crashing.
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Texts are compared along with the layout they bring about, because a longer caption must still
// fit after a change of language. The expected texts come from f, except where a control is named
// by a label; that label's text is read from the window.
void ExpectLanguage(ProgramWindows& w, const Faces& f) {
    SCOPED_TRACE(f.code);
    EXPECT_EQ(w.form1.windowTitle(), QString::fromUtf8(f.caption));
    EXPECT_EQ(Find<QLabel>(w.form1, "TntLabel1")->text(), QString::fromUtf8(f.projectLabel));
    EXPECT_EQ(w.form2.windowTitle(), QString::fromUtf8(f.folderCaption));
    EXPECT_EQ(w.form3.windowTitle(), QString::fromUtf8(f.languageCaption));
    // The Help entry keeps its translated caption, whole, at the right edge of the menu bar,
    // as one of the bar's own entries and never behind its extension button.
    QMenu* help = Find<QMenu>(w.form1, "Help1");
    EXPECT_EQ(help->title(), QString::fromUtf8(f.help));
    QMenuBar* bar = w.form1.menuBar();
    // The action itself is compared, so an entry that merely has the same text does not pass.
    EXPECT_EQ(bar->actions().last(), help->menuAction());
    const QRect helpPlace = bar->actionGeometry(help->menuAction());
    EXPECT_GE(helpPlace.right(), bar->width() - 12);
    EXPECT_LE(helpPlace.right(), bar->width());
    EXPECT_GE(helpPlace.width(), bar->fontMetrics().horizontalAdvance(help->title()));
    // The name is the one Qt gives the button that takes entries for which the bar has no room.
    for (QWidget* extension : bar->findChildren<QWidget*>(QStringLiteral("qt_menubar_ext_button")))
        EXPECT_FALSE(extension->isVisible());
    EXPECT_EQ(bar->cornerWidget(Qt::TopRightCorner), nullptr);
    // Screen readers hear the buttons and lists by what they are for.
    EXPECT_EQ(AccessibleName(Find<QWidget>(w.form1, "TntButton1")),
              QString::fromUtf8(f.browseFolder));
    EXPECT_EQ(AccessibleName(Find<QWidget>(w.form1, "TntButton2")),
              QString::fromUtf8(f.browseFirstFile));
    const QString folderLabel = Find<QLabel>(w.form2, "TntLabel1")->text();
    EXPECT_EQ(AccessibleName(Find<QWidget>(w.form2, "DriveComboBox1")), folderLabel);
    EXPECT_EQ(AccessibleName(Find<QWidget>(w.form2, "DirectoryListBox1")), folderLabel);
    EXPECT_EQ(AccessibleName(Find<QWidget>(w.form3, "TntListBox1")),
              Find<QLabel>(w.form3, "TntLabel1")->text());
    // Every caption shows whole inside the window, the link's beside the link.
    for (QLabel* label : w.form1.centralWidget()->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        // A right-aligned caption grows to the left, so a long translation could push its start
        // out of the window.
        EXPECT_GE(label->x(), 0) << label->text().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    EXPECT_LT(Find<QLabel>(w.form1, "TntLabel5")->geometry().right(),
              Find<QWidget>(w.form1, "acURLLabel1")->x());
}

// The main window's title is the same in the three languages, so the other texts are what prove a
// change of language.
constexpr Faces kGerman{"de",
                        "Quillpack 1.0",
                        "Projektordner:",
                        "Hilfe",
                        "Ordner wählen",
                        "Einstellungen...",
                        "Projektordner auswählen",
                        "Startdatei auswählen"};
// The character before the colon is a no-break space, written as an escape because it would look
// like an ordinary space in the source.
constexpr Faces kFrench{"fr",
                        "Quillpack 1.0",
                        "Dossier du projet\u00a0:",
                        "Aide",
                        "Choisir un dossier",
                        "Paramètres...",
                        "Choisir le dossier du projet",
                        "Choisir le fichier de départ"};
constexpr Faces kEnglish{"en_US",
                         "Quillpack 1.0",
                         "Project directory:",
                         "Help",
                         "Choose directory",
                         "Settings...",
                         "Browse for the project directory",
                         "Browse for the first file"};

TEST(ProgramWindows, AChangeOfLanguageReachesAllThreeWindowsAndTheNextStart) {
    TempDir config, project;
    quillpack::test::WriteFile(config / "Tallowmere/Quillpack.conf", "[General]\nLanguage=de\n");
    quillpack::test::WriteFile(project / "index.php", "<?php echo 'hello';\n");
    // Held by pointer so that the first run can be ended before the second one reads the settings
    // file.
    auto program = std::make_unique<Program>(config);
    ProgramWindows& w = *program->windows;
    ExpectLanguage(w, kGerman);

    // A Compile leaves the whole script in the buffer and its lines in the log.
    w.form1.ProjectDir()->setText(Q(project.str()));
    QTest::keyClicks(w.form1.ProjectName(), QStringLiteral("site"));
    w.form1.IndexFile()->setText(Q(project / "index.php"));
    QTest::mouseClick(Find<QPushButton>(w.form1, "TntButton3"), Qt::LeftButton);
    auto* log = Find<QPlainTextEdit>(w.form1, "TntMemo1");
    // The log is kept as it reads in German. It records a finished run, so later changes of
    // language must leave it alone.
    const QString logText = log->toPlainText();
    ASSERT_TRUE(logText.contains(QStringLiteral("Fertig!"))) << logText.toStdString();
    // The buffer has to hold more than its header here, or the check after a change of language,
    // that it is back to the header, would prove nothing.
    ASSERT_GT(w.form1.ScriptBuffer().Size(), w.form1.ScriptHeader().size());

    for (const Faces* faces : {&kFrench, &kEnglish}) {
        program->ChooseLanguage(faces->code);
        ExpectLanguage(w, *faces);
        EXPECT_EQ(w.form1.ProjectDir()->text(), Q(project.str()));
        EXPECT_EQ(w.form1.ProjectName()->text(), QStringLiteral("site"));
        EXPECT_EQ(w.form1.IndexFile()->text(), Q(project / "index.php"));
        EXPECT_EQ(log->toPlainText(), logText);
        EXPECT_EQ(w.form1.ScriptBuffer().Text(), w.form1.ScriptHeader());
        EXPECT_NE(w.form1.ScriptHeader().find("<?php\r\n"), std::string::npos);
    }
    EXPECT_TRUE(program->desktop.errors.isEmpty());

    // The next start speaks the language chosen last, French here.
    program->ChooseLanguage("fr");
    program.reset();
    Program again(config);
    ExpectLanguage(*again.windows, kFrench);
    // Beside the language, the project compiled, kept for the next start.
    EXPECT_EQ(quillpack::test::ReadFile(config / "Tallowmere/Quillpack.conf")
                  .rfind("[General]\nLanguage=fr\nProjectFolder=" + project.str() + "\n", 0),
              0u);
}

TEST(ProgramWindows, HelpKeepsItsPlaceAtTheRightEdgeThroughAnySequenceOfLanguages) {
    const struct {
        const char* start;
        // The sequences start in each of the three languages and move between longer and shorter
        // captions. One chooses German twice in a row, so choosing the active language again must
        // leave Help in place as well.
        std::vector<const Faces*> changes;
    } sequences[] = {
        {"de", {&kEnglish, &kFrench, &kGerman}},
        {"fr", {&kEnglish}},
        {"en_US", {&kGerman, &kGerman, &kFrench, &kEnglish, &kFrench}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.start);
        // A new settings folder for each sequence keeps the language stored by the last one from
        // reaching the next start.
        TempDir config;
        quillpack::test::WriteFile(config / "Tallowmere/Quillpack.conf",
                                   std::string("[General]\nLanguage=") + sequence.start + "\n");
        Program program(config);
        for (const Faces* faces : sequence.changes) {
            program.ChooseLanguage(faces->code);
            ExpectLanguage(*program.windows, *faces);
        }
    }
}

// How many interfaces below `face` have the role and name.
int CountAccessible(QAccessibleInterface* face, QAccessible::Role role, const QString& name,
                    int depth = 0) {
    // A null interface counts as nothing, which lets the recursion pass on whatever child()
    // returns. The depth limit bounds the walk if the tree runs very deep; the root is at depth 0,
    // so thirteen levels are looked at.
    if (face == nullptr || depth > 12)
        return 0;
    int found = face->role() == role && face->text(QAccessible::Name) == name ? 1 : 0;
    for (int i = 0; i < face->childCount(); ++i)
        found += CountAccessible(face->child(i), role, name, depth + 1);
    return found;
}

TEST(ProgramWindows, TheDialogsControlsAreFoundByRoleAndNameInEveryLanguage) {
    const struct {
        const char* language;
        const char* folderLabel;
        const char* cancel;
        const char* choose;
        const char* languageLabel;
        const char* translate;
    } cases[] = {
        {"en_US", "Choose project directory:", "Cancel", "Choose",
         "Choose interface language:", "Translate"},
        {"de", "Projektordner wählen:", "Abbrechen", "Wählen",
         "Sprache der Oberfläche:", "Übersetzen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TempDir config;
        quillpack::test::WriteFile(config / "Tallowmere/Quillpack.conf",
                                   std::string("[General]\nLanguage=") + c.language + "\n");
        Program program(config);
        ui::TForm2& form2 = program.windows->form2;
        ui::TForm3& form3 = program.windows->form3;
        const struct {
            QWidget* window;
            QAccessible::Role role;
            const char* name;
        } controls[] = {
            {&form2, QAccessible::ComboBox, c.folderLabel},
            {&form2, QAccessible::List, c.folderLabel},
            {&form2, QAccessible::PushButton, c.cancel},
            {&form2, QAccessible::PushButton, c.choose},
            {&form3, QAccessible::List, c.languageLabel},
            {&form3, QAccessible::PushButton, c.translate},
        };
        // Asking for exactly one also catches two controls that share a role and a name. The combo
        // box and the list of the folder window do share a name, and the role tells them apart.
        for (const auto& control : controls) {
            EXPECT_EQ(CountAccessible(QAccessible::queryAccessibleInterface(control.window),
                                      control.role, QString::fromUtf8(control.name)),
                      1)
                << control.name;
        }
    }
}

TEST(ProgramWindows, NeitherDialogComesUpWhileACompileRuns) {
    TempDir config, project;
    quillpack::test::WriteFile(project / "index.php", "<?php echo 'hello';\n");
    Program program(config);
    ProgramWindows& w = *program.windows;
    w.form1.ProjectDir()->setText(Q(project.str()));
    QTest::keyClicks(w.form1.ProjectName(), QStringLiteral("site"));
    w.form1.IndexFile()->setText(Q(project / "index.php"));
    // A dialog that comes up all the same is noted and closed, so it does not hold the run.
    bool folderShown = false, languageShown = false;
    WhenShown(
        w.form2, [&w] { w.form2.reject(); }, folderShown);
    WhenShown(
        w.form3, [&w] { w.form3.reject(); }, languageShown);
    bool checked = false;
    // The timer with delay 0 waits for an event loop, and the first one to serve it is the one
    // inside the Compile started below. The click blocks until that run ends, so this is the way
    // to act in the middle of it.
    QTimer::singleShot(0, qApp, [&] {
        ASSERT_TRUE(w.form1.IsCompileRunning());
        QTest::mouseClick(Find<QPushButton>(w.form1, "TntButton1"), Qt::LeftButton);
        Find<QAction>(w.form1, "Settings1")->trigger();
        checked = true;
    });
    QTest::mouseClick(Find<QPushButton>(w.form1, "TntButton3"), Qt::LeftButton);
    // Shows that the timer fired during the run; without it the two checks that no dialog came up
    // could pass with nothing tried.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(folderShown);
    EXPECT_FALSE(languageShown);
    EXPECT_FALSE(w.form1.IsCompileRunning());
}

TEST(ProgramWindows, WithALargerDesktopFontTheDialogsGrowAndNothingOverlaps) {
    // The font has to be in force before the windows are built, so that they are created with it.
    const ScopedApplicationFont desktopFont(13);
    TempDir config;
    Program program(config);
    ProgramWindows& windows = *program.windows;
    const struct {
        QWidget* dialog;
        // The size at the ordinary font, which both sides have to exceed.
        QSize drawn;
        qsizetype controls;
    } dialogs[] = {
        {&windows.form2, {212, 265}, 5},
        {&windows.form3, {156, 193}, 3},
        {&windows.form4, {257, 133}, 7},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog->objectName().toStdString());
        // Shown first, so that the layout is settled before it is measured, and hidden again
        // before the next dialog's turn.
        d.dialog->show();
        EXPECT_GT(d.dialog->height(), d.drawn.height());
        EXPECT_GT(d.dialog->width(), d.drawn.width());
        ExpectControlsHoldTheirFaceApart(*d.dialog, d.controls);
        d.dialog->hide();
    }
}

}  // namespace
}  // namespace quillpack::app
