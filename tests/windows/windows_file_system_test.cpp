/*
 * Runs NativeFileSystem against the real Windows file system and checks what it returns, throws
 * and leaves on disk. A test starts with an empty temporary folder, prepares files through the
 * support helpers or direct system calls, calls the file system under test, and then reads the
 * outcome back by a separate route, so that one wrong path conversion cannot hide another. Names
 * are passed as UTF-8 throughout. Failures to open or create arrive as FileError and are caught by
 * the fixture, while listing, renaming, removing and anchoring report by a false result. Handles
 * and anchors have to be released before a test ends, since the folder is deleted with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "packaging/file_error.h"
#include "platform/native_file_system.h"
#include "platform/system_texts.h"
#include "windows_test_support.h"

using namespace quillpack::packaging;

namespace quillpack::wintest {
namespace {

using platform::NativeFileSystem;

// Googletest builds a new fixture for each test, so no test sees the files or the anchor of
// another.
class WindowsFileSystemTest : public ::testing::Test {
  protected:
    // Declared before fs and therefore destroyed after it: the tree is removed once the file
    // system object is gone.
    TempFolder dir;
    NativeFileSystem fs;

    // The kind of failure a call raised, or nothing when it raised none.
    template <typename Call>
    static std::optional<FileError> FailureOf(Call call) {
        // Only FileError is turned into a result. An exception of another type leaves this
        // function and fails the test. The result of the call is discarded, so a source or sink
        // that did open is let go at once.
        try {
            call();
        } catch (const FileError& error) {
            return error;
        }
        return std::nullopt;
    }
};

// Names beyond code page 1252 and paths past MAX_PATH, in full or joined to the current
// folder, through every call.
TEST_F(WindowsFileSystemTest, EveryCallTakesAnyNameAndPathsBeyondMaxPath) {
    // Six Cyrillic letters in 12 bytes, then three Japanese characters in 9 bytes, then one emoji
    // in 4 bytes, which UTF-16 has to carry as a surrogate pair.
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    const std::string smile = "\xF0\x9F\x99\x82";
    const std::string deep =
        dir / (privet + std::string(100, 'p')) + "\\" + nihongo + std::string(100, 'n');
    ASSERT_TRUE(MakeFolder(dir / (privet + std::string(100, 'p'))));
    ASSERT_TRUE(MakeFolder(deep));
    ASSERT_GT(deep.size() + 10, static_cast<std::size_t>(MAX_PATH));

    // The current folder belongs to the whole process, and Windows does not delete a folder that
    // is some process's current one. It is saved here and put back at the end, before the fixture
    // removes the tree.
    wchar_t previous[MAX_PATH + 1];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir / (privet + std::string(100, 'p'))).c_str()));
    const std::string relative = nihongo + std::string(100, 'n');
    // The relative name is 9 + 100 = 109 bytes, well within the limit by itself. It becomes a long
    // path only when joined to the current folder, so a check of the given text's length alone
    // would miss it.
    ASSERT_LT(relative.size() + 10, static_cast<std::size_t>(MAX_PATH));

    // Both spellings lead to the same folder. The first pass removes its file at the end, which is
    // what lets the exclusive create and the exact listing succeed again in the second.
    for (const std::string& folder : {deep, relative}) {
        SCOPED_TRACE(folder);
        const std::string file = folder + "\\caf\xC3\xA9" + smile + ".php";
        auto sink = fs.Create(file, CreateMode::Exclusive);
        sink->Write("<?php", 5);
        sink->Close();
        sink.reset();
        EXPECT_TRUE(fs.IsFile(file));
        EXPECT_TRUE(fs.Exists(file));
        EXPECT_TRUE(fs.IsFolder(folder));
        EXPECT_TRUE(fs.FolderIdentity(folder).has_value());
        std::vector<FolderEntry> entries;
        ASSERT_TRUE(fs.ListFolder(folder, entries));
        std::vector<std::string> names;
        for (const FolderEntry& entry : entries)
            names.push_back(entry.name);
        EXPECT_EQ(names, (std::vector<std::string>{".", "..", "caf\xC3\xA9" + smile + ".php"}));
        fs.SetAttributes(file, kAttrReadOnly | kAttrArchive);
        // Emptied first, so the check does not depend on whether ListFolder replaces or extends
        // what the vector holds. The file is the last entry, after the two dot entries, as the
        // listing above has shown.
        entries.clear();
        ASSERT_TRUE(fs.ListFolder(folder, entries));
        EXPECT_EQ(entries.back().attributes, kAttrReadOnly | kAttrArchive);
        EXPECT_EQ(std::string(fs.ReadAll(file).data(), 5), "<?php");
        // Windows refuses to delete a read-only file, so the bit has to come off before the Remove
        // below.
        fs.SetAttributes(file, kAttrArchive);
        const std::string moved = folder + "\\" + privet + ".php";
        ASSERT_TRUE(fs.Rename(file, moved));
        EXPECT_FALSE(fs.Exists(file));
        char bytes[8] = {};
        // The buffer has room for 8 bytes and the file holds 5, so the count shows the end of the
        // file. The source is a temporary that dies with this statement and leaves no handle open
        // to block Remove.
        EXPECT_EQ(fs.OpenRead(moved)->Read(bytes, sizeof bytes), 5u);
        EXPECT_TRUE(fs.Remove(moved));
        EXPECT_FALSE(fs.Exists(moved));
    }
    ::SetCurrentDirectoryW(previous);
}

TEST_F(WindowsFileSystemTest, SeparatorIsTheBackslash) {
    EXPECT_EQ(fs.Separator(), '\\');
}

TEST_F(WindowsFileSystemTest, ListsEveryEntryWithTheWordTheSystemReports) {
    const std::vector<TreeEntry> made = {
        {"plain.php", 0, false},
        {"hidden.php", FILE_ATTRIBUTE_HIDDEN, false},
        {"system.php", FILE_ATTRIBUTE_SYSTEM, false},
        {"readonly.php", FILE_ATTRIBUTE_READONLY, false},
        {"sub", 0, true},
        {"hiddensub", FILE_ATTRIBUTE_HIDDEN, true},
    };
    ASSERT_TRUE(MakeTree(dir.path(), made));
    // Has to follow MakeTree, which fills each file with its own name, here 9 bytes. It works on
    // plain.php because that file has no mark: CREATE_ALWAYS is denied on an existing hidden or
    // system file unless the same attributes are asked for.
    ASSERT_TRUE(PutFile(dir / "plain.php", std::string(12345, 'p')));

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(fs.ListFolder(dir.path(), entries));

    // The order is the system's: the wide listing of the standard library sees the same one.
    std::vector<std::string> listed;
    for (const FolderEntry& entry : entries) {
        if (entry.name != "." && entry.name != "..")
            listed.push_back(entry.name);
    }
    std::vector<std::string> expected;
    // The standard iterator leaves out "." and "..", which is why they were dropped from the other
    // list too. The vectors are compared unsorted, so a change of order fails as well.
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        expected.push_back(item.path().filename().string());
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(entries.size(), made.size() + 2)
        << "\".\" and \"..\" are listed as the system gives them";

    for (const FolderEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..") {
            EXPECT_NE(entry.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << entry.name;
            continue;
        }
        // The whole word is compared, not just the bits the tests set, so a bit lost or added by
        // the listing shows.
        EXPECT_EQ(entry.attributes, AttributesOf(dir / entry.name)) << entry.name;
        // Files come with their sizes, folders without.
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
            EXPECT_EQ(entry.size, std::nullopt) << entry.name;
        else
            EXPECT_EQ(entry.size, FileBytes(dir / entry.name).size()) << entry.name;
    }
    // A name that was not listed gives all ones, the same value as INVALID_FILE_ATTRIBUTES.
    auto wordOf = [&](const std::string& name) {
        for (const FolderEntry& entry : entries) {
            if (entry.name == name)
                return entry.attributes;
        }
        return std::uint32_t{0xFFFFFFFF};
    };
    EXPECT_EQ(FileBytes(dir / "plain.php").size(), 12345u);
    EXPECT_NE(wordOf("hidden.php") & kAttrHidden, 0u);
    EXPECT_NE(wordOf("system.php") & kAttrSystem, 0u);
    EXPECT_NE(wordOf("readonly.php") & kAttrReadOnly, 0u);
    EXPECT_EQ(wordOf("sub"), kAttrDirectory);
    // The folder was marked with the hidden bit alone. SetFileAttributesW cannot take the folder
    // bit away, so both are read back.
    EXPECT_EQ(wordOf("hiddensub"), kAttrDirectory | kAttrHidden);
}

TEST_F(WindowsFileSystemTest, ListingFailsForWhatIsNoFolder) {
    ASSERT_TRUE(PutFile(dir / "file.php", "x"));
    // Three ways to fail: the last name is missing, the path is a file, or a folder on the way is
    // missing. In each the vector stays empty and a reason is given.
    for (const std::string& path : {dir / "missing", dir / "file.php", dir / "missing\\deeper"}) {
        std::vector<FolderEntry> entries;
        std::string reason;
        EXPECT_FALSE(fs.ListFolder(path, entries, &reason)) << path;
        EXPECT_TRUE(entries.empty()) << path;
        EXPECT_NE(reason, "") << path;  // the system's words, for the command line's error line
    }
}

TEST_F(WindowsFileSystemTest, SettingArchiveClearsEveryOtherBitButTheFolderBit) {
    const std::vector<std::pair<std::string, DWORD>> files = {
        {"hidden.php", FILE_ATTRIBUTE_HIDDEN},
        {"system.php", FILE_ATTRIBUTE_SYSTEM},
        {"readonly.php", FILE_ATTRIBUTE_READONLY},
        {"all.php", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& [name, set] : files) {
        ASSERT_TRUE(PutFile(dir / name, name));
        ASSERT_TRUE(::SetFileAttributesA((dir / name).c_str(), set));
        // The given word replaces the old one instead of being added to it: all.php goes from 0x7
        // (read-only, hidden, system) to 0x20.
        fs.SetAttributes(dir / name, kAttrArchive);
        EXPECT_EQ(AttributesOf(dir / name), kAttrArchive) << name;
    }
    ASSERT_TRUE(MakeFolder(dir / "folder"));
    ASSERT_TRUE(::SetFileAttributesA((dir / "folder").c_str(),
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    fs.SetAttributes(dir / "folder", kAttrArchive);
    // Folder and archive; the archive bit itself is kept only where the file system keeps it.
    EXPECT_EQ(AttributesOf(dir / "folder") | kAttrArchive, kAttrDirectory | kAttrArchive);
    fs.SetAttributes(dir / "missing", kAttrArchive);  // passes silently
}

TEST_F(WindowsFileSystemTest, FileFolderAndExistenceTests) {
    ASSERT_TRUE(PutFile(dir / "file.php", "x"));
    ASSERT_TRUE(PutFile(dir / "hidden.php", "x"));
    ASSERT_TRUE(::SetFileAttributesA((dir / "hidden.php").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(MakeFolder(dir / "folder"));
    struct Case {
        std::string path;
        bool file, folder, exists;
    };
    // The hidden file counts like any other, and FOLDER finds folder because Windows compares
    // names without regard to case by default. A path that goes on below a file is nothing at all,
    // not an error.
    const Case cases[] = {
        {dir / "file.php", true, false, true},  {dir / "hidden.php", true, false, true},
        {dir / "folder", false, true, true},    {dir / "FOLDER", false, true, true},
        {dir / "missing", false, false, false}, {dir / "file.php\\x", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs.IsFile(c.path), c.file) << c.path;
        EXPECT_EQ(fs.IsFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(fs.Exists(c.path), c.exists) << c.path;
    }
}

TEST_F(WindowsFileSystemTest, FolderIdentityFollowsTheFolderNotItsSpelling) {
    ASSERT_TRUE(MakeFolder(dir / "site"));
    ASSERT_TRUE(MakeFolder(dir / "other"));
    const auto identity = fs.FolderIdentity(dir / "site");
    // Checked before the comparisons, because two empty optionals are equal and would let them
    // pass.
    ASSERT_TRUE(identity.has_value());
    // Letter case, a detour through ".." and a trailing separator change the text of the path but
    // not the folder it reaches.
    EXPECT_EQ(fs.FolderIdentity(dir / "SITE"), identity);
    EXPECT_EQ(fs.FolderIdentity(dir / "other\\..\\site"), identity);
    EXPECT_EQ(fs.FolderIdentity(dir / "site\\"), identity);
    EXPECT_NE(fs.FolderIdentity(dir / "other"), identity);
    EXPECT_FALSE(fs.FolderIdentity(dir / "missing").has_value());
}

TEST_F(WindowsFileSystemTest, AnOpenSourceMayBeReadButNotWrittenByOthers) {
    const std::string path = dir / "page.php";
    ASSERT_TRUE(PutFile(path, "<?php echo 1;"));
    auto source = fs.OpenRead(path);

    HANDLE reader = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE)
        ::CloseHandle(reader);

    // This open shares both reading and writing, so it does not object to the source itself. A
    // sharing violation can then only come from the source's refusal to let others write.
    HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE)
        ::CloseHandle(writer);

    char buffer[64];
    EXPECT_EQ(source->Read(buffer, sizeof buffer), 13u);
    EXPECT_EQ(std::string(buffer, 13), "<?php echo 1;");
    source.reset();

    // Share mode 0 asks for the file alone and succeeds only when no other handle to it is open,
    // so it proves that the reset closed the source.
    writer = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "closing the source gives the file free";
    if (writer != INVALID_HANDLE_VALUE)
        ::CloseHandle(writer);
}

TEST_F(WindowsFileSystemTest, OpeningFailsForMissingFoldersAndLockedFiles) {
    ASSERT_TRUE(MakeFolder(dir / "folder"));
    const std::string locked = dir / "locked.php";
    ASSERT_TRUE(PutFile(locked, "x"));
    // Opened with share mode 0, which turns away further opens of the file until the handle is
    // closed. It is closed at the end of the test, so that the fixture can delete the file.
    HANDLE holder =
        ::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    for (const std::string& path : {dir / "missing.php", dir / "folder", locked}) {
        auto openFailure = FailureOf([&] { fs.OpenRead(path); });
        ASSERT_TRUE(openFailure.has_value()) << path;
        EXPECT_EQ(openFailure->kind(), FileError::Kind::CannotOpen) << path;
        EXPECT_EQ(openFailure->path(), path);
        EXPECT_EQ(std::string(openFailure->what()), "Cannot open file " + path);

        auto readAllFailure = FailureOf([&] { fs.ReadAll(path); });
        ASSERT_TRUE(readAllFailure.has_value()) << path;
        EXPECT_EQ(readAllFailure->kind(), FileError::Kind::CannotOpen) << path;
    }
    ::CloseHandle(holder);
}

TEST_F(WindowsFileSystemTest, ReadsComeShortOnlyAtTheEnd) {
    // Multiplying by 7, which has no factor in common with 256, brings up every byte value,
    // including zero, CR, LF and 0x1A. A read that treated the file as text would alter the data.
    std::string bytes(10000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(PutFile(dir / "data.bin", bytes));

    auto source = fs.OpenRead(dir / "data.bin");
    std::string back;
    std::vector<std::size_t> counts;
    char buffer[4096];
    // Ends at a count of 0, not at the first short one, so both are recorded: 10000 = 4096 + 4096
    // + 1808, then 0.
    for (;;) {
        const std::size_t got = source->Read(buffer, sizeof buffer);
        counts.push_back(got);
        back.append(buffer, got);
        if (got == 0)
            break;
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{4096, 4096, 1808, 0}));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(fs.ReadAll(dir / "data.bin").view(), bytes);
    // Large enough for the block kept for huge texts.
    const std::string large(3u << 20, 'Q');
    ASSERT_TRUE(PutFile(dir / "large.txt", large));
    EXPECT_EQ(fs.ReadAll(dir / "large.txt").view(), large);
    // An empty file is a valid one: ReadAll gives an empty view and does not throw.
    ASSERT_TRUE(PutFile(dir / "empty", ""));
    EXPECT_EQ(fs.ReadAll(dir / "empty").view(), "");
}

TEST_F(WindowsFileSystemTest, CreateReplacesOrRefusesAndSharesWithNobody) {
    const std::string path = dir / "out.php";
    // At 27 bytes this is longer than the 8 bytes written later, so a replacement that did not cut
    // the file would leave a tail.
    ASSERT_TRUE(PutFile(path, "an older and longer content"));

    auto exclusive = FailureOf([&] { fs.Create(path, CreateMode::Exclusive); });
    ASSERT_TRUE(exclusive.has_value());
    EXPECT_EQ(exclusive->kind(), FileError::Kind::CannotCreate);
    EXPECT_EQ(FileBytes(path), "an older and longer content");

    auto sink = fs.Create(path, CreateMode::Replace);
    HANDLE other = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "a file being written is shared with nobody";
    if (other != INVALID_HANDLE_VALUE)
        ::CloseHandle(other);
    sink->Write("new", 3);
    // A write of no bytes adds nothing and does not end the file; the next write carries on behind
    // "new".
    sink->Write("", 0);
    sink->Write(" text", 5);
    sink->Close();
    sink.reset();
    EXPECT_EQ(FileBytes(path), "new text");
    // The system may set the archive bit on a new file or report it as normal. Both are masked
    // out, and no other bit may remain.
    EXPECT_EQ(AttributesOf(path) & ~DWORD{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL}, 0u);

    auto fresh = fs.Create(dir / "fresh.php", CreateMode::Exclusive);
    // This sink is closed but not reset. FileBytes does not share writing, so its success shows
    // that Close alone releases the handle, and that a file without writes exists and is empty.
    fresh->Close();
    EXPECT_EQ(FileBytes(dir / "fresh.php"), "");

    ASSERT_TRUE(MakeFolder(dir / "folder"));
    for (const std::string& bad : {dir / "missing\\out.php", dir / "folder"}) {
        for (CreateMode mode : {CreateMode::Replace, CreateMode::Exclusive}) {
            auto failure = FailureOf([&] { fs.Create(bad, mode); });
            ASSERT_TRUE(failure.has_value()) << bad;
            EXPECT_EQ(failure->kind(), FileError::Kind::CannotCreate);
            EXPECT_EQ(std::string(failure->what()), "Cannot create file " + bad);
        }
    }
}

// A file a run makes holds project source: its owner's alone from the start, in either mode,
// whatever the folder or an earlier file of the name allows. Once moved into place it has
// the access of any new file of the folder. (Wine keeps an access list as the file's Unix
// mode, and reads it back with the system's entry beside the user's.)
TEST_F(WindowsFileSystemTest, CreatedFilesAreTheOwnersAloneUntilMovedIntoPlace) {
    const std::string folder = dir / "caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    ASSERT_TRUE(MakeFolder(folder));
    ASSERT_TRUE(PutFile(folder + "\\plain.php", "made as any program makes a file"));
    // The access list an ordinary new file gets in this folder, kept as the measure for the files
    // moved into place below.
    const std::string plain = AccessListOf(folder + "\\plain.php");
    ASSERT_FALSE(OthersWithAccess(folder + "\\plain.php").empty())
        << "others may read a new file here, so that the check below can fail: " << plain;
    // Created the ordinary way, so it has the folder's usual access. Replace must not leave that
    // access on the file it writes.
    ASSERT_TRUE(PutFile(folder + "\\old.~tmp", "an earlier file of the name"));
    struct Case {
        const char* name;
        CreateMode mode;
    };
    for (const Case& c :
         {Case{"new.~tmp", CreateMode::Exclusive}, Case{"old.~tmp", CreateMode::Replace},
          Case{"fresh.~tmp", CreateMode::Replace}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "\\" + c.name;
        auto sink = fs.Create(path, c.mode);
        // Checked before the first write, so that there is no moment when content is open to
        // others. An unreadable list yields a "<...>" entry and fails here too.
        EXPECT_EQ(OthersWithAccess(path), std::vector<std::string>{})
            << "while it is written: " << AccessListOf(path);
        sink->Write("PD9waHA=", 8);
        sink->Close();
        sink.reset();
        EXPECT_EQ(OthersWithAccess(path), std::vector<std::string>{})
            << "once written: " << AccessListOf(path);
        EXPECT_EQ(FileBytes(path), "PD9waHA=");

        // The target name is the same in each pass, so from the second pass on the rename also
        // replaces an existing file.
        const std::string placed = folder + "\\placed_qLp.php";
        ASSERT_TRUE(fs.Rename(path, placed));
        // An ordinary move within a folder takes a file's access list along, so equality here
        // means that Rename brought in the folder's own rules.
        EXPECT_EQ(AccessListOf(placed), plain) << "in place";
        EXPECT_EQ(FileBytes(placed), "PD9waHA=");
    }
}

// The project folder is held through the wide calls, whatever its name: nobody moves it
// while it is anchored, and anyone may once the anchor is let go.
TEST_F(WindowsFileSystemTest, AnAnchoredFolderOfAnyNameStaysWhereItIs) {
    for (const std::string name :
         {"projet caf\xC3\xA9", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
          "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82", "plain"}) {
        SCOPED_TRACE(name);
        const std::string project = dir / name;
        const std::string moved = dir / (name + " moved");
        ASSERT_TRUE(MakeFolder(project));
        ASSERT_TRUE(PutFile(project + "\\index.php", "<?php"));
        ASSERT_TRUE(fs.AnchorAt(project));
        // Tried with the system call itself, as another program would do it, and not through fs.
        EXPECT_FALSE(::MoveFileW(Native(project).c_str(), Native(moved).c_str()));
        EXPECT_EQ(fs.ReadAll(project + "\\index.php").view(), "<?php");
        // An empty path lets the anchor go. The same move then succeeds, which shows that the
        // anchor was what stopped it before.
        EXPECT_TRUE(fs.AnchorAt(""));
        EXPECT_TRUE(::MoveFileW(Native(project).c_str(), Native(moved).c_str()));
    }
    EXPECT_FALSE(fs.AnchorAt(dir / "missing"));
}

TEST_F(WindowsFileSystemTest, RemoveAndRenameOverAnExistingFile) {
    ASSERT_TRUE(PutFile(dir / "part", "complete"));
    ASSERT_TRUE(PutFile(dir / "site_qLp.php", "old"));
    EXPECT_TRUE(fs.Rename(dir / "part", dir / "site_qLp.php"));
    EXPECT_EQ(FileBytes(dir / "site_qLp.php"), "complete");
    EXPECT_FALSE(fs.Exists(dir / "part"));
    std::string reason;
    // The first rename used up "part", so the source is missing now. The reason has to be the
    // system's text for exactly that error.
    EXPECT_FALSE(fs.Rename(dir / "part", dir / "site_qLp.php", &reason));
    EXPECT_EQ(reason, platform::SystemReason(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(fs.Remove(dir / "site_qLp.php"));
    EXPECT_FALSE(fs.Exists(dir / "site_qLp.php"));
    // Removing what is already gone gives false and does not throw.
    EXPECT_FALSE(fs.Remove(dir / "site_qLp.php"));
}

}  // namespace
}  // namespace quillpack::wintest
