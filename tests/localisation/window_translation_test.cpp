// Window translation, retranslation and Qt's translator, on a small stand-in window.
#include "localisation/qt/window_translation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "catalog_support.h"
#include "localisation/qt/catalog_translator.h"

namespace quillpack::localisation {
namespace {

using testing::InstallCatalog;
using testing::TempFolder;

// Builds a small window with texts that translation must reach and others that it must leave
// alone, applies German and French catalogs to it, and compares what the widgets then hold. A test
// selects a language on the translator and then applies it, first with TranslateComponent, which
// records the English texts, and later with RetranslateComponent, which works from that record.
// Texts that are not properties take part through registered stores with a getter and a setter.
// The last test takes the other path, where Qt asks an installed CatalogTranslator for its own
// texts.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// An object outside the window, reached only through one of the window's properties.
class Buddy : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QObject* back READ back)

  public:
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QObject* back() const { return back_; }

    QString text_;
    // Set by the fixture to the window, which closes a ring of references. It owns nothing.
    QObject* back_ = nullptr;
};

// The child widgets belong to their Qt parents, so the raw pointers below own nothing and dangle
// once a test deletes a widget. The declared properties let the translation find texts and objects
// through Qt's meta-object system.
class TestWindow : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(QStringList entries READ entries WRITE setEntries)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QObject* buddy READ buddy)

  public:
    explicit TestWindow(Buddy* buddy) : buddy_(buddy) {
        setWindowTitle(Q("Quillpack %ver"));
        // Only the family is a text to translate; the size has to survive the change of face.
        setFont(QFont(Q("Tahoma"), 8));
        auto* central = new QWidget(this);
        setCentralWidget(central);
        label = new QLabel(Q("Project directory:"), central);
        label->setObjectName(Q("TntLabel1"));
        label->setToolTip(Q("Specify where program can find your script files."));
        button = new QPushButton(Q("Compile >"), central);
        button->setObjectName(Q("TntButton3"));
        // Has no German entry, so this tool tip stays English beside a translated caption.
        button->setToolTip(Q("This will pack whole script in one .php file."));
        field = new QLineEdit(Q("New"), central);  // the user's data, not a caption
        field->setObjectName(Q("ProjectName"));
        field->setPlaceholderText(Q("Project directory:"));
        // "File" is a key of the catalog, so this content would visibly change if editable text
        // were translated.
        notes = new QTextEdit(Q("File"), central);
        log = new QPlainTextEdit(central);
        log->setObjectName(Q("TntMemo1"));
        link = new QLabel(Q("https://example.com/"), central);
        link->setFont(QFont(Q("MS Sans Serif"), 8));

        fileMenu = menuBar()->addMenu(Q("File"));
        newAction = fileMenu->addAction(Q("New"));
        // The same word as the caption and a catalog key, to show that object names are not
        // touched.
        newAction->setObjectName(Q("New"));
        fileMenu->addAction(Q("Exit"));
        QMenu* program = menuBar()->addMenu(Q("Program"));
        // No tool tip is set, so Qt derives it from the text without the dots. Writing one during
        // translation would cut that link.
        languageAction = program->addAction(Q("Choose language..."));

        dialog = new QFileDialog(this);
        // Qt's own dialog has child widgets that the tests can search; a native one would not.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setWindowTitle(Q("Open first file of the script.."));

        script = Q("<?php\r\n// made by Quillpack\r\n\r\nBEGIN INSTALLATION\r\n");
        // Translated line by line: here only the comment line has an entry, and the lines around
        // it must come through unchanged.
        RegisterLineStore(
            this, [this] { return script; }, [this](const QString& text) { script = text; });
        filter = Q("PHP scripts (*.php*)|*.php*");
        // Looked up as one key, with the part after the bar included.
        RegisterTextStore(this, {TextStore::Form::WholeText, [this] { return filter; },
                                 [this](const QString& text) { filter = text; }});
    }

    QStringList entries() const { return entries_; }
    void setEntries(const QStringList& entries) { entries_ = entries; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption) {
        caption_ = caption;
        // Counts writes even of an equal text, so tests can tell "left alone" from "set again to
        // the same".
        ++captionWrites;
    }
    QObject* buddy() const { return buddy_; }

    QLabel* label;
    QPushButton* button;
    QLineEdit* field;
    QTextEdit* notes;
    QPlainTextEdit* log;
    QLabel* link;
    QMenu* fileMenu;
    QAction* newAction;
    QAction* languageAction;
    QFileDialog* dialog;
    QString script;
    QString filter;
    int captionWrites = 0;

  private:
    // The empty item in the middle has to keep its place when the list is written back.
    QStringList entries_ = {Q("Choose"), QString(), Q("Translate")};
    QString caption_ = Q("Untranslated caption");
    Buddy* buddy_;
};

class WindowTranslationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallCatalog(locale.path(), "de", "window_de");
        InstallCatalog(locale.path(), "fr", "window_fr");
        translator.SetLocaleFolder(locale.str());
        buddy.setText(Q("Buddy"));
        window = std::make_unique<TestWindow>(&buddy);
        // The window leads to the buddy and the buddy leads back, so a walk that did not remember
        // visited objects would never end.
        buddy.back_ = window.get();
    }

    void Select(const char* code) { translator.SelectLanguage(code); }

    // Members are destroyed in reverse order: the window goes first, while the buddy it points to
    // and the translator still exist.
    TempFolder locale;
    Translator translator;
    Buddy buddy;
    std::unique_ptr<TestWindow> window;
};

TEST_F(WindowTranslationTest, TranslatesEveryReachedText) {
    Select("de");
    TestWindow& w = *window;
    TranslateComponent(&w, translator);

    EXPECT_EQ(w.windowTitle(), Q("Quillpack %ver (deutsch)"));
    EXPECT_EQ(w.label->text(), Q("Projektordner:"));
    EXPECT_EQ(w.label->toolTip(), Q("Wo das Programm Ihre Skriptdateien findet."));
    EXPECT_EQ(w.button->text(), Q("Kompilieren >"));
    // Without an entry the text stays as it was.
    EXPECT_EQ(w.button->toolTip(), Q("This will pack whole script in one .php file."));
    EXPECT_EQ(w.fileMenu->title(), Q("Datei"));
    EXPECT_EQ(w.newAction->text(), Q("Neu"));
    EXPECT_EQ(w.languageAction->text(), Q("Sprache wählen..."));
    // The action's tool tip followed its text rather than being frozen in English.
    EXPECT_EQ(w.languageAction->toolTip(), Q("Sprache wählen"));
    EXPECT_EQ(w.link->text(), Q("https://example.de/"));

    // Font face names are texts of their own.
    EXPECT_EQ(w.font().family(), Q("Arial"));
    // The label has no font of its own and takes the new face from the window, while the link
    // below keeps the face set on it.
    EXPECT_EQ(w.label->font().family(), Q("Arial"));
    EXPECT_EQ(w.link->font().family(), Q("MS Sans Serif"));
    EXPECT_EQ(w.font().pointSize(), 8);

    // A string list item by item, written back whole; a property without a translation is
    // left alone.
    EXPECT_EQ(w.entries(), QStringList({Q("Wählen"), QString(), Q("Übersetzen")}));
    EXPECT_EQ(w.caption(), Q("Untranslated caption"));
    // Zero writes: in a first pass a text without a translation is not even set to itself.
    EXPECT_EQ(w.captionWrites, 0);

    // Line stores line by line, their line ends kept; part of a line is no key.
    EXPECT_EQ(w.script, Q("<?php\r\n// gemacht mit Quillpack\r\n\r\nBEGIN INSTALLATION\r\n"));
    EXPECT_EQ(w.filter, Q("PHP-Skripte (*.php*)|*.php*"));

    // Qt's own dialog: its title is ours, its inside is Qt's.
    EXPECT_EQ(w.dialog->windowTitle(), Q("Startdatei öffnen.."));
    // Makes sure that the dialog has inner labels, as the loop below would prove nothing without
    // any.
    ASSERT_NE(w.dialog->findChild<QLabel*>(Q("lookInLabel")), nullptr);
    // The catalog does have "Suchen in:" for Qt's "Look in:", so finding it here would mean that
    // the walk had gone inside the dialog.
    for (QLabel* inner : w.dialog->findChildren<QLabel*>())
        EXPECT_NE(inner->text(), Q("Suchen in:"));

    // Reached through a property, and the way back does not loop.
    EXPECT_EQ(buddy.text(), Q("Kumpel"));
    EXPECT_EQ(AppliedLanguage(&w), "de");
    // Names and the contents of editable controls are not texts of the interface.
    EXPECT_EQ(w.newAction->objectName(), Q("New"));
    EXPECT_EQ(w.field->text(), Q("New"));
    EXPECT_EQ(w.field->placeholderText(), Q("Projektordner:"));
    EXPECT_EQ(w.notes->toPlainText(), Q("File"));
}

TEST_F(WindowTranslationTest, RetranslationToTheSameLanguageChangesNothing) {
    Select("de");
    TestWindow& w = *window;
    TranslateComponent(&w, translator);
    // These two changes act as markers: any text set again from the record would overwrite them.
    w.label->setText(Q("changed"));
    w.script = Q("a whole installer script");
    Select("de");
    RetranslateComponent(&w, translator);
    EXPECT_EQ(w.label->text(), Q("changed"));
    EXPECT_EQ(w.script, Q("a whole installer script"));
    // A retranslation that ran would have written the caption once, even without a translation for
    // it.
    EXPECT_EQ(w.captionWrites, 0);
}

TEST_F(WindowTranslationTest, RetranslationToAnotherLanguageSetsEveryRecordedTextAgain) {
    Select("de");
    TestWindow& w = *window;
    TranslateComponent(&w, translator);
    // What the user and a Compile did since.
    w.field->setText(Q("my project"));
    w.notes->setPlainText(Q("notes"));
    w.log->appendPlainText(Q("Found 2 file(s)!"));
    w.label->setText(Q("changed"));
    w.script = Q("a whole installer script");

    Select("fr");
    RetranslateComponent(&w, translator);
    // The lookup starts from the recorded "Project directory:", not from the "changed" now shown,
    // so the later edit is lost.
    EXPECT_EQ(w.label->text(), Q("Dossier du projet :"));
    EXPECT_EQ(w.fileMenu->title(), Q("Fichier"));
    // Without a French entry, the recorded English comes back.
    EXPECT_EQ(w.windowTitle(), Q("Quillpack %ver"));
    EXPECT_EQ(w.button->text(), Q("Compile >"));
    EXPECT_EQ(w.newAction->text(), Q("New"));
    EXPECT_EQ(w.font().family(), Q("Tahoma"));
    EXPECT_EQ(buddy.text(), Q("Buddy"));
    EXPECT_EQ(w.entries(), QStringList({Q("Choose"), QString(), Q("Traduire")}));
    // Stores are recorded too, so the whole script set above gives way to the original one in
    // French.
    EXPECT_EQ(w.script, Q("<?php\r\n// fait avec Quillpack\r\n\r\nBEGIN INSTALLATION\r\n"));
    EXPECT_EQ(w.filter, Q("PHP scripts (*.php*)|*.php*"));
    // The user's data stays.
    EXPECT_EQ(w.field->text(), Q("my project"));
    EXPECT_EQ(w.notes->toPlainText(), Q("notes"));
    EXPECT_EQ(w.log->toPlainText(), Q("Found 2 file(s)!"));
    EXPECT_EQ(AppliedLanguage(&w), "fr");

    // Going back to German shows that the record still holds the English keys and was not replaced
    // by the French texts.
    Select("de");
    RetranslateComponent(&w, translator);
    EXPECT_EQ(w.label->text(), Q("Projektordner:"));
    EXPECT_EQ(w.script, Q("<?php\r\n// gemacht mit Quillpack\r\n\r\nBEGIN INSTALLATION\r\n"));
    EXPECT_EQ(w.font().family(), Q("Arial"));
}

TEST_F(WindowTranslationTest, RecordedTextIsSetAgainEvenWhereUnchanged) {
    // Recorded (non-empty) but without a translation in either language.
    Select("de");
    TestWindow& w = *window;
    TranslateComponent(&w, translator);
    EXPECT_EQ(w.captionWrites, 0);
    Select("fr");
    RetranslateComponent(&w, translator);
    // Unlike the first pass, a retranslation sets every recorded text, because the one shown may
    // come from the previous language.
    EXPECT_EQ(w.captionWrites, 1);
    EXPECT_EQ(w.caption(), Q("Untranslated caption"));
}

TEST_F(WindowTranslationTest, LanguagesDifferingInLetterCaseAreDifferent) {
    Select("de");
    TestWindow& w = *window;
    TranslateComponent(&w, translator);
    Select("DE");  // no catalog under that name
    RetranslateComponent(&w, translator);
    // Had "de" and "DE" counted as the same language, the retranslation would have done nothing
    // and the count would be 0.
    EXPECT_EQ(w.captionWrites, 1);
    EXPECT_EQ(w.label->text(), Q("Project directory:"));
    EXPECT_EQ(AppliedLanguage(&w), "DE");
}

TEST_F(WindowTranslationTest, ObjectsGoneSinceTranslationArePassedOver) {
    Select("de");
    TestWindow& w = *window;
    TranslateComponent(&w, translator);
    delete w.button;
    // The menu's own actions, New and Exit, go with it, so several recorded objects are now gone
    // at once.
    delete w.fileMenu;
    Select("fr");
    RetranslateComponent(&w, translator);
    // The walk through the record goes on past the missing objects and still reaches the label.
    EXPECT_EQ(w.label->text(), Q("Dossier du projet :"));
}

TEST_F(WindowTranslationTest, StoreRegisteredLateJoinsAtOnce) {
    Select("de");
    TestWindow& w = *window;
    TranslateComponent(&w, translator);
    QString late = Q("File\nNew\n");
    RegisterLineStore(
        &w, [&] { return late; }, [&](const QString& text) { late = text; });
    // The window already has German applied, so the store is translated on registration, without
    // another call.
    EXPECT_EQ(late, Q("Datei\nNeu\n"));
    Select("fr");
    RetranslateComponent(&w, translator);
    // "New" has no French entry and returns to English instead of staying "Neu", so the late
    // store's original was recorded as well.
    EXPECT_EQ(late, Q("Fichier\nNew\n"));
}

TEST(TranslateLines, KeepsEachLineEndAndTheEmptyLines) {
    Translator translator;
    // With no catalog every lookup returns its own text, so only the splitting and joining of
    // lines is tested.
    translator.SetLocaleFolder("/nonexistent");
    // Mixes CR LF, a lone LF and a lone CR, with an empty line after "a" and another after "c".
    // Unifying the line ends or dropping an empty line would change the result.
    const QString text = Q("a\r\n\nb\rc\r\n\r\n");
    EXPECT_EQ(TranslateLines(text, translator), text);
    EXPECT_EQ(TranslateLines(QString(), translator), QString());
}

TEST_F(WindowTranslationTest, QtTextsGoThroughTheCatalogAtEveryUse) {
    CatalogTranslator catalogTranslator(translator);
    ASSERT_TRUE(QCoreApplication::installTranslator(&catalogTranslator));
    // Selected after the installation: the translator is asked at each use, so it needs no new
    // installation for another language.
    Select("de");
    {
        // A message box takes its button texts when it is made, so each language gets a new box in
        // its own scope.
        QMessageBox box(QMessageBox::NoIcon, Q("Quillpack"), Q("text"), QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), Q("Jawohl"));
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), Q("Suchen in:"));
    EXPECT_EQ(QCoreApplication::translate("Quillpack", "Cannot open file %s"),
              Q("Datei %s nicht zu öffnen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Not in any catalog"),
              Q("Not in any catalog"));
    // Qt reads the layout direction from a translatable text of its own, so the installed
    // translator must not turn it round.
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto* lookIn = dialog.findChild<QLabel*>(Q("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), Q("Suchen in:"));

    Select("fr");
    {
        QMessageBox box(QMessageBox::NoIcon, Q("Quillpack"), Q("text"), QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), Q("D'accord"));
    }
    // Qt's open dialogs follow once told.
    CatalogTranslator::AnnounceLanguageChange();
    // Lets events that are still queued reach the dialog before its label is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(lookIn->text(), Q("Regarder dans :"));
    // Qt holds only a pointer to the translator, so it is taken out before the local object ends.
    QCoreApplication::removeTranslator(&catalogTranslator);
}

}  // namespace
}  // namespace quillpack::localisation

#include "window_translation_test.moc"
