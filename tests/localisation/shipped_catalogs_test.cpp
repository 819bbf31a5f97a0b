// The catalogs and the language list that the build puts beside the executables.
#include <gtest/gtest.h>

#include <set>

#include "catalog_support.h"
#include "localisation/interface_texts.h"
#include "localisation/language_list.h"
#include "localisation/system_locale.h"
#include "localisation/translator.h"

namespace quillpack::localisation {
namespace {

namespace fs = std::filesystem;

// The tests run from the folder that holds the executables, the catalogs and lang.lst.
const fs::path kBin = ExecutableFolder();

// The folder names below "locale" are the language codes. A directory is listed in no particular
// order, so callers must not rely on the order of the result.
std::vector<std::string> ShippedCodes() {
    std::vector<std::string> codes;
    for (const auto& entry : fs::directory_iterator(kBin / "locale"))
        codes.push_back(entry.path().filename().string());
    return codes;
}

TEST(ShippedCatalogs, TranslateEveryInterfaceTextAndKeepTheRest) {
    const std::vector<std::string> codes = ShippedCodes();
    // With no languages the loop below would check nothing and the test would pass.
    ASSERT_FALSE(codes.empty());
    for (const std::string& code : codes) {
        // A new translator for each language, so nothing of the previous one can answer for it.
        Translator translator;
        translator.SetLocaleFolder((kBin / "locale").string());
        translator.SelectLanguage(code);
        ASSERT_FALSE(translator.CatalogPath().empty()) << code;
        for (const InterfaceText& text : InterfaceTexts()) {
            // Find gives an optional, so an entry whose translation equals the original still
            // counts as translated. The comparison works both ways: a missing translation fails,
            // and so does one for a kind that must stay as it is.
            const bool translated = translator.Find(text.text).has_value();
            EXPECT_EQ(translated, ShippedCatalogsTranslate(text.kind))
                << code << ": " << ::testing::PrintToString(text.text);
        }
    }
}

// The stepped program's own lines that show a sentence are translated; code, the texts it looks
// for in PHP's messages and the lines it shares with the ordinary program are not.
TEST(ShippedCatalogs, TranslateTheSteppedProgramsShownTextsAlone) {
    // The rows are whole source lines with their tabs and quotes, because that is the form in
    // which the script's texts are looked up.
    const struct {
        std::string_view line;
        bool shows;
    } cases[] = {
        {"\treason = 'The server did not answer.';", true},
        {"\t\techo \"\\nThe server has disabled that function.\";", true},
        {"\treturn \"\\n\" . $name . ' is not a data file of this installer';", true},
        {"\t\techo 'Making  folder  now';", false},  // blanks that part the words
        {"\techo ($entry[1] < 0 ? 'Making folder ' : 'Extracting ');", false},
        {"\tif (strpos($reason, 'Allowed memory size') === 0) {", false},
        {"step('<?php echo ScriptForm(UrlForm($PHP_SELF)); ?>?action=step');", false},
        {"\t$parts = explode(' ', $line, 6); // a b c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowsText(c.line), c.shows) << c.line;

    // Counts the lines marked as shown, for the lower bound after the loop.
    std::size_t steps = 0;
    for (const InterfaceText& text : InterfaceTexts()) {
        if (text.kind == TextKind::StepsText)
            ++steps;
        // Only script lines are compared, plus whatever carries the mark; captions and log texts
        // of the windows also hold sentences and would fail the comparison.
        if (text.kind == TextKind::StepsText || text.where.starts_with("installer script") ||
            text.where.starts_with("compressed installer script")) {
            // The mark must be there exactly when the line shows a sentence and its place names
            // the stepped program. A sentence in a line placed elsewhere must not carry it.
            EXPECT_EQ(text.kind == TextKind::StepsText,
                      ShowsText(text.text) && text.where.find("stepped") != std::string::npos)
                << text.text;
        }
    }
    // Keeps the loop from passing on a list in which hardly any line is marked.
    EXPECT_GE(steps, 20u);
    Translator translator;
    translator.SetLocaleFolder((kBin / "locale").string());
    translator.SelectLanguage("de");
    // The tabs, the assignment and the quotes come back unchanged, so the translated line is still
    // valid PHP.
    EXPECT_EQ(translator.Translate("\t\treason = 'The server did not answer.';"),
              "\t\treason = 'Der Server hat nicht geantwortet.';");
}

TEST(ShippedCatalogs, HoldNoTextThatTheToolDoesNotUse) {
    // The reverse of the first test: it starts from each catalog's keys and asks whether the
    // program still has them. A set is enough, as a text used in several places needs only one
    // entry.
    std::set<std::string> used;
    for (const InterfaceText& text : InterfaceTexts())
        used.insert(text.text);
    for (const std::string& code : ShippedCodes()) {
        const fs::path file = kBin / "locale" / code / "LC_MESSAGES" / "default.mo";
        std::string problem;
        // Read directly, without a Translator, because the keys have to be listed and the reason
        // for a refusal goes into the failure message.
        std::optional<MoCatalog> catalog = MoCatalog::Parse(testing::ReadBytes(file), &problem);
        ASSERT_TRUE(catalog) << file << ": " << problem;
        // The set holds strings and its lookup takes no view, hence the conversion of each key.
        for (std::string_view key : catalog->Keys())
            EXPECT_TRUE(used.count(std::string(key)))
                << code << ": stale entry " << ::testing::PrintToString(key);
    }
}

TEST(ShippedCatalogs, GermanReadsAsExpected) {
    Translator translator;
    translator.SetLocaleFolder((kBin / "locale").string());
    translator.SelectLanguage("de_AT");  // served by the de catalog
    EXPECT_EQ(translator.Translate(texts::kMenuFile), "Datei");
    EXPECT_EQ(translator.Translate(texts::kLogFound), "%s Datei(en) gefunden!");
    EXPECT_EQ(translator.Translate(texts::kLogEncoding), "Datei wird kodiert: ");
    EXPECT_EQ(translator.Translate(texts::kInvalidDataType), "Ungültiger Datentyp für '%s'");
    // The address is the build's, whatever it is; the rest is German.
    std::string about = AboutMessage();
    // The expected text is built from the message itself, with only the maker's words exchanged.
    // If they were not in the message, replace would throw out_of_range and the test would fail
    // here.
    about.replace(about.find(texts::kAboutMaker), std::string(texts::kAboutMaker).size(),
                  "Erstellt von Tallowmere, 2026");
    std::string expected;
    // The translation has Windows line ends where the message has a bare newline, so "a\nb" is
    // expected as "a\r\nb".
    for (char c : about)
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The lookup uses a fresh, unchanged message, since the key must match as a whole.
    EXPECT_EQ(translator.Translate(AboutMessage()), expected);
    EXPECT_EQ(translator.Translate(texts::kWindowFont), "Tahoma");
    EXPECT_EQ(translator.Translate(texts::kMenuInstallerLayout), "Aufbau des Installationsskripts");
    EXPECT_EQ(translator.Translate(texts::kMenuLayoutOrdinary), "Eine Datei");
    EXPECT_EQ(translator.Translate(texts::kMenuLayoutStepped),
              "Eine Datei, in Schritten installiert");
    EXPECT_EQ(translator.Translate(texts::kMenuLayoutDataFile), "Programm und Datendatei");
}

TEST(ShippedCatalogs, FrenchReadsAsExpected) {
    Translator translator;
    translator.SetLocaleFolder((kBin / "locale").string());
    translator.SelectLanguage("fr_CA");  // served by the fr catalog
    EXPECT_EQ(translator.Translate(texts::kMenuFile), "Fichier");
    EXPECT_EQ(translator.Translate(texts::kTranslate), "Traduire");
    // The blank before the exclamation mark is a no-break space, U+00A0, as it is before the colon
    // below. An ordinary blank looks the same but would fail the comparison.
    EXPECT_EQ(translator.Translate(texts::kLogFound), "%s fichier(s) trouv\u00e9(s)\u00a0!");
    EXPECT_EQ(translator.Translate(texts::kLogLoading), "Chargement du fichier\u00a0: ");
    // The placeholder has to survive translation, because the version is put in its place later.
    EXPECT_EQ(translator.Translate(texts::kMainCaption), "Quillpack %ver");
    EXPECT_EQ(translator.Translate(texts::kLinkFont), "MS Sans Serif");
}

TEST(ShippedCatalogs, LanguageListNamesTheShippedLanguages) {
    const std::vector<std::string> list = ReadLanguageList((kBin / "lang.lst").string());
    // The set serves the lookups below; the vector is kept because its order decides which entry
    // comes first.
    const std::set<std::string> entries(list.begin(), list.end());
    // Must stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "en_US");  // what Translate picks with nothing selected
    // Checked in one direction only: a language that is listed but has no catalog passes.
    for (const std::string& code : ShippedCodes())
        EXPECT_TRUE(entries.count(code)) << code << " has a catalog but is not listed";
}

}  // namespace
}  // namespace quillpack::localisation
