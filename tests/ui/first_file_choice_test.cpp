// The first-file choice's Qt side: the filters in Qt's form, the real dialog and boxes, and the
// window's first-file choice through them. The rule and the dialog's memory are the main
// window's presenter's, tested in tests/forms.
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <filesystem>

#include "forms/first_file.h"
#include "localisation/interface_texts.h"
#include "localisation/system_locale.h"
#include "localisation/translator.h"
#include "ui/desktop.h"
#include "ui/ui_support.h"

namespace quillpack::ui {
namespace {

namespace fs = std::filesystem;
namespace texts = localisation::texts;

// Labels and pattern lists alternate between bars, and a pair lacking either half is dropped:
// "Nothing" has an empty list, " lone label" none. A pattern list already in the label gives way
// to Qt's space-separated one, so "Pages ( *.htm ; *.html )" becomes "Pages (*.htm *.html)", while
// "(PHP)" is plain text and stays.
TEST(QtFilters, TheFilterTextInQtsForm) {
    const struct {
        const char* text;
        QStringList filters;
    } cases[] = {
        {texts::kOpenDialogFilter,
         {u"Internet files (*.php* *.htm*)"_qs, u"PHP scripts (*.php*)"_qs,
          u"HTML files (*.htm*)"_qs, u"All files (*)"_qs}},
        {"Scripts|*.php", {u"Scripts (*.php)"_qs}},
        {"Scripts (PHP)|*.php", {u"Scripts (PHP) (*.php)"_qs}},
        {"Pages ( *.htm ; *.html )|*.htm;*.html| lone label", {u"Pages (*.htm *.html)"_qs}},
        {"Nothing||Web|*.php", {u"Web (*.php)"_qs}},
        {"no pairs at all", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFilters(QString::fromUtf8(c.text)), c.filters) << c.text;
}

// Every shipped catalog's filter text, as the window translation gives it to the choice.
TEST(QtFilters, EveryShippedLanguageKeepsThePatterns) {
    const fs::path locale = fs::path(localisation::ExecutableFolder()) / "locale";
    std::vector<std::string> codes{"en"};
    for (const auto& entry : fs::directory_iterator(locale))
        codes.push_back(entry.path().filename().string());
    // "en" is entered by hand above, so a size of 1 would mean that the folder held nothing and
    // the loop below tested English alone.
    ASSERT_GE(codes.size(), 2u) << "no catalogs in " << locale;

    // Group 1 is the label, group 2 the patterns. Group 2 admits no parentheses, so it takes just
    // the last pair: "Scripts (PHP) (*.php)" yields "*.php".
    const QRegularExpression qtForm(uR"(^(\S.*) \(([^()]+)\)$)"_qs);
    const QStringList patterns{u"*.php* *.htm*"_qs, u"*.php*"_qs, u"*.htm*"_qs, u"*"_qs};
    for (const std::string& code : codes) {
        // A new translator for each code, so that no text can carry over from the language before.
        localisation::Translator translator;
        translator.SetLocaleFolder(locale.string());
        translator.SelectLanguage(code);
        forms::FileDialogSettings presented;
        presented.title = translator.Translate(texts::kOpenDialogTitle);
        presented.filters = forms::ParseFilters(translator.Translate(texts::kOpenDialogFilter));
        const OpenDialogSettings settings = QtDialogSettings(presented);
        // Fatal, because the loop below reads the indices 0 to 3.
        ASSERT_EQ(settings.filters.size(), 4) << code;
        for (int i = 0; i < 4; ++i) {
            const QRegularExpressionMatch match = qtForm.match(settings.filters[i]);
            ASSERT_TRUE(match.hasMatch()) << code << ": " << settings.filters[i].toStdString();
            EXPECT_EQ(match.captured(2), patterns[i]) << code;
        }
        // The loop above compares patterns and would pass with untranslated labels, so one
        // language is checked word for word.
        if (code == "de") {
            EXPECT_EQ(settings.title, u"Startdatei des Skripts öffnen.."_qs);
            EXPECT_EQ(settings.filters[0], u"Internetdateien (*.php* *.htm*)"_qs);
            EXPECT_EQ(settings.filters[3], u"Alle Dateien (*)"_qs);
        }
    }
}

TEST(FirstFileDialogs, TheRealDialogsAreSetUpAsDesigned) {
    QFileDialog dialog;
    // The 2 is a zero-based index into the filters: it preselects "HTML files (*.htm*)", the third
    // of four.
    const OpenDialogSettings settings{u"Open first file of the script.."_qs,
                                      QtFilters(QString::fromUtf8(texts::kOpenDialogFilter)),
                                      2,
                                      u"/srv/web/new page.php"_qs,
                                      {}};
    ApplyOpenDialogSettings(dialog, settings);
    EXPECT_EQ(dialog.windowTitle(), settings.title);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // AnyFile lets the user type the name of a file that does not exist yet, which ExistingFile
    // would refuse even though the dialog opens rather than saves.
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.nameFilters(), settings.filters);
    EXPECT_EQ(dialog.selectedNameFilter(), settings.filters[2]);

    const auto warning = MakeWarningBox(nullptr, u"Warning!"_qs, u"outside"_qs);
    EXPECT_EQ(warning->icon(), QMessageBox::Critical);
    EXPECT_EQ(warning->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(warning->windowTitle(), u"Warning!"_qs);
    EXPECT_EQ(warning->text(), u"outside"_qs);

    // The plain box is given no title of its own and is expected to carry the application's
    // display name, so that name is set before the box is made. It stays set for the rest of the
    // process.
    QApplication::setApplicationDisplayName(u"Quillpack"_qs);
    const auto plain = MakePlainBox(nullptr, u"Please specify project`s folder!"_qs);
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(plain->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(plain->windowTitle(), u"Quillpack"_qs);
}

}  // namespace
}  // namespace quillpack::ui
