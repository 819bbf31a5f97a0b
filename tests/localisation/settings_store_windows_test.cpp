// The settings store in the registry of the current user, and the language step with it.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "language_step.h"
#include "settings_store.h"
#include "system_locale.h"

namespace quillpack::localisation {
namespace {

using platform::SettingsError;
using platform::SettingsStore;

// Runs the settings store and the language step against the real registry of the current user. The
// fixture remembers the stored language and deletes the key, so a test begins with no key at all,
// and afterwards it recreates what was there. Data goes in through the store and is checked with
// raw registry calls, or goes in raw and is read by the store, so the two sides check each other.
// All tests share this one key and must not run at the same time for the same user.
constexpr char kKey[] = "Software\\Tallowmere\\Quillpack";

// Gives every test an empty start and puts back what the user had stored.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HKEY key;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            hadKey_ = true;
            DWORD size = 0;
            // With a null buffer the query yields only the type and the byte count, which sizes
            // the buffer for the second query.
            if (::RegQueryValueExA(key, "Language", nullptr, &type_, nullptr, &size) ==
                ERROR_SUCCESS) {
                saved_.resize(size);
                hadValue_ = ::RegQueryValueExA(key, "Language", nullptr, &type_, saved_.data(),
                                               &size) == ERROR_SUCCESS;
                // The second query sets size to the bytes it delivered, so TearDown writes back
                // exactly that many.
                saved_.resize(size);
            }
            ::RegCloseKey(key);
        }
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    }

    void TearDown() override {
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
        // A key that was absent before the test stays absent.
        if (!hadKey_)
            return;
        HKEY key;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        // A key that existed without the value comes back without it.
        if (hadValue_)
            ::RegSetValueExA(key, "Language", 0, type_, saved_.data(),
                             static_cast<DWORD>(saved_.size()));
        ::RegCloseKey(key);
    }

    // Stores raw registry data as "Language".
    static void SetRaw(DWORD type, const void* data, DWORD size) {
        HKEY key;
        // Opens the key if it is there and creates it otherwise, so a test may call this
        // repeatedly. A failed assertion leaves only this helper, not the calling test.
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        // The size is stored as given, terminator or not, which lets a test store incomplete text.
        ASSERT_EQ(::RegSetValueExA(key, "Language", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }

  private:
    // Kept apart from hadValue_ because a key without the value is a state of its own: the
    // language step answers "" for it, but "en_US" without a key.
    bool hadKey_ = false;
    bool hadValue_ = false;
    DWORD type_ = REG_SZ;
    std::vector<BYTE> saved_;
};

TEST_F(RegistryTest, TextRoundTripsAsRegSz) {
    SettingsStore store;
    EXPECT_FALSE(store.KeyExists());
    // Open(false) does not create a missing key; Open(true) does.
    EXPECT_FALSE(store.Open(false));
    ASSERT_TRUE(store.Open(true));
    // The blanks at both ends show that neither writing nor reading trims the text.
    store.WriteText(platform::kLanguageValueName, " de_AT ");
    store.Close();

    HKEY key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    // Filled with zeros, so the comparison below finds an end even if no terminator was stored.
    char data[32] = {};
    DWORD size = sizeof data;
    ASSERT_EQ(
        ::RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
        ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(data, " de_AT ");

    SettingsStore again;
    EXPECT_TRUE(again.KeyExists());
    ASSERT_TRUE(again.Open(false));
    EXPECT_EQ(again.ReadText(platform::kLanguageValueName), " de_AT ");
    EXPECT_FALSE(again.ReadText("Missing"));
}

TEST_F(RegistryTest, TextTypesAreReadWithOrWithoutTheirTerminator) {
    SetRaw(REG_SZ, "de", 2);  // no terminator stored
    SettingsStore store;
    ASSERT_TRUE(store.Open(false));
    EXPECT_EQ(store.ReadText(platform::kLanguageValueName), "de");
    // Two letters, a zero byte, four letters and the literal's own terminator make 8 bytes;
    // reading stops at the first zero. The store stays open and still sees the new value.
    SetRaw(REG_EXPAND_SZ, "fr\0junk", 8);
    EXPECT_EQ(store.ReadText(platform::kLanguageValueName), "fr");
    // Zero bytes are an empty text, which differs from the missing value that converts to false.
    SetRaw(REG_SZ, "", 0);
    EXPECT_EQ(store.ReadText(platform::kLanguageValueName), "");
}

TEST_F(RegistryTest, ValueOfAnotherTypeIsInvalidData) {
    const DWORD number = 7;
    SetRaw(REG_DWORD, &number, sizeof number);
    SettingsStore store;
    ASSERT_TRUE(store.Open(false));
    try {
        store.ReadText(platform::kLanguageValueName);
        // Reached only if ReadText returns instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.kind(), SettingsError::Kind::InvalidType);
        EXPECT_STREQ(error.what(), "Invalid data type for 'Language'");
    }
    store.Close();
    Translator translator;
    LanguageStepResult result = RunLanguageStep(translator, store);
    // The step catches the store's error, passes its text on as the message and falls back to
    // en_US.
    EXPECT_TRUE(result.stored.error);
    EXPECT_EQ(result.message, "Invalid data type for 'Language'");
    EXPECT_EQ(translator.ActiveLanguage(), "en_US");
}

TEST_F(RegistryTest, LanguageStepReadsTheStoredLanguage) {
    Translator translator;
    SettingsStore store;
    EXPECT_EQ(RunLanguageStep(translator, store).stored.code, "en_US");
    EXPECT_FALSE(store.KeyExists());  // nothing written

    SetRaw(REG_SZ, "de", 3);
    EXPECT_EQ(RunLanguageStep(translator, store).stored.code, "de");
    EXPECT_EQ(translator.ActiveLanguage(), "de");

    HKEY key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    ::RegDeleteValueA(key, "Language");
    ::RegCloseKey(key);
    // The key is still there but the value is gone: the code is empty, and that selects the
    // system's language.
    EXPECT_EQ(RunLanguageStep(translator, store).stored.code, "");
    EXPECT_EQ(translator.ActiveLanguage(), SystemLanguage());
}

}  // namespace
}  // namespace quillpack::localisation

#endif
