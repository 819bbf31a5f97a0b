/*
 * Checks how the language code kept in the current user's registry is read, acted on and written.
 * The reading tests set up the key with direct registry calls and then run a SettingsStore over
 * it, through ReadStoredLanguage or, together with a Translator, through RunLanguageStep. The
 * writing test goes the other way and reads the outcome back with direct calls. No key gives
 * en_US, a key without the value gives an empty code and the system's language, and a value of the
 * wrong type gives an error plus en_US.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "localisation/language_step.h"
#include "localisation/system_locale.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "windows_test_support.h"

using namespace quillpack::packaging;

namespace quillpack::wintest {
namespace {

using localisation::ReadStoredLanguage;
using localisation::RunLanguageStep;
using localisation::Translator;
using platform::SettingsError;
using platform::SettingsStore;

// Relative to HKEY_CURRENT_USER. RemoveKey spells out the parent key and the last test the full
// location, so a change here has to be made there too.
constexpr char kKey[] = "Software\\Tallowmere\\Quillpack";

// Each test starts and ends with no key at all; the registry is reached through its own calls,
// not through the store under test. ctest runs these tests one at a time.
class StoredLanguageTest : public ::testing::Test {
  protected:
    void SetUp() override { RemoveKey(); }
    void TearDown() override { RemoveKey(); }

    // Results are ignored because the key is often absent. The second call removes the parent only
    // when it has no other subkeys, since RegDeleteKeyA refuses a key that still has some.
    static void RemoveKey() {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tallowmere");
    }
    static bool KeyIsThere() {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        ::RegCloseKey(key);
        return true;
    }
    static void MakeKey() {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    // Takes the size in bytes and stores exactly that many, so a test can leave out the terminator
    // or cut a character in half. The create call opens the key if it already exists. A failed
    // ASSERT leaves only this helper, not the calling test.
    static void PutValue(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetValueExW(key, L"Language", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    // A text value as the registry holds it: UTF-16, terminator included.
    static void PutText(const std::string& text) {
        const std::wstring wide = Wide(text);
        PutValue(REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    }
    // Returns a marker in angle brackets when there is no key or no text, so neither case can pass
    // for a stored empty string, which comes back as L"".
    static std::wstring StoredText() {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return L"<no key>";
        DWORD type = 0;
        wchar_t data[64] = {};
        // Offers 126 of the 128 bytes, so the last element stays zero and ends the text even if
        // the value has no terminator. A value over 63 units fails the query and yields the
        // marker.
        DWORD size = sizeof data - sizeof(wchar_t);
        const LONG result = ::RegQueryValueExW(key, L"Language", nullptr, &type,
                                               reinterpret_cast<BYTE*>(data), &size);
        ::RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_SZ)
            return L"<no text value>";
        return data;
    }

    // A translator that finds no catalog, so every text stays English.
    Translator translator;
    TempFolder noCatalogs;
    // Has to run before the language step wherever a test compares the message, which is expected
    // in English.
    void SetUpTranslator() { translator.SetLocaleFolder(noCatalogs.path()); }
};

TEST_F(StoredLanguageTest, NoKeyGivesTheDefaultAndWritesNothing) {
    SettingsStore store;
    EXPECT_FALSE(store.KeyExists());
    SetUpTranslator();
    const auto step = RunLanguageStep(translator, store);
    EXPECT_EQ(step.stored.code, "en_US");
    EXPECT_FALSE(step.stored.error.has_value());
    EXPECT_EQ(step.message, "");
    EXPECT_EQ(translator.ActiveLanguage(), "en_US");
    EXPECT_FALSE(KeyIsThere()) << "reading the stored language creates no key";
    EXPECT_FALSE(store.Open(false));
}

// Unlike a missing key, a missing value is no reason for en_US: the stored code is empty and the
// translator follows the system.
TEST_F(StoredLanguageTest, AKeyWithoutTheValueGivesTheSystemsLanguage) {
    MakeKey();
    SettingsStore store;
    EXPECT_TRUE(store.KeyExists());
    SetUpTranslator();
    const auto step = RunLanguageStep(translator, store);
    EXPECT_EQ(step.stored.code, "");
    EXPECT_FALSE(step.stored.error.has_value());
    EXPECT_EQ(translator.ActiveLanguage(), localisation::SystemLanguage());
    EXPECT_FALSE(translator.ActiveLanguage().empty());
}

// Any text, outside the ANSI code page too; blanks at either end stay.
const std::string kCodes[] = {
    "de_AT", "", " pt_BR ", "caf\xC3\xA9", "\xD1\x80\xD1\x83", "\xE6\x97\xA5\xF0\x9F\x99\x82"};

TEST_F(StoredLanguageTest, TextValuesAreReadInFull) {
    // A new store for each read, so nothing held from the previous value can answer for the
    // current one.
    const auto readBack = [] {
        SettingsStore store;
        return ReadStoredLanguage(store).code;
    };
    for (const std::string& code : kCodes) {
        PutText(code);
        EXPECT_EQ(readBack(), code);
    }
    // Stored without a terminator, or with an odd byte at the end.
    PutValue(REG_SZ, L"de_AT", 5 * sizeof(wchar_t));
    EXPECT_EQ(readBack(), "de_AT");
    // Three bytes are 'd', its zero byte and the low byte of 'e'; the half character is dropped,
    // leaving "d".
    PutValue(REG_SZ, L"de", 3);
    EXPECT_EQ(readBack(), "d");
}

TEST_F(StoredLanguageTest, AValueOfAnotherTypeIsReportedAndTheDefaultTaken) {
    const DWORD number = 1031;
    const BYTE bytes[] = {'d', 'e', 0};
    struct Case {
        DWORD type;
        const void* data;
        DWORD size;
    };
    for (const Case& c : {Case{REG_DWORD, &number, sizeof number},
                          Case{REG_BINARY, bytes, sizeof bytes}, Case{REG_MULTI_SZ, "de\0\0", 4}}) {
        PutValue(c.type, c.data, c.size);
        SettingsStore store;
        SetUpTranslator();
        // Asks for another language first, so that en_US below has to come from the step rather
        // than from a translator nobody had touched.
        translator.SelectLanguage("fr");
        const auto step = RunLanguageStep(translator, store);
        ASSERT_TRUE(step.stored.error.has_value()) << c.type;
        EXPECT_EQ(step.stored.error->kind(), SettingsError::Kind::InvalidType);
        EXPECT_EQ(step.message, "Invalid data type for 'Language'");
        EXPECT_EQ(step.stored.code, "en_US");
        EXPECT_EQ(translator.ActiveLanguage(), "en_US");
    }
}

TEST_F(StoredLanguageTest, WritingCreatesTheKeyWithATextValue) {
    SettingsStore store;
    EXPECT_FALSE(store.Open(false));
    ASSERT_TRUE(store.Open(true));
    for (const std::string& code : kCodes) {
        store.WriteText("Language", code);
        // Read while the store is still open, so a write must be visible without waiting for
        // Close. Each pass overwrites the value of the one before, the empty code included.
        EXPECT_EQ(StoredText(), Wide(code)) << code;
    }
    store.Close();
    EXPECT_EQ(store.Location(), "HKEY_CURRENT_USER\\Software\\Tallowmere\\Quillpack");
}

}  // namespace
}  // namespace quillpack::wintest
