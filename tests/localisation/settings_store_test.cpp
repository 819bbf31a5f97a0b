// The per-user settings store as a file under XDG_CONFIG_HOME.
#ifndef _WIN32

#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "catalog_support.h"

using namespace quillpack::packaging;

namespace quillpack::platform {
namespace {

using quillpack::testing::ReadBytes;
using quillpack::testing::ScopedEnv;
using quillpack::testing::TempFolder;
using quillpack::testing::WriteBytes;
namespace fs = std::filesystem;

// Store and Load each work through a SettingsStore of their own, so a value read back has passed
// through the file and not through an object's memory.
class SettingsStoreTest : public ::testing::Test {
  protected:
    fs::path File() const { return config.path() / "Tallowmere" / "Quillpack.conf"; }

    // A failed ASSERT_TRUE leaves this function but not the test that called it, which runs on
    // with the old file.
    void Store(const std::string& value) {
        SettingsStore store;
        ASSERT_TRUE(store.Open(true));
        store.WriteText(kLanguageValueName, value);
    }
    // Gives nullopt both when the key cannot be opened and when it holds no such value. Opening
    // with false creates nothing, so loading leaves the disk as it was.
    std::optional<std::string> Load() {
        SettingsStore store;
        if (!store.Open(false))
            return std::nullopt;
        return store.ReadText(kLanguageValueName);
    }

    TempFolder config;
    // Initialised after `config`, whose path it needs.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.str()};
};

// Without a file the store can still tell its location. On a store that is not open, reading
// answers with nothing while writing throws, and neither leaves a folder behind.
TEST_F(SettingsStoreTest, NoFileMeansNoKeyAndNothingIsCreated) {
    SettingsStore store;
    EXPECT_EQ(fs::path(store.Location()), File());
    EXPECT_FALSE(store.KeyExists());
    EXPECT_FALSE(store.Open(false));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.ReadText(kLanguageValueName));
    EXPECT_THROW(store.WriteText(kLanguageValueName, "de"), SettingsError);
    EXPECT_FALSE(fs::exists(config.path() / "Tallowmere"));
}

TEST_F(SettingsStoreTest, OpeningWithCreateMakesTheFileAndAPlainValueReadsPlainly) {
    Store("de_AT");
    // The exact bytes matter here: a value without special characters is written without quotes,
    // under the [General] section.
    EXPECT_EQ(ReadBytes(File()), "[General]\nLanguage=de_AT\n");
    EXPECT_EQ(Load(), "de_AT");
    SettingsStore store;
    EXPECT_TRUE(store.KeyExists());
}

TEST_F(SettingsStoreTest, EveryByteStringRoundTrips) {
    // Picked for what a line-based file could lose or misread: blanks at the ends, quotes,
    // backslashes, line breaks, control bytes, comment and section marks, and bytes that are not
    // UTF-8. The string with a NUL needs its length given, 3 + 1 + 6 = 10, or it would end at
    // "nul". The text \x41 must come back as four characters and not as the letter A.
    const std::vector<std::string> values = {"",
                                             "de",
                                             " de",
                                             "de ",
                                             "  ",
                                             "\t",
                                             "\"de\"",
                                             "\"",
                                             "a\"b",
                                             "back\\slash\\",
                                             "line\nbreak\n",
                                             "\r\n",
                                             "cr\rend",
                                             "\x01\x1f\x7f",
                                             "ümlaut ß",
                                             "=a=b=",
                                             "; not a comment",
                                             "# nor this",
                                             "[General]",
                                             std::string("nul\0inside", 10),
                                             "\\x41 stays",
                                             "\xff\xfe"};
    for (const std::string& value : values) {
        // Each value overwrites the one before in the same file, so a leftover piece of an earlier
        // entry would also show in the count of lines below.
        Store(value);
        EXPECT_EQ(Load(), value) << ::testing::PrintToString(value) << " stored as "
                                 << ::testing::PrintToString(ReadBytes(File()));
        // One line per value: a line break in a value never splits the entry.
        const std::string text = ReadBytes(File());
        // Two breaks: one after [General] and one after the entry, also for a value such as
        // "line\nbreak\n" that holds two of its own.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    }
}

TEST_F(SettingsStoreTest, ReadsWhatAPersonWrote) {
    // An entry before any section and one in another section are passed over. Section and key
    // names match without regard to case, blanks and a CR around them are dropped, and the first
    // of two entries in the section wins.
    WriteBytes(File(),
               "; my settings\n"
               "Language=before-any-section\n"
               "[Other]\n"
               "Language=other\n"
               "\n"
               "  [ general ]  \r\n"
               "   # comment\r\n"
               "  language =   de_AT  \r\n"
               "Language=second\n");
    EXPECT_EQ(Load(), "de_AT");
}

TEST_F(SettingsStoreTest, WritingKeepsEverythingElseOfTheFile) {
    const std::string before =
        "; my settings\n[Other]\nKey=1\n\n[General]\nLanguage=de\nTheme=dark\n\n[Last]\nX=2\n";
    WriteBytes(File(), before);
    // The blanks at both ends force quotes in the file. The entry changes in place, and its
    // neighbours, the comment and the empty lines stay byte for byte.
    Store(" fr ");
    EXPECT_EQ(ReadBytes(File()),
              "; my settings\n[Other]\nKey=1\n\n[General]\nLanguage=\" fr \"\nTheme=dark\n\n"
              "[Last]\nX=2\n");
    EXPECT_EQ(Load(), " fr ");

    // A file without the section gains it at its end; one without the value, the value at
    // the end of the section.
    WriteBytes(File(), "[Other]\nKey=1");
    Store("de");
    // The old text had no final line break, so one is added to end Key=1, then an empty line, then
    // the new section.
    EXPECT_EQ(ReadBytes(File()), "[Other]\nKey=1\n\n[General]\nLanguage=de\n");
    WriteBytes(File(), "[General]\nTheme=dark\n\n[Other]\nKey=1\n");
    Store("de");
    // The new entry goes straight after Theme=dark, before the empty line that separates the
    // sections.
    EXPECT_EQ(ReadBytes(File()), "[General]\nTheme=dark\nLanguage=de\n\n[Other]\nKey=1\n");
}

TEST_F(SettingsStoreTest, ValueThatDoesNotDecodeIsNotText) {
    // In turn: no closing quote, an unknown escape, a hex escape with one digit instead of two, a
    // bare quote inside, a lone quote, and a final quote that is itself escaped and so closes
    // nothing.
    for (const char* written : {"\"unterminated", "\"bad \\q escape\"", "\"half \\x4\"",
                                "\"inner \" quote\"", "\"", "\"trailing backslash\\\""}) {
        // Written past the store, which would have escaped the value properly.
        WriteBytes(File(), std::string("[General]\nLanguage=") + written + "\n");
        SettingsStore store;
        ASSERT_TRUE(store.Open(false));
        try {
            store.ReadText(kLanguageValueName);
            ADD_FAILURE() << written << " was read as text";
        } catch (const SettingsError& error) {
            EXPECT_EQ(error.kind(), SettingsError::Kind::InvalidType);
            EXPECT_STREQ(error.what(), "Invalid data type for 'Language'");
            // what() has the name filled in, while the template keeps its %s.
            EXPECT_STREQ(error.messageTemplate(), "Invalid data type for '%s'");
        }
    }
}

TEST_F(SettingsStoreTest, FailuresToStoreAreReported) {
    // The configuration folder is a file: neither the key nor the value can be made.
    WriteBytes(config.path() / "Tallowmere", "a file, not a folder");
    SettingsStore store;
    // Opening reports failure through its result and does not throw; the write after it is what
    // throws.
    EXPECT_FALSE(store.Open(true));
    try {
        store.WriteText(kLanguageValueName, "de");
        ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.kind(), SettingsError::Kind::CannotSet);
        EXPECT_STREQ(error.what(), "Failed to set data for 'Language'");
    }
}

TEST_F(SettingsStoreTest, WritingThroughALinkKeepsTheLinkAndTheMode) {
    const fs::path real = config.path() / "dotfiles" / "Quillpack.conf";
    WriteBytes(real, "[General]\nLanguage=de\n");
    ::chmod(real.c_str(), 0640);
    // The link's folder has to exist before the link can be made, as no store has created it yet.
    fs::create_directories(File().parent_path());
    fs::create_symlink(real, File());
    // Goes through the link. Putting a new file at the link's own path would replace the link and
    // leave the real file with "de".
    Store("fr");
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(ReadBytes(real), "[General]\nLanguage=fr\n");
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions to
    // compare with the 0640 set above.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()),
              1);
}

// A relative XDG_CONFIG_HOME must give the same place as none at all: .config under HOME.
// Otherwise the file's location would depend on the folder the program was started from.
TEST(SettingsStoreLocation, RelativeConfigHomeIsIgnored) {
    TempFolder home;
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv homeEnv("HOME", home.str());
    EXPECT_EQ(fs::path(SettingsStore().Location()),
              home.path() / ".config" / "Tallowmere" / "Quillpack.conf");
    // Takes the variable away for the rest of the test, while HOME stays as set above.
    ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(fs::path(SettingsStore().Location()),
              home.path() / ".config" / "Tallowmere" / "Quillpack.conf");
}

}  // namespace
}  // namespace quillpack::platform

#endif
