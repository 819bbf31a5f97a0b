// The language step of start-up against a real settings file.
#ifndef _WIN32

#include "localisation/language_step.h"

#include <gtest/gtest.h>

#include "catalog_support.h"

using namespace quillpack::packaging;

namespace quillpack::localisation {
namespace {

using testing::ReadBytes;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;

// The order of the members matters. The folders come first because `xdg` takes its value from
// `config`, and the environment is set before the translator is built. The constructor body runs
// after all of them, so the locale folder already exists when the translator is pointed at it.
class LanguageStepTest : public ::testing::Test {
  protected:
    // An empty folder unless a test installs a catalog there, so messages stay untranslated by
    // default.
    LanguageStepTest() { translator.SetLocaleFolder(locale.str()); }

    fs::path File() const { return config.path() / "Tallowmere" / "Quillpack.conf"; }

    TempFolder config;
    TempFolder locale;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.str()};
    // The system's language, for the cases that select it.
    ScopedEnv all{"LC_ALL", "fr_CA.UTF-8"};
    Translator translator;
};

TEST_F(LanguageStepTest, StoredLanguageDecidesTheCode) {
    struct Case {
        const char* what;
        std::optional<std::string> file;  // nullopt: no file
        std::string code;                 // what the step reads
        std::string active;               // what it selects
    };
    // No file at all means English, but a file without a usable value reads as an empty code,
    // which selects the system's language: fr_CA, from LC_ALL set to fr_CA.UTF-8. Blanks inside
    // quotes are part of the code and are kept.
    const std::vector<Case> cases = {
        {"first start", std::nullopt, "en_US", "en_US"},
        {"key without a value", "[General]\n", "", "fr_CA"},
        {"value in another section", "[Other]\nLanguage=de\n", "", "fr_CA"},
        {"empty value", "[General]\nLanguage=\n", "", "fr_CA"},
        {"stored code", "[General]\nLanguage=de_AT\n", "de_AT", "de_AT"},
        {"stored with blanks", "[General]\nLanguage=\" de \"\n", " de ", " de "},
    };
    for (const Case& c : cases) {
        // Clears what the case before wrote. The first case also needs the folder to be absent,
        // since it checks at the end that the step did not create it.
        fs::remove_all(config.path() / "Tallowmere");
        if (c.file)
            WriteBytes(File(), *c.file);
        // A code that no case expects, so a step that selected nothing would be noticed.
        translator.SelectLanguage("xx");
        platform::SettingsStore store;
        LanguageStepResult result = RunLanguageStep(translator, store);
        EXPECT_EQ(result.stored.code, c.code) << c.what;
        EXPECT_FALSE(result.stored.error) << c.what;
        EXPECT_TRUE(result.message.empty()) << c.what;
        EXPECT_EQ(translator.ActiveLanguage(), c.active) << c.what;
        EXPECT_FALSE(store.IsOpen()) << c.what;
        // The step never writes.
        if (c.file)
            EXPECT_EQ(ReadBytes(File()), *c.file) << c.what;
        else
            EXPECT_FALSE(fs::exists(config.path() / "Tallowmere")) << c.what;
    }
}

TEST_F(LanguageStepTest, KeyThatCannotBeOpenedReadsAsEmpty) {
    // Something stands at the file's place but cannot be read as one.
    fs::create_directories(File());
    platform::SettingsStore store;
    EXPECT_EQ(RunLanguageStep(translator, store).stored.code, "");
    EXPECT_EQ(translator.ActiveLanguage(), "fr_CA");
}

TEST_F(LanguageStepTest, ValueOfAnotherTypeIsReportedAndTheToolStartsInEnglish) {
    // Installed under "fr" while the system's language is fr_CA, so the French message also
    // depends on falling back from the region to the plain language.
    testing::InstallCatalog(locale.path(), "fr", "invalid_type_fr");
    // The opening quote is never closed, so the value cannot be decoded as text.
    WriteBytes(File(), "[General]\nLanguage=\"broken\n");
    translator.SelectLanguage("");  // as at start: the system's language
    platform::SettingsStore store;
    LanguageStepResult result = RunLanguageStep(translator, store);
    // Must hold before the error is dereferenced in the next check.
    ASSERT_TRUE(result.stored.error);
    EXPECT_EQ(result.stored.error->kind(), platform::SettingsError::Kind::InvalidType);
    // Told in the language of the system, which was active when the value was read.
    EXPECT_EQ(result.message, "Type de données incorrect pour 'Language'");
    // The message is French but the language ends up English, so the message has to be made before
    // the switch.
    EXPECT_EQ(result.stored.code, "en_US");
    EXPECT_EQ(translator.ActiveLanguage(), "en_US");
}

// The first store is gone before the second one opens, so the code must come from the file. Its
// trailing blank shows that nothing is trimmed on the way.
TEST_F(LanguageStepTest, ChosenLanguageWrittenByTheStoreIsReadAtTheNextStart) {
    {
        platform::SettingsStore store;
        ASSERT_TRUE(store.Open(true));
        store.WriteText(platform::kLanguageValueName, "de_AT ");
    }
    platform::SettingsStore store;
    EXPECT_EQ(RunLanguageStep(translator, store).stored.code, "de_AT ");
    EXPECT_EQ(translator.ActiveLanguage(), "de_AT ");
}

}  // namespace
}  // namespace quillpack::localisation

#endif
