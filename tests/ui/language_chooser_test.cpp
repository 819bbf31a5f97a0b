// The language chooser among the program's three windows, as start-up links them: what each
// showing lists, what Translate applies, retranslates and stores, and its three failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/startup.h"
#include "localisation/interface_texts.h"
#include "localisation/language_step.h"
#include "localisation/qt/catalog_translator.h"
#include "localisation/system_locale.h"
#include "platform/settings_store.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/desktop.h"

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << ::testing::PrintToString(text.toStdString());
}
QT_END_NAMESPACE

namespace quillpack::ui {
namespace {

namespace fs = std::filesystem;
namespace texts = localisation::texts;
using testing::ScopedEnv;

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

std::optional<std::string> StoredLanguage() {
    // A new store is opened for each call. The result tells "nothing stored" (no value) from
    // "empty text stored", a difference that the tests below depend on.
    platform::SettingsStore store;
    return platform::ReadStoredText(store, platform::kLanguageValueName).value;
}

class LanguageChooserTest : public ::testing::Test {
  protected:
    // Both environment guards are declared after the temporary folders, so config exists by the
    // time its path is used here. The French locale makes the system's language differ from both
    // English and German, so a test can tell which source a language came from.
    LanguageChooserTest()
        : config_("XDG_CONFIG_HOME", config.str()), locale_("LC_ALL", "fr_FR.UTF-8") {
        translator.SetLocaleFolder(localisation::ExecutableFolder() + "/locale");
    }

    // Start-up as the tool does it: the three windows in their order, the main window's
    // creation making the stored language active, linked as the program links them.
    void Start() {
        // The old windows go first, because they were given the settings object that the next
        // assignment destroys. On the first call there is nothing to reset.
        windows.reset();
        // Made once the fixture has moved the settings folder.
        settings = std::make_unique<platform::SettingsStore>();
        windows = std::make_unique<app::ProgramWindows>(translator, *settings, desktop);
        // A plain pointer into the windows just made; each Start replaces it, and a copy kept from
        // before would dangle.
        form3 = &windows->form3;
        // This must come before the first showing, which is when the list file is read.
        form3->Presenter().SetListPath(listPath);
    }
    TForm1& Main() { return windows->form1; }
    TForm2& Folder() { return windows->form2; }
    template <typename T>
    static T* Find(QWidget& window, const char* name) {
        return window.findChild<T*>(QString::fromUtf8(name));
    }
    // A Compile of a one-page project, so that the script buffer holds an installer.
    void Compile() {
        const std::string site = files / "site";
        test::WriteFile(site + "/index.php", "<?php echo 1;");
        Main().ProjectDir()->setText(QString::fromStdString(site));
        Main().ProjectName()->setText(Q("site"));
        Main().IndexFile()->setText(QString::fromStdString(site + "/index.php"));
        QTest::mouseClick(Find<QPushButton>(Main(), "TntButton3"), Qt::LeftButton);
        // The buffer must have grown past the bare header. Later tests tell a kept script from a
        // reset one by this difference.
        ASSERT_GT(Main().ScriptBuffer().Size(), Main().ScriptHeader().size());
    }
    void WriteList(const std::string& bytes) { test::WriteFile(listPath, bytes); }
    // Called before Start, this decides the language the windows open in. StoreText gives a false
    // value on success.
    void Store(const std::string& code) {
        platform::SettingsStore store;
        ASSERT_FALSE(platform::StoreText(store, platform::kLanguageValueName, code));
    }
    void Show() {
        form3->show();
        // A failure here ends Show alone, not the test that called it.
        ASSERT_TRUE(form3->isVisible());
    }
    // Rows count from zero and the row must exist, since item() gives null past the end.
    void Choose(int row) { form3->TntListBox1->item(row)->setSelected(true); }
    void ClickTranslate() { QTest::mouseClick(form3->TntButton1, Qt::LeftButton); }
    QStringList Entries() const {
        QStringList entries;
        // Blank rows are kept, so positions match the rows given to Choose.
        for (int row = 0; row < form3->TntListBox1->count(); ++row)
            entries << form3->TntListBox1->item(row)->text();
        return entries;
    }
    // Every text of the three windows that a language changes.
    QStringList VisibleTexts() {
        QLabel* label = Find<QLabel>(Main(), "TntLabel1");
        // The order here is the order of kGerman, kFrench and kEnglish, which are compared
        // position by position; a text added here needs a place in all three.
        return {Main().windowTitle(),
                label->text(),
                label->toolTip(),
                Find<QPushButton>(Main(), "TntButton3")->text(),
                Folder().windowTitle(),
                Find<QLabel>(Folder(), "TntLabel1")->text(),
                Find<QPushButton>(Folder(), "TntButton1")->text(),
                form3->windowTitle(),
                form3->TntLabel1->text(),
                form3->TntButton1->text()};
    }

    // Declaration order carries dependencies: listPath is built from files, desktop refers to
    // errors, and the windows come after the translator, desktop and settings they are given, so
    // they are destroyed before them.
    test::TempDir config;
    test::TempDir files;
    std::string listPath = files / "lang.lst";
    localisation::Translator translator;
    std::vector<QString> errors;
    // The error box records; the chooser shows no other box.
    class ErrorBoxes final : public Desktop {
      public:
        explicit ErrorBoxes(std::vector<QString>& errors) : errors_(errors) {}
        // A box that no test expects is recorded as a failure and returns at once, so it cannot
        // block the run.
        void ShowMessage(QWidget*, const QString&) override { ADD_FAILURE() << "a message"; }
        void ShowError(QWidget*, const QString& text) override { errors_.push_back(text); }
        void ShowWarning(QWidget*, const QString&, const QString&) override {
            ADD_FAILURE() << "a warning";
        }
        bool AskYesNo(QWidget*, const QString&) override {
            ADD_FAILURE() << "a question";
            return false;
        }
        void OpenAddress(const QUrl&) override { ADD_FAILURE() << "an address"; }

      private:
        std::vector<QString>& errors_;
    } desktop{errors};
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<app::ProgramWindows> windows;
    // Owned by windows, and null until Start has run.
    TForm3* form3 = nullptr;

  private:
    ScopedEnv config_;
    ScopedEnv locale_;
};

// The window title at the front is the same in all three lists, so it shows that a switch leaves
// it alone.
const QStringList kGerman = {Q("Quillpack 1.0"),
                             Q("Projektordner:"),
                             Q("Geben Sie an, wo das Programm Ihre Skriptdateien findet."),
                             Q("Kompilieren >"),
                             Q("Ordner wählen"),
                             Q("Projektordner wählen:"),
                             Q("Abbrechen"),
                             Q("Einstellungen..."),
                             Q("Sprache der Oberfläche:"),
                             Q("Übersetzen")};
const QStringList kFrench = {Q("Quillpack 1.0"),
                             Q("Dossier du projet\u00a0:"),
                             Q("Indiquez où le programme trouve les fichiers de votre script."),
                             Q("Compiler >"),
                             Q("Choisir un dossier"),
                             Q("Choisissez le dossier du projet\u00a0:"),
                             Q("Annuler"),
                             Q("Paramètres..."),
                             Q("Langue de l'interface\u00a0:"),
                             Q("Traduire")};
// English is expected to be the source texts themselves, hence the constants where the other two
// lists have literals.
const QStringList kEnglish = {
    Q("Quillpack 1.0"),       Q(texts::kProjectDirectory),       Q(texts::kProjectDirectoryHint),
    Q(texts::kCompileButton), Q(texts::kFolderChooserCaption),   Q(texts::kFolderChooserLabel),
    Q(texts::kCancel),        Q(texts::kLanguageChooserCaption), Q(texts::kLanguageChooserLabel),
    Q(texts::kTranslate)};

TEST_F(LanguageChooserTest, IsTheDialogOfFixedSizeWithItsThreeControls) {
    WriteList("en_US\nde\n");
    Start();
    Show();
    EXPECT_EQ(form3->windowTitle(), Q(texts::kLanguageChooserCaption));
    // As drawn, or wider where the window manager needs room for the caption (the desktop's
    // font in bold) beside the close box.
    EXPECT_EQ(form3->height(), 193);
    QFont title = QApplication::font();
    title.setBold(true);
    // The designed 156 is the lower bound. A bold caption of 100 pixels needs 132, so 156 stands;
    // one of 150 raises the bound to 182.
    EXPECT_GE(form3->width(),
              std::max(156, QFontMetrics(title).horizontalAdvance(form3->windowTitle()) + 32));
    // Equal limits are what make the size fixed, whatever width was arrived at.
    EXPECT_EQ(form3->minimumSize(), form3->maximumSize());
    const Qt::WindowFlags flags = form3->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // At its place, at least as wide as designed and as its text.
    const QLabel* label = form3->findChild<QLabel*>(Q("TntLabel1"));
    EXPECT_EQ(label->pos(), QPoint(8, 8));
    EXPECT_EQ(label->height(), 13);
    EXPECT_GE(label->width(), std::max(133, label->sizeHint().width()));
    QListWidget* list = form3->findChild<QListWidget*>(Q("TntListBox1"));
    EXPECT_EQ(list->geometry(), QRect(8, 24, 137, 129));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 13);
    QPushButton* button = form3->findChild<QPushButton*>(Q("TntButton1"));
    EXPECT_EQ(button->geometry(), QRect(40, 160, 75, 25));
    // A default button would take Enter from the list, which the test on applying nothing rules
    // out.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
}

TEST_F(LanguageChooserTest, EachShowingListsTheFileAsItIsNowWithNothingSelected) {
    Store("de");
    // The rows test that line ends are removed but nothing else is: the spaces around " de " stay,
    // the blank line becomes an empty entry, and the final line end adds none.
    WriteList("en_US\r\nTranslate\r\n de \r\n\r\nde\r\n");
    Start();
    Show();
    // Never translated, even where the catalog has the text.
    EXPECT_EQ(Entries(), QStringList({Q("en_US"), Q("Translate"), Q(" de "), Q(""), Q("de")}));
    EXPECT_TRUE(form3->TntListBox1->selectedItems().isEmpty());
    // A selection is left behind on purpose, to show that the next showing clears it.
    Choose(2);
    form3->hide();
    // The byte order mark must be dropped, the Unicode line separator must end a line, and the
    // last line counts without a line end. The literal is split because a hex escape takes in
    // every hex digit after it: the "f" of "fr" and the "caf" would become part of the escapes
    // before them.
    WriteList(
        "\xEF\xBB\xBF"
        "fr\xE2\x80\xA8"
        "caf\xC3\xA9");
    Show();
    EXPECT_EQ(Entries(), QStringList({Q("fr"), Q("café")}));
    EXPECT_TRUE(form3->TntListBox1->selectedItems().isEmpty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(LanguageChooserTest, TranslateWithNothingSelectedAppliesAndStoresTheFirstEntry) {
    WriteList("de\nfr\n");
    Start();
    Show();
    // Nothing is stored and the system is French, so German can come from nowhere but row 0 of the
    // list.
    ClickTranslate();
    EXPECT_EQ(translator.ActiveLanguage(), "de");
    EXPECT_EQ(StoredLanguage(), "de");
    EXPECT_EQ(VisibleTexts(), kGerman);
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(form3->result(), QDialog::Accepted);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LanguageChooserTest, TheSelectedEntryIsApplied) {
    WriteList("en_US\nde\nfr\n");
    Start();
    Show();
    // Row 2 is "fr"; falling back to the first entry would give English.
    Choose(2);
    ClickTranslate();
    EXPECT_EQ(StoredLanguage(), "fr");
    EXPECT_EQ(VisibleTexts(), kFrench);
}

TEST_F(LanguageChooserTest, TheEmptyEntrySelectsTheSystemsLanguageAndIsStoredEmpty) {
    WriteList("en_US\n\nde\n");
    Start();
    Show();
    Choose(1);
    ClickTranslate();
    // The active code is the system's full "fr_FR", while the stored text stays empty. Storing the
    // resolved code would tie later starts to French even after the system's language changed.
    EXPECT_EQ(translator.ActiveLanguage(), "fr_FR");  // LC_ALL of the fixture
    EXPECT_EQ(StoredLanguage(), "");
    EXPECT_EQ(VisibleTexts(), kFrench);
    // The next start reads the empty text and selects the system's language again.
    localisation::Translator next;
    platform::SettingsStore store;
    // A second translator plays the next start, so the language it ends up with comes from the
    // store and not from the click above.
    const localisation::LanguageStepResult step = localisation::RunLanguageStep(next, store);
    EXPECT_EQ(step.stored.code, "");
    EXPECT_EQ(next.ActiveLanguage(), "fr_FR");
}

TEST_F(LanguageChooserTest, ChoosingTheActiveLanguageChangesNoTextButStoresIt) {
    Store("de");
    WriteList("en_US\nde\n");
    Start();
    ASSERT_EQ(VisibleTexts(), kGerman);
    // A filled script buffer is the probe: a real switch resets it to the header, as the switching
    // test shows, so finding it unchanged proves that no retranslation took place.
    Compile();
    const std::string script = Main().ScriptBuffer().Text();
    // With the earlier value gone, the "de" read at the end must have been written by this click.
    fs::remove_all(config.path() / "Tallowmere");  // the key is created again
    Show();
    Choose(1);
    ClickTranslate();
    EXPECT_EQ(VisibleTexts(), kGerman);
    EXPECT_EQ(Main().ScriptBuffer().Text(), script);
    EXPECT_EQ(StoredLanguage(), "de");
    EXPECT_FALSE(form3->isVisible());
}

TEST_F(LanguageChooserTest, SwitchingRetranslatesEveryWindowAndKeepsTheUsersTexts) {
    Store("de");
    WriteList("en_US\nde\nfr\n");
    Start();
    ASSERT_EQ(VisibleTexts(), kGerman);
    auto* log = Find<QPlainTextEdit>(Main(), "TntMemo1");
    // The steps run from German to French, English and back to German, so each is a real change
    // and none is the choice of the active language.
    const struct {
        int row;
        const QStringList& texts;
    } steps[] = {{2, kFrench}, {0, kEnglish}, {1, kGerman}};
    for (const auto& step : steps) {
        // Repeated in each round because the switch before it emptied the buffer down to its
        // header.
        Compile();
        // The name is itself a text of the German interface, so a translation that touched user
        // input would alter it. It is set after Compile, which writes "site" into the same field.
        Main().ProjectName()->setText(Q("Übersetzen"));
        const QString logText = log->toPlainText();
        Show();
        Choose(step.row);
        ClickTranslate();
        EXPECT_EQ(VisibleTexts(), step.texts) << step.row;
        EXPECT_EQ(Main().ScriptBuffer().Text(), Main().ScriptHeader()) << step.row;
        // The label must grow with its new text, or a longer language would be cut off.
        EXPECT_GE(form3->TntLabel1->width(), form3->TntLabel1->sizeHint().width()) << step.row;
        EXPECT_EQ(Main().ProjectName()->text(), Q("Übersetzen"));
        EXPECT_EQ(log->toPlainText(), logText);
    }
    EXPECT_EQ(StoredLanguage(), "de");
}

TEST_F(LanguageChooserTest, EnterDoubleClickAndTheCloseBoxApplyNothing) {
    WriteList("de\nfr\n");
    Start();
    Show();
    Choose(1);
    form3->TntListBox1->setFocus();
    QTest::keyClick(form3->TntListBox1, Qt::Key_Return);
    QTest::keyClick(form3->TntListBox1, Qt::Key_Enter);
    const QRect row = form3->TntListBox1->visualItemRect(form3->TntListBox1->item(1));
    // The click goes to the viewport, which receives a list's mouse events and whose coordinates
    // visualItemRect uses.
    QTest::mouseDClick(form3->TntListBox1->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(form3->isVisible());
    form3->close();
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(translator.ActiveLanguage(), "en_US");
    EXPECT_EQ(VisibleTexts(), kEnglish);
    // No settings folder at all: neither start-up, nor showing the list, nor closing it writes
    // anything.
    EXPECT_FALSE(fs::exists(config.path() / "Tallowmere"));
}

TEST_F(LanguageChooserTest, EnterOnTheFocusedButtonTranslatesAndTheListIsNamedAfterItsLabel) {
    WriteList("de\nfr\n");
    Start();
    Show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form3->TntListBox1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), form3->TntLabel1->text());
    // The keyboard alone: Tab from the list to the button, Enter.
    form3->activateWindow();
    // Tab and focusWidget() depend on an active window, so the test waits for it before moving the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form3));
    form3->TntListBox1->setFocus();
    // Nothing is selected at first, so the first Down lands on "de" and the second on "fr".
    QTest::keyClick(form3->TntListBox1, Qt::Key_Down);
    QTest::keyClick(form3->TntListBox1, Qt::Key_Down);
    QTest::keyClick(form3->TntListBox1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form3->TntButton1);
    QTest::keyClick(form3->TntButton1, Qt::Key_Return);
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(translator.ActiveLanguage(), "fr");
    EXPECT_EQ(StoredLanguage(), "fr");
    // The next use starts on the list again, where Enter applies nothing.
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form3));
    // The button had the focus when the dialog closed. Were it still there, the Enter below would
    // translate again.
    EXPECT_EQ(QApplication::focusWidget(), form3->TntListBox1);
    QTest::keyClick(form3->TntListBox1, Qt::Key_Return);
    EXPECT_TRUE(form3->isVisible());
}

TEST_F(LanguageChooserTest, AMissingListIsReportedWithItsPathAndTheListStaysAsItWas) {
    Start();
    Show();
    // The failed read is reported during the showing itself, before any click.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], Q("Cannot open file ") + QString::fromStdString(listPath) + Q("."));
    EXPECT_TRUE(form3->isVisible());
    EXPECT_EQ(form3->TntListBox1->count(), 0);

    form3->hide();
    WriteList("de\nfr\n");
    // A good showing in between fills the list and adds no error, so the count of 2 below belongs
    // to the last showing.
    Show();
    form3->hide();
    fs::remove(listPath);
    // Something now exists at the path but cannot be read as a file, and the outcome must match a
    // missing file: one more error, with "de" and "fr" still listed.
    fs::create_directory(listPath);  // no file to read either
    Show();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(Entries(), QStringList({Q("de"), Q("fr")}));
}

TEST_F(LanguageChooserTest, AnEmptyListChangesNothingAndKeepsTheDialogOpen) {
    Store("de");
    WriteList("");
    Start();
    Show();
    // The empty file itself raises no error. With nothing selected the click tries row 0, which
    // does not exist, hence the 0 in the message, worded in the language still active.
    ClickTranslate();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], Q("Listenindex außerhalb des gültigen Bereichs (0)"));
    EXPECT_EQ(translator.ActiveLanguage(), "de");
    EXPECT_EQ(VisibleTexts(), kGerman);
    EXPECT_EQ(StoredLanguage(), "de");
    EXPECT_TRUE(form3->isVisible());
}

// The settings folder cannot be created: a file stands where it would be.
TEST_F(LanguageChooserTest, AKeyThatCannotBeCreatedLeavesTheNewLanguageActiveButUnstored) {
    test::WriteFile(config / "Tallowmere", "not a folder");
    WriteList("de\n");
    Start();
    Show();
    ClickTranslate();
    ASSERT_EQ(errors.size(), 1u);
    // The message is already German although the start was English: the language is applied first
    // and stored second, and the failed store does not undo it. The dialog stays open.
    EXPECT_EQ(errors[0], Q("Die Daten für 'Language' konnten nicht gespeichert werden."));
    EXPECT_EQ(translator.ActiveLanguage(), "de");
    EXPECT_EQ(VisibleTexts(), kGerman);
    EXPECT_TRUE(form3->isVisible());
    EXPECT_EQ(test::ReadFile(config / "Tallowmere"), "not a folder");
}

// Permissions hold only for a user without privileges; as root, the test
// language_chooser_tests_unprivileged runs these again as nobody.
TEST_F(LanguageChooserTest, UnprivilegedAFolderThatCannotBeWrittenLeavesTheStoreAsItWas) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any folder";
    const fs::path settingsFolder = config.path() / "Tallowmere";
    const struct {
        const char* what;
        bool withFile;
    } cases[] = {{"no settings file yet", false}, {"a settings file", true}};
    for (const auto& c : cases) {
        // Each case starts without a settings folder. This works on the second pass because the
        // first gave the owner full rights back.
        fs::remove_all(settingsFolder);
        // The value has to be written while the folder can still be changed.
        if (c.withFile)
            Store("en_US");
        fs::create_directories(settingsFolder);
        // The owner can still list the folder and open files in it, but cannot create, rename or
        // remove any.
        fs::permissions(settingsFolder, fs::perms::owner_read | fs::perms::owner_exec);
        WriteList("fr\n");
        // The list of errors outlives the pass, and each case expects exactly one.
        errors.clear();
        Start();
        Show();
        ClickTranslate();
        // The rights come back before the first assertion, since a failed ASSERT leaves the test
        // at once and the folder could then not be cleared.
        fs::permissions(settingsFolder, fs::perms::owner_all);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0], Q("Impossible d'enregistrer les données de 'Language'")) << c.what;
        EXPECT_EQ(VisibleTexts(), kFrench) << c.what;
        EXPECT_TRUE(form3->isVisible()) << c.what;
        // The first case must still have no value and the second its old "en_US": a failed write
        // leaves neither a new entry nor a damaged one.
        EXPECT_EQ(StoredLanguage(), c.withFile ? std::optional<std::string>("en_US") : std::nullopt)
            << c.what;
    }
}

}  // namespace
}  // namespace quillpack::ui
