#include "localisation/translator.h"

#include <gtest/gtest.h>

#include "catalog_support.h"
#include "localisation/interface_texts.h"
#include "localisation/system_locale.h"

namespace quillpack::localisation {
namespace {

using testing::Endianness;
using testing::InstallCatalog;
using testing::ScopedEnv;
using testing::TempFolder;
namespace fs = std::filesystem;

// A translator reading catalogs from a temporary locale folder, its reports collected.
class TranslatorTest : public ::testing::Test {
  protected:
    TranslatorTest() {
        translator.SetLocaleFolder(locale.str());
        translator.SetReporter([this](const std::string& line) { reports.push_back(line); });
    }

    // Puts catalogs/NAME.po, as msgfmt compiled it, into the locale folder for `folder`.
    void Install(const std::string& folder, const std::string& name,
                 Endianness order = Endianness::Little) {
        InstallCatalog(locale.path(), folder, name, order);
    }

    TempFolder locale;
    Translator translator;
    std::vector<std::string> reports;
};

TEST_F(TranslatorTest, CodeIsServedByItsCatalogElseByItsFirstTwoCharacters) {
    struct Case {
        std::vector<std::string> catalogs;  // folders that hold a catalog
        std::string code;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"de_AT", "de"}, "de_AT", "AT:Datei"},
        {{"de"}, "de_AT", "de:Datei"},
        {{}, "de_AT", "File"},
        {{"de_AT"}, "de", "File"},      // no fallback to a longer code
        {{"de"}, "deu", "de:Datei"},    // the first two characters, whatever follows
        {{"de_AT"}, "de_AT ", "File"},  // a blank is part of the folder name
#ifdef _WIN32
        // The folder name is the code as it is, and Windows finds a file whatever its case.
        {{"de"}, "DE", "de:Datei"},
#else
        {{"de"}, "DE", "File"},  // the folder name is the code as it is
#endif
    };
    for (const Case& c : cases) {
        fs::remove_all(locale.path());
        fs::create_directories(locale.path());
        for (const std::string& folder : c.catalogs)
            Install(folder, folder == "de" ? "file_de" : "file_de_at");  // de:Datei, AT:Datei
        translator.SelectLanguage(c.code);
        EXPECT_EQ(translator.Translate("File"), c.expected) << "code '" << c.code << "'";
        EXPECT_EQ(translator.ActiveLanguage(), c.code);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(TranslatorTest, BothByteOrdersTranslateAlike) {
    Install("le", "new", Endianness::Little);  // New: Neu
    Install("be", "new", Endianness::Big);
    for (const char* code : {"le", "be"}) {
        translator.SelectLanguage(code);
        EXPECT_EQ(translator.Translate("New"), "Neu") << code;
    }
}

TEST_F(TranslatorTest, KeysLoseTheirCarriageReturnsAndTranslationsGainThem) {
    // "Line one\nLine two", "ab\n" (to "A\r\nB\n"), "\nlead", "Quillpack %ver" and
    // "BEGIN INSTALLATION".
    Install("de", "line_ends");
    translator.SelectLanguage("de");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Line one\r\nLine two", "Zeile eins\r\nZeile zwei"},
        {"Line one\nLine two", "Zeile eins\r\nZeile zwei"},
        {"Line one\rLine two", "Line one\rLine two"},  // the key "Line oneLine two" is absent
        {"a\rb\r\n", "A\r\nB\r\n"},                    // an LF with its CR keeps one CR
        {"\r\nlead", "\r\nvorn"},
        {"\r", "\r"},
        // The lookup returns the translation as it is; filling in "%ver" is the caller's.
        {"Quillpack %ver", "Quillpack"},
        // Whole texts only: a part of a line or a line with more around it stays.
        {"<b>BEGIN INSTALLATION</b>", "<b>BEGIN INSTALLATION</b>"},
        {"BEGIN", "BEGIN"},
        {"BEGIN INSTALLATION", "INSTALLATION BEGINNEN"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(translator.Translate(text), expected) << ::testing::PrintToString(text);
    EXPECT_FALSE(translator.Find("BEGIN"));
    EXPECT_EQ(translator.Find("ab\n"), "A\r\nB\r\n");
}

TEST_F(TranslatorTest, AboutMessageIsOneKeyOfLfSeparatedLines) {
    const std::string about = AboutMessage();
    ASSERT_EQ(std::count(about.begin(), about.end(), '\n'), 3);
    // The message in German, the build's address kept; its first line alone is "falsch".
    Install("de", "about_de");
    translator.SelectLanguage("de");
    std::string german = about;
    german.replace(german.find(texts::kAboutMaker), std::string(texts::kAboutMaker).size(),
                   "von Tallowmere");
    std::string withCrLf, expected;
    for (char c : about)
        withCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (char c : german)
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {about, withCrLf})
        EXPECT_EQ(translator.Translate(text), expected);
}

TEST_F(TranslatorTest, CatalogIsLookedForOncePerSelection) {
    translator.SelectLanguage("de");
    EXPECT_EQ(translator.Translate("New"), "New");
    // Missing is remembered until the next selection...
    Install("de", "new");
    EXPECT_EQ(translator.Translate("New"), "New");
    EXPECT_EQ(translator.CatalogPath(), "");
    // ...which looks again, also for the same code.
    translator.SelectLanguage("de");
    EXPECT_EQ(translator.Translate("New"), "Neu");
    const fs::path file = locale.path() / "de" / "LC_MESSAGES" / "default.mo";
    EXPECT_EQ(fs::path(translator.CatalogPath()), file);
    // An open catalog is kept: replacing the file changes nothing until the next selection.
    Install("de", "new_changed");
    EXPECT_EQ(translator.Translate("New"), "Neu");
    translator.SelectLanguage("de");
    EXPECT_EQ(translator.Translate("New"), "Neu!");
}

TEST_F(TranslatorTest, UnusableCatalogIsReportedOnceAndTranslatesNothing) {
    Install("de", "new");
    const fs::path broken = locale.path() / "de_AT" / "LC_MESSAGES" / "default.mo";
    testing::WriteBytes(broken, "this is no catalog at all, not even close");
    translator.SelectLanguage("de_AT");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(translator.Translate("New"), "New");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(broken.string()), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("magic"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find('\n'), std::string::npos);
    // Each new selection looks (and reports) again.
    translator.SelectLanguage("de_AT");
    EXPECT_EQ(translator.Translate("New"), "New");
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(TranslatorTest, UnusableCatalogGoesToStandardErrorByDefault) {
    testing::WriteBytes(locale.path() / "xx" / "LC_MESSAGES" / "default.mo", "short");
    Translator plain;
    plain.SetLocaleFolder(locale.str());
    plain.SelectLanguage("xx");
    ::testing::internal::CaptureStderr();
    plain.Translate("New");
    plain.Translate("Exit");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("default.mo"), std::string::npos) << err;
    EXPECT_NE(err.find("too short"), std::string::npos) << err;
}

TEST_F(TranslatorTest, SomethingOtherThanAFileAtTheCatalogPlaceCountsAsMissing) {
    Install("de", "new");
    fs::create_directories(locale.path() / "de_CH" / "LC_MESSAGES" / "default.mo");
    translator.SelectLanguage("de_CH");
    EXPECT_EQ(translator.Translate("New"), "Neu");
    EXPECT_TRUE(reports.empty());
}

TEST_F(TranslatorTest, EmptyCodeSelectsTheSystemLanguage) {
    // Linux takes the system's language from the locale variables, Windows from the user's
    // locale, whatever it is where the test runs.
    ScopedEnv all("LC_ALL", "de_AT.UTF-8@euro");
    const std::string system = SystemLanguage();
#ifndef _WIN32
    ASSERT_EQ(system, "de_AT");
#endif
    ASSERT_GE(system.size(), 2u);
    Install(system.substr(0, 2), "new");
    translator.SelectLanguage("");
    EXPECT_EQ(translator.ActiveLanguage(), system);
    EXPECT_EQ(translator.Translate("New"), "Neu");
}

#ifndef _WIN32
TEST(SystemLanguage, ComesFromTheFirstSetLocaleVariable) {
    struct Case {
        std::optional<std::string> all, messages, lang;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"de_AT.UTF-8", "fr_FR", "it_IT", "de_AT"},
        {"", "fr_FR.ISO-8859-1", "it_IT", "fr_FR"},
        {std::nullopt, std::nullopt, "sr_RS@latin", "sr_RS"},
        {std::nullopt, std::nullopt, "pt", "pt"},
        {"C", "fr_FR", "it_IT", "en_US"},  // the first set one decides, C means none
        {std::nullopt, "POSIX", "it_IT", "en_US"},
        {std::nullopt, std::nullopt, "C.UTF-8", "en_US"},
        {std::nullopt, std::nullopt, std::nullopt, "en_US"},
    };
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(SystemLanguage(), c.expected)
            << c.all.value_or("-") << " " << c.messages.value_or("-") << " "
            << c.lang.value_or("-");
    }
}
#endif

TEST(LocaleFolder, DefaultsToLocaleBesideTheExecutable) {
    ScopedEnv unset("QUILLPACK_LOCALE_DIR", std::nullopt);
    Translator translator;
#ifdef _WIN32
    // The build folder has another name under Windows; the program's own name must fit.
    EXPECT_TRUE(fs::exists(fs::path(ExecutableFolder()) / "localisation_tests.exe"));
    EXPECT_EQ(translator.LocaleFolder(), ExecutableFolder() + "\\locale");
#else
    EXPECT_EQ(fs::path(ExecutableFolder()), fs::path(QP_TEST_BINARY_DIR));
    EXPECT_EQ(translator.LocaleFolder(), ExecutableFolder() + "/locale");
#endif
    ScopedEnv set("QUILLPACK_LOCALE_DIR", "elsewhere");
    Translator overridden;
    EXPECT_EQ(overridden.LocaleFolder(), "elsewhere");
    overridden.SetLocaleFolder("explicit");
    EXPECT_EQ(overridden.LocaleFolder(), "explicit");
}

}  // namespace
}  // namespace quillpack::localisation
