/*
 * Runs the packager on real Windows folders and checks what it leaves behind: the installer
 * script, file attributes, access lists and temporaries. Some tests go in through the command line
 * with RunCli, others through CompileFixture with a NativeFileSystem, whose onMessages callback
 * lets a test look at the disk while the run is still working. Expected script lines are built
 * with FileEntryHead and FirstFileLine and searched for in the installer's bytes. Project trees
 * are built in a TempFolder, except in the drive root test, which empties a mapped drive and
 * builds its tree there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "packaging/compile_run.h"
#include "packaging/installer_format.h"
#include "platform/native_file_system.h"
#include "support/compile_fixture.h"
#include "windows_test_support.h"

using namespace quillpack::packaging;

namespace quillpack::wintest {
namespace {

using platform::NativeFileSystem;

struct CliRun {
    int status;
    std::string out, err;
};

// Calls the command line's entry function inside the test process, with string streams in place of
// the console, so a test can compare the status and both texts directly.
CliRun RunCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = cli::Run(args, out, err);
    return {status, out.str(), err.str()};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What Windows users type for help gives the help.
TEST(WindowsCli, SlashQuestionMarkShowsTheHelp) {
    const CliRun run = RunCli({"/?"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, RunCli({"--help"}).out);
    // Comparing the two outputs alone would also pass if both were empty, so one known line of the
    // help is looked for as well.
    EXPECT_TRUE(Contains(run.out, "Usage: quillpack-cli PROJECT_DIR")) << run.out;
}

// Every path below `folder` whose name ends in ".~tmp".
std::vector<std::string> TemporariesBelow(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(folder)) {
        const std::string path = folder + "\\" + name;
        // Folders are walked into whatever their name, so a folder ending in the suffix is not
        // itself reported, only matching files below it.
        if (AttributesOf(path) & FILE_ATTRIBUTE_DIRECTORY) {
            for (std::string& inner : TemporariesBelow(path))
                found.push_back(std::move(inner));
        } else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".~tmp") == 0) {
            // The name must be longer than the suffix: "a.~tmp" counts, a file called just ".~tmp"
            // does not.
            found.push_back(path);
        }
    }
    return found;
}

TEST(WindowsCompile, HiddenSystemAndReadOnlyEntriesArePackedAndLeftArchiveOnly) {
    TempFolder dir;
    const std::vector<TreeEntry> made = {
        {"plain.php", 0, false},
        {"hidden.php", FILE_ATTRIBUTE_HIDDEN, false},
        {"system.php", FILE_ATTRIBUTE_SYSTEM, false},
        {"readonly.php", FILE_ATTRIBUTE_READONLY, false},
        {"all.php", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {"hiddensub", FILE_ATTRIBUTE_HIDDEN, true},
        {"hiddensub\\inside.php", FILE_ATTRIBUTE_HIDDEN, false},
        {"readonlysub", FILE_ATTRIBUTE_READONLY, true},
        {"readonlysub\\inside.php", 0, false},
        {"archivesub", FILE_ATTRIBUTE_ARCHIVE, true},
        {"archivesub\\inside.php", 0, false},
    };
    ASSERT_TRUE(MakeTree(dir.path(), made));

    NativeFileSystem fs;
    test::CompileFixture window;
    const CompileResult result = window.Run(fs, dir.path(), "site", dir / "plain.php");
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;

    const std::string script = FileBytes(dir / "site_qLp.php");
    for (const TreeEntry& m : made) {
        const std::string path = dir / m.name;
        // Both sides get the archive bit, so it cannot decide the result, while any other leftover
        // bit does: a folder still hidden would give 50 instead of 48.
        if (m.folder) {
            // Wine keeps no archive bit on folders; Windows shows 48.
            EXPECT_EQ(AttributesOf(path) | kAttrArchive, kAttrDirectory | kAttrArchive) << m.name;
            continue;
        }
        // The match is exact, so a single hidden, system or read-only bit left on a file fails its
        // entry.
        EXPECT_EQ(AttributesOf(path), kAttrArchive) << m.name;
        std::string relative = m.name;
        // The installer writes relative paths with forward slashes, so "hiddensub\inside.php" is
        // looked for as "hiddensub/inside.php".
        for (char& c : relative) {
            if (c == '\\')
                c = '/';
        }
        // The leading line break ties the match to the start of a script line, so the same text
        // further along a line does not count.
        EXPECT_TRUE(Contains(script, "\r\n" + FileEntryHead(relative))) << m.name;
    }
    // Five files at the top and one in each of the three subfolders; the folders themselves are
    // not listed.
    EXPECT_EQ(window.fileList.size(), 8u);
    EXPECT_TRUE(TemporariesBelow(dir.path()).empty());
}

TEST(WindowsCompile, AFileHeldWithoutReadSharingStopsTheRunAndLeavesNoTemporaries) {
    TempFolder dir;
    ASSERT_TRUE(MakeFolder(dir / "sub"));
    for (const char* name : {"a.php", "b.php", "sub\\c.php", "sub\\d.php"}) {
        ASSERT_TRUE(PutFile(dir / name, name));
    }
    NativeFileSystem fs;
    std::vector<std::string> order;
    // The order is asked of CollectFiles instead of being assumed, because the count of
    // temporaries expected below depends on which file comes last.
    CollectFiles(fs, dir.path(), order);
    ASSERT_EQ(order.size(), 4u);
    // The last file in collection order, so the others have been encoded when it is reached.
    const std::string locked = order.back();
    // A share mode of 0 makes Windows refuse other attempts to open the file until this handle is
    // closed, so it has to stay open for the whole run.
    HANDLE holder =
        ::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    test::CompileFixture window;
    std::size_t mostTemporaries = 0;
    // The callback can fire many times and the temporaries are gone by the end, so the highest
    // count seen is kept.
    window.onMessages = [&] {
        mostTemporaries = std::max(mostTemporaries, TemporariesBelow(dir.path()).size());
    };
    const CompileResult result = window.Run(fs, dir.path(), "site", dir / "a.php");
    ::CloseHandle(holder);

    EXPECT_EQ(result.outcome, CompileOutcome::Failed);
    EXPECT_EQ(window.errors, std::vector<std::string>{"Cannot open file " + locked + "."});
    // Four files less the locked one: three were encoded to temporaries before the run stopped,
    // and the next check wants all of them removed.
    EXPECT_EQ(mostTemporaries, 3u);
    EXPECT_TRUE(TemporariesBelow(dir.path()).empty());
    EXPECT_FALSE(fs.Exists(dir / "site_qLp.php"));
    // Availability goes to false once and back to true once, so a failed run must also end by
    // restoring it.
    EXPECT_EQ(window.availability, (std::vector<bool>{false, true}));
    EXPECT_FALSE(Contains(window.log.back(), "Done!"));
}

// While a run works, its project folder of any name stays where it is, and each temporary it
// has made beside a project file is its owner's alone; the installer then has the access of
// any new file of the folder.
TEST(WindowsCompile, TheProjectFolderIsHeldAndTheTemporariesArePrivateDuringARun) {
    // The accented letter of the first name exists in code page 1252, the Cyrillic letters of the
    // second do not.
    for (const std::string name :
         {"projet caf\xC3\xA9", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}) {
        SCOPED_TRACE(name);
        TempFolder dir;
        const std::string project = dir / name;
        ASSERT_TRUE(MakeFolder(project));
        ASSERT_TRUE(MakeFolder(project + "\\sub"));
        for (const char* file : {"index.php", "config.php", "sub\\page.php"})
            ASSERT_TRUE(PutFile(project + "\\" + file, std::string("<?php // ") + file));
        // This file gets the access list that an ordinary new file in the folder has, and the
        // finished installer is compared with it below.
        ASSERT_TRUE(PutFile(project + "\\plain.txt", "made as any program makes a file"));
        const std::string plain = AccessListOf(project + "\\plain.txt");
        // If an ordinary file here were already closed to others, finding the temporaries private
        // would prove nothing.
        ASSERT_FALSE(OthersWithAccess(project + "\\plain.txt").empty()) << plain;

        NativeFileSystem fs;
        test::CompileFixture window;
        std::size_t seen = 0;
        bool moved = false;
        window.onMessages = [&] {
            for (const std::string& temporary : TemporariesBelow(project)) {
                // Counts sightings, not files: a temporary present at several messages is counted
                // each time. It only has to end above zero.
                ++seen;
                EXPECT_EQ(OthersWithAccess(temporary), std::vector<std::string>{})
                    << temporary << ": " << AccessListOf(temporary);
            }
            // Renaming the project folder must fail while the run holds it. If it does succeed,
            // the folder is moved straight back so the rest of the run still finds its paths.
            const std::string elsewhere = dir / "moved";
            if (::MoveFileW(Native(project).c_str(), Native(elsewhere).c_str())) {
                moved = true;
                ::MoveFileW(Native(elsewhere).c_str(), Native(project).c_str());
            }
        };
        const CompileResult result = window.Run(fs, project, "site", project + "\\index.php");
        ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
        EXPECT_GT(seen, 0u) << "no temporary was there to check";
        EXPECT_FALSE(moved) << "the project folder was moved during the run";
        EXPECT_EQ(AccessListOf(project + "\\site_qLp.php"), plain);
        EXPECT_TRUE(Contains(FileBytes(project + "\\site_qLp.php"), FileEntryHead("sub/page.php")));
        EXPECT_TRUE(TemporariesBelow(project).empty());
        // This rename leaves nothing at the old path, so it has to come after every check that
        // reads from the project folder.
        EXPECT_TRUE(::MoveFileW(Native(project).c_str(), Native(dir / "moved").c_str()))
            << "the folder is let go once the run ends";
    }
}

// A drive letter mapped to an empty folder for this test; see tests/windows/map-drive.sh.
TEST(WindowsCompile, ADriveRootAsTheProjectFolder) {
    const char* drive = std::getenv("QUILLPACK_TEST_DRIVE");
    if (drive == nullptr)
        GTEST_SKIP() << "QUILLPACK_TEST_DRIVE names no drive; ctest maps one";
    const std::string root = std::string(drive) + "\\";
    ASSERT_NE(AttributesOf(root), INVALID_FILE_ATTRIBUTES) << root << " is not mapped";
    // Everything on the drive is deleted here, so the variable must name a drive that holds
    // nothing worth keeping.
    for (const std::string& name : NamesIn(std::string(drive)))
        RemoveTree(root + name);

    NativeFileSystem fs;
    std::vector<FolderEntry> entries;
    // A search of an empty drive root may find no entry at all, not even "." and "..", and that
    // must still count as a successful listing.
    EXPECT_TRUE(fs.ListFolder(root, entries)) << "an empty root is a folder that lists";
    EXPECT_TRUE(entries.empty());

    ASSERT_TRUE(PutFile(root + "index.php", "<?php echo 'home';"));
    ASSERT_TRUE(MakeFolder(root + "img"));
    ASSERT_TRUE(PutFile(root + "img\\logo.gif", "GIF89a"));

    // The root is given once with a backslash and once with a forward slash. Both must report the
    // installer under the backslash form, and "img\..\index.php" must reduce to "index.php".
    for (const std::string& given : {root, std::string(drive) + "/"}) {
        const CliRun run = RunCli({given, "--name", "site", "--first-file", "img\\..\\index.php"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, "Installer: " + root + "site_qLp.php")) << run.out;
        const std::string script = FileBytes(root + "site_qLp.php");
        EXPECT_TRUE(Contains(script, "\r\n" + FileEntryHead("index.php")));
        EXPECT_TRUE(Contains(script, "\r\n" + FileEntryHead("img/logo.gif")));
        EXPECT_TRUE(Contains(script, "\r\n" + FirstFileLine("index.php") + "\r\n"));
        // A root already ends in its separator, unlike other project folders, so cutting it off
        // must not leave a slash or an escaped backslash in front of a relative name.
        EXPECT_FALSE(Contains(script, "$files['/"));
        EXPECT_FALSE(Contains(script, "$files['\\\\"));
        EXPECT_TRUE(Contains(run.out, "Encoding file: img/logo.gif\n")) << run.out;
        // Removed so that the second round cannot pass by reading the installer of the first.
        ASSERT_TRUE(::DeleteFileA((root + "site_qLp.php").c_str()));
    }
    // A failed ASSERT returns before this point; the clearing at the start of the test then deals
    // with the leftovers.
    for (const std::string& name : NamesIn(std::string(drive)))
        RemoveTree(root + name);
}

TEST(WindowsCompile, FirstFileTestWithBackslashPaths) {
    struct Case {
        std::string path;
        bool accepted;
    };
    // "D:\website" starts with the text "D:\web", but the next character is "s" and not the
    // separator, so it is refused. The comparison is exact in letter case and separator too, which
    // rules out the last two.
    const Case cases[] = {
        {"D:\\web\\index.php", true},      {"D:\\web\\admin\\start.php", true},
        {"D:\\website\\index.php", false}, {"d:\\Web\\index.php", false},
        {"D:/web/index.php", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiesInFolder(c.path, "D:\\web", '\\'), c.accepted) << c.path;

    // The same test as the command line applies it to real folders.
    TempFolder dir;
    ASSERT_TRUE(MakeFolder(dir / "web"));
    ASSERT_TRUE(MakeFolder(dir / "web\\admin"));
    ASSERT_TRUE(MakeFolder(dir / "website"));
    ASSERT_TRUE(PutFile(dir / "web\\index.php", "home"));
    ASSERT_TRUE(PutFile(dir / "web\\admin\\start.php", "start"));
    ASSERT_TRUE(PutFile(dir / "website\\index.php", "next door"));
    const std::string web = dir / "web";
    // Names the existing index.php with a capital W. Windows would normally open the same file,
    // yet the command line refuses it just as LiesInFolder does.
    std::string otherCase = dir / "Web\\index.php";

    for (const std::string& refused : {dir / "website\\index.php", otherCase}) {
        const CliRun run = RunCli({web, "--name", "site", "--first-file", refused});
        EXPECT_EQ(run.status, 2) << refused;
        EXPECT_TRUE(
            Contains(run.err, "First file of the script MUST be located in project directory!"))
            << run.err;
        // A refused first file must also leave no installer in the project folder.
        EXPECT_FALSE(::GetFileAttributesA((web + "\\site_qLp.php").c_str()) !=
                     INVALID_FILE_ATTRIBUTES);
    }
    // A relative first file is taken from the project folder, not from the current directory, and
    // all three forms end up relative with forward slashes.
    const std::pair<std::string, std::string> accepted[] = {
        {web + "\\admin\\start.php", "admin/start.php"},
        {"admin\\start.php", "admin/start.php"},
        {"index.php", "index.php"},
    };
    for (const auto& [given, relative] : accepted) {
        const CliRun run = RunCli({web, "--name", "site", "--first-file", given});
        ASSERT_EQ(run.status, 0) << given << ": " << run.err;
        EXPECT_TRUE(
            Contains(FileBytes(web + "\\site_qLp.php"), "\r\n" + FirstFileLine(relative) + "\r\n"))
            << given;
        ASSERT_TRUE(::DeleteFileA((web + "\\site_qLp.php").c_str()));
    }
}

// Latin, Cyrillic, CJK and an emoji: most lie outside code page 1252, and the installer holds
// them as UTF-8, the bytes a Linux build writes for the same tree.
TEST(WindowsCompile, NamesAreWrittenAsUtf8WhateverTheCodePage) {
    const std::string cafe = "caf\xC3\xA9.txt";
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";
    const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    const std::string index = nihongo + "\\\xE7\xB4\xA2\xE5\xBC\x95.php";
    const std::string smile = "\xF0\x9F\x99\x82.txt";
    // The project name is not ASCII either, and it goes into the installer's file name as well as
    // its text.
    const std::string name = "men\xC3\xBA";
    TempFolder dir;
    ASSERT_TRUE(MakeFolder(dir / nihongo));
    for (const std::string& file : {cafe, privet, index, smile})
        ASSERT_TRUE(PutFile(dir / file, file));

    const CliRun run = RunCli({dir.path(), "--name", name, "--first-file", index});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string script = FileBytes(dir / (name + "_qLp.php"));
    std::string relativeIndex = index;
    // Swaps the one separator: the folder name is three characters of three bytes each, so the
    // backslash sits at byte offset 9.
    relativeIndex.replace(nihongo.size(), 1, "/");
    for (const std::string& relative : {cafe, privet, relativeIndex, smile}) {
        EXPECT_TRUE(Contains(script, "\r\n" + FileEntryHead(relative))) << relative;
        EXPECT_TRUE(Contains(run.out, "Encoding file: " + relative + "\n")) << run.out;
    }
    EXPECT_TRUE(Contains(
        script, "\r\n$PROJ_NAME = '" + name + "';\r\n$PROJ_INDEX = '" + relativeIndex + "';\r\n"));
    // In code page 1252 the last letter of "café" is the single byte E9, in UTF-8 it is C3 A9, so
    // this sequence would show that an ANSI name had slipped in.
    EXPECT_FALSE(Contains(script, "caf\xE9")) << "no ANSI bytes inside the installer";
}

// Each worker that ends leaves the heap sound (the heap check under Wine fails the run
// otherwise), and the workers write what one thread writes.
TEST(WindowsCompile, EightWorkersWriteWhatOneWrites) {
    TempFolder dir;
    const std::string folders[] = {
        "dossier caf\xC3\xA9", "\xD0\x9F\xD1\x80\xD0\xB8", "\xE6\x97\xA5", "a", "b", "c"};
    for (const std::string& folder : folders) {
        ASSERT_TRUE(MakeFolder(dir / folder));
        ASSERT_TRUE(PutFile(dir / (folder + "\\\xC3\xA9.txt"), folder));
    }
    // With the six files above and index.php this makes eight files, one for each of the eight
    // workers.
    ASSERT_TRUE(PutFile(dir / "\xF0\x9F\x98\x80.txt", "smile"));
    ASSERT_TRUE(PutFile(dir / "index.php", "<?php"));

    NativeFileSystem fs;
    std::string scripts[2];
    const unsigned workers[] = {1, 8};
    // Both runs use the same folder, so the second finds the first one's installer there. Packing
    // it as a project file would make the two scripts differ.
    for (int i = 0; i < 2; ++i) {
        test::CompileFixture window;
        CompileInputs inputs;
        inputs.projectDir = dir.path();
        inputs.projectName = "site";
        inputs.indexFile = dir / "index.php";
        inputs.workers = workers[i];
        const CompileResult result = window.Run(fs, inputs);
        ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
        scripts[i] = FileBytes(dir / "site_qLp.php");
        EXPECT_TRUE(TemporariesBelow(dir.path()).empty()) << workers[i];
    }
    EXPECT_EQ(scripts[0], scripts[1]);
    EXPECT_TRUE(Contains(scripts[1], "\r\n" + FileEntryHead("\xE6\x97\xA5/\xC3\xA9.txt")));
}

// MAX_PATH bounded the 8-bit calls only: a file deeper than that is packed, and only a path
// past what the wide calls take is "too long".
TEST(WindowsCompile, FilesBeyondMaxPathArePacked) {
    TempFolder dir;
    std::string relative;
    std::string folder = dir.path();
    for (int depth = 0; depth < 3; ++depth) {
        // Each part is 7 Cyrillic letters and 90 Latin ones: 97 characters, or 104 bytes in UTF-8.
        // Three parts with their separators add 294 characters, past the 260 of MAX_PATH even
        // without the temporary folder's own path, while each single name stays below the usual
        // limit of 255.
        const std::string part = "\xD1\x83\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C" +
                                 std::string(90, char('a' + depth));
        folder += "\\" + part;
        // Builds the same path as the installer should hold it, with forward slashes and a
        // trailing one ready for the file name.
        relative += part + "/";
        ASSERT_TRUE(MakeFolder(folder)) << folder;
    }
    ASSERT_TRUE(PutFile(folder + "\\index.php", "<?php echo 'deep';"));
    ASSERT_TRUE(PutFile(dir / "top.php", "<?php"));
    ASSERT_GT(folder.size(), static_cast<std::size_t>(MAX_PATH));

    NativeFileSystem fs;
    EXPECT_EQ(fs.MaxPathLength(), 32760u);
    test::CompileFixture window;
    const CompileResult result = window.Run(fs, dir.path(), "site", folder + "\\index.php");
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    const std::string script = FileBytes(dir / "site_qLp.php");
    EXPECT_TRUE(Contains(script, "\r\n" + FileEntryHead(relative + "index.php")));
    EXPECT_TRUE(Contains(script, "\r\n$PROJ_INDEX = '" + relative + "index.php';\r\n"));
    EXPECT_TRUE(TemporariesBelow(dir.path()).empty());
}

}  // namespace
}  // namespace quillpack::wintest
