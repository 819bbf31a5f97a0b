// Qt's own texts (its dialogs' and message boxes') through the catalogs, at every use.
#include "localisation/qt/catalog_translator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "catalog_support.h"

namespace quillpack::localisation {
namespace {

using testing::InstallCatalog;
using testing::TempFolder;

QString Q(const char* utf8) {
    // Decodes as UTF-8 explicitly, so that literals with letters such as "ö" compare correctly.
    return QString::fromUtf8(utf8);
}

TEST(CatalogTranslator, QtTextsGoThroughTheCatalogAtEveryUse) {
    TempFolder locale;
    InstallCatalog(locale.path(), "de", "window_de");
    InstallCatalog(locale.path(), "fr", "window_fr");
    Translator translator;
    translator.SetLocaleFolder(locale.str());
    CatalogTranslator catalogTranslator(translator);
    ASSERT_TRUE(QCoreApplication::installTranslator(&catalogTranslator));
    translator.SelectLanguage("de");
    {
        // The box is made after the language is selected, since its button takes its text on
        // creation. "Jawohl" is no usual label for it, so it must come from the test's catalog.
        QMessageBox box(QMessageBox::NoIcon, Q("Quillpack"), Q("text"), QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), Q("Jawohl"));
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), Q("Suchen in:"));
    // Another context than the line above, yet the text is found just the same.
    EXPECT_EQ(QCoreApplication::translate("Quillpack", "Cannot open file %s"),
              Q("Datei %s nicht zu öffnen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Not in any catalog"),
              Q("Not in any catalog"));
    // Qt asks the installed translators for a marker text to decide the direction, so a translator
    // can affect the layout too.
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);

    QFileDialog dialog;
    // A native dialog has no Qt label inside, and the search for "lookInLabel" below would find
    // nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto* lookIn = dialog.findChild<QLabel*>(Q("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), Q("Suchen in:"));

    translator.SelectLanguage("fr");
    {
        QMessageBox box(QMessageBox::NoIcon, Q("Quillpack"), Q("text"), QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), Q("D'accord"));
    }
    // Qt's open dialogs follow once told.
    CatalogTranslator::AnnounceLanguageChange();
    // Delivers the events still queued, so that the label has changed before it is read. It is the
    // same label as before; the dialog is not made again.
    QCoreApplication::processEvents();
    EXPECT_EQ(lookIn->text(), Q("Regarder dans :"));
    // The application outlives this test, so the translator is taken out again before it is
    // destroyed.
    QCoreApplication::removeTranslator(&catalogTranslator);
}

}  // namespace
}  // namespace quillpack::localisation
