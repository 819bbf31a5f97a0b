// The first-file choice: the file-open dialog's settings and memory, and the first-file test.
#include "ui/first_file_choice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <filesystem>

#include "localisation/interface_texts.h"
#include "localisation/qt/window_translation.h"
#include "localisation/system_locale.h"
#include "localisation/translator.h"
#include "ui/ui_support.h"

namespace quillpack::ui {
namespace {

namespace fs = std::filesystem;
namespace texts = localisation::texts;
using test::ScriptedDialogs;

class FirstFile : public ::testing::Test {
  protected:
    FirstFile() : choice(&owner, &projectDir, &indexFile, std::make_unique<ScriptedDialogs>(log)) {
        indexFile.setText(u"previous"_qs);
    }

    void Choose(const QString& path, int filter = 0) {
        log.answers.push_back(OpenDialogChoice{path, filter});
        choice.Run();
    }

    QWidget owner;
    QLineEdit projectDir;
    QLineEdit indexFile;
    ScriptedDialogs::Log log;
    FirstFileChoice choice;
};

TEST_F(FirstFile, TheFileMustLieInTheProjectFolder) {
    const struct {
        const char* title;
        const char* folder;
        std::optional<const char*> chosen;  // nullopt: the dialog is cancelled
        const char* indexFile;
        bool warned;
    } cases[] = {
        {"accepted", "/srv/web", "/srv/web/index.php", "/srv/web/index.php", false},
        {"in a sub-folder", "/srv/web", "/srv/web/admin/start.php", "/srv/web/admin/start.php",
         false},
        {"blanks, quotes and non-ASCII", "/srv/my 'wéb'", "/srv/my 'wéb'/index.php",
         "/srv/my 'wéb'/index.php", false},
        {"a neighbour whose name begins alike", "/srv/web", "/srv/website/index.php", "previous",
         true},
        {"another letter case", "/srv/web", "/srv/Web/index.php", "previous", true},
        {"the folder in the middle of the path", "/srv/web", "/backup/srv/web/index.php",
         "previous", true},
        {"the root folder", "/", "/srv/web/index.php", "/srv/web/index.php", false},
        {"cancelled", "/srv/web", std::nullopt, "previous", false},
    };
    for (const auto& c : cases) {
        indexFile.setText(u"previous"_qs);
        projectDir.setText(QString::fromUtf8(c.folder));
        log = {};
        if (c.chosen)
            log.answers.push_back(OpenDialogChoice{QString::fromUtf8(*c.chosen), 0});
        choice.Run();
        EXPECT_EQ(log.opened.size(), 1u) << c.title;
        EXPECT_EQ(indexFile.text(), QString::fromUtf8(c.indexFile)) << c.title;
        EXPECT_EQ(projectDir.text(), QString::fromUtf8(c.folder)) << c.title;
        ASSERT_EQ(log.warnings.size(), c.warned ? 1u : 0u) << c.title;
        if (c.warned) {
            EXPECT_EQ(log.warnings[0].first, u"Warning!"_qs);
            EXPECT_EQ(log.warnings[0].second,
                      u"First file of the script MUST be located in project directory!"_qs);
        }
        EXPECT_TRUE(log.told.empty()) << c.title;
    }
}

TEST_F(FirstFile, WithoutAProjectFolderItAsksForOneFirst) {
    localisation::DefaultTranslator().SelectLanguage("de");
    choice.Run();
    localisation::DefaultTranslator().SelectLanguage("en");
    EXPECT_TRUE(log.opened.empty());
    EXPECT_EQ(log.told, std::vector<QString>{u"Bitte geben Sie den Projektordner an!"_qs});
    EXPECT_EQ(indexFile.text(), u"previous"_qs);
}

TEST_F(FirstFile, TheWarningSpeaksTheActiveLanguage) {
    projectDir.setText(u"/srv/web"_qs);
    localisation::DefaultTranslator().SelectLanguage("de");
    Choose(u"/tmp/index.php"_qs);
    localisation::DefaultTranslator().SelectLanguage("en");
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0].first, u"Warnung!"_qs);
    EXPECT_EQ(log.warnings[0].second,
              u"Die Startdatei des Skripts MUSS im Projektordner liegen!"_qs);
}

TEST_F(FirstFile, TheDialogRemembersTheLastNameAndFilter) {
    projectDir.setText(u"/srv/web"_qs);
    choice.Run();  // cancelled
    Choose(u"/srv/web/page.htm"_qs, 2);
    Choose(u"/elsewhere/page.php"_qs, 1);  // refused, but the dialog keeps it
    choice.Run();                          // cancelled again: nothing is forgotten
    ASSERT_EQ(log.opened.size(), 4u);
    EXPECT_EQ(log.opened[0].filter, 0);
    EXPECT_EQ(log.opened[0].fileName, QString());
    EXPECT_EQ(log.opened[1].fileName, QString());
    EXPECT_EQ(log.opened[2].filter, 2);
    EXPECT_EQ(log.opened[2].fileName, u"/srv/web/page.htm"_qs);
    EXPECT_EQ(log.opened[3].filter, 1);
    EXPECT_EQ(log.opened[3].fileName, u"/elsewhere/page.php"_qs);
    EXPECT_EQ(log.opened[0].title, u"Open first file of the script.."_qs);
    EXPECT_EQ(indexFile.text(), u"/srv/web/page.htm"_qs);
}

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
    ASSERT_GE(codes.size(), 2u) << "no catalogs in " << locale;

    const QRegularExpression qtForm(uR"(^(\S.*) \(([^()]+)\)$)"_qs);
    const QStringList patterns{u"*.php* *.htm*"_qs, u"*.php*"_qs, u"*.htm*"_qs, u"*"_qs};
    for (const std::string& code : codes) {
        localisation::Translator translator;
        translator.SetLocaleFolder(locale.string());
        translator.SelectLanguage(code);
        QWidget owner;
        QLineEdit projectDir, indexFile;
        FirstFileChoice choice(&owner, &projectDir, &indexFile);
        localisation::TranslateComponent(&owner, translator);
        const OpenDialogSettings settings = choice.Settings();
        ASSERT_EQ(settings.filters.size(), 4) << code;
        for (int i = 0; i < 4; ++i) {
            const QRegularExpressionMatch match = qtForm.match(settings.filters[i]);
            ASSERT_TRUE(match.hasMatch()) << code << ": " << settings.filters[i].toStdString();
            EXPECT_EQ(match.captured(2), patterns[i]) << code;
        }
        if (code == "de") {
            EXPECT_EQ(settings.title, u"Startdatei des Skripts öffnen.."_qs);
            EXPECT_EQ(settings.filters[0], u"Internetdateien (*.php* *.htm*)"_qs);
            EXPECT_EQ(settings.filters[3], u"Alle Dateien (*)"_qs);
        }
    }
}

TEST(FirstFileDialogs, TheRealDialogsAreSetUpAsDesigned) {
    QFileDialog dialog;
    const OpenDialogSettings settings{u"Open first file of the script.."_qs,
                                      QtFilters(QString::fromUtf8(texts::kOpenDialogFilter)), 2,
                                      u"/srv/web/new page.php"_qs};
    ApplyOpenDialogSettings(dialog, settings);
    EXPECT_EQ(dialog.windowTitle(), settings.title);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.nameFilters(), settings.filters);
    EXPECT_EQ(dialog.selectedNameFilter(), settings.filters[2]);

    const auto warning = MakeWarningBox(nullptr, u"Warning!"_qs, u"outside"_qs);
    EXPECT_EQ(warning->icon(), QMessageBox::Critical);
    EXPECT_EQ(warning->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(warning->windowTitle(), u"Warning!"_qs);
    EXPECT_EQ(warning->text(), u"outside"_qs);

    QApplication::setApplicationDisplayName(u"Quillpack"_qs);
    const auto plain = MakePlainBox(nullptr, u"Please specify project`s folder!"_qs);
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(plain->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(plain->windowTitle(), u"Quillpack"_qs);
}

}  // namespace
}  // namespace quillpack::ui
