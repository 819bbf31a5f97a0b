/*
 * Runs the command line program on small trees in temporary folders and checks the exit status,
 * the messages and the installer it writes, site_qLp.php. What was packed is read back from that
 * script through EntryNames and compared with the expected list. The packing tests expect 0 when
 * the installer is written, 2 when the arguments are refused beforehand, and 1 when the installer
 * cannot be created. After a refusal they also check that no installer was left behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli/cli_fixture.h"

namespace quillpack {
namespace {

namespace fsys = std::filesystem;
using test::CliTest;
using test::Outcome;
using test::ReadFile;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

// The names of the file entries, in file order.
std::vector<std::string> EntryNames(const std::string& script) {
    std::vector<std::string> names;
    // The line break in front ties a match to the start of a line, and the name runs up to the
    // quote that closes the key: a line starting $files['lib/a.php'] = ' gives lib/a.php. A script
    // without entries gives an empty list.
    const std::string head = "\r\n$files['";
    for (std::size_t at = script.find(head); at != std::string::npos;
         at = script.find(head, at + 1)) {
        const std::size_t begin = at + head.size();
        names.push_back(script.substr(begin, script.find("'] = '", begin) - begin));
    }
    return names;
}

TEST_F(CliTest, ExclusionsLeaveOutFilesAndFoldersWithAllTheyHold) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / ".git/HEAD", "ref");
    WriteFile(dir / ".git/objects/ab/cd", "o");
    WriteFile(dir / "lib/.svn/entries", "e");
    WriteFile(dir / "lib/a.php", "a");
    WriteFile(dir / "logs/x.log", "l");
    WriteFile(dir / "cache/page.html", "c");
    const Outcome run = Cli(Dir() +
                            " --name site --first-file index.php --sorted --exclude-vcs "
                            "--exclude '*.log' --exclude=cache/*");
    ASSERT_EQ(run.status, 0) << run.err;
    // The two folders are .git and lib/.svn, each counted once however many files it holds; the
    // two files are logs/x.log and cache/page.html. The found files are counted after the
    // exclusions, which leaves index.php and lib/a.php.
    EXPECT_NE(run.out.find("Found 2 file(s)!\n2 file(s) and 2 folder(s) left out by --exclude\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(EntryNames(ReadFile(dir / "site_qLp.php")),
              (std::vector<std::string>{"index.php", "lib/a.php"}));
}

// As in tar, "cache/" leaves out nothing, since no name ends with "/": the user is told.
TEST_F(CliTest, APatternThatMatchesNothingIsWarnedAbout) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "cache/page.html", "c");
    const Outcome run = Cli(Dir() + " --name site --first-file index.php --exclude cache/");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "quillpack-cli: warning: --exclude cache/ matches nothing, as in tar: no "
              "name ends with \"/\"\n");
    EXPECT_EQ(EntryNames(ReadFile(dir / "site_qLp.php")).size(), 2u);
}

TEST_F(CliTest, AFirstFileLeftOutIsAUsageError) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / ".git/hooks/start.php", "s");
    WriteFile(dir / "admin/start.php", "s");
    struct Case {
        const char* first;
        const char* exclude;
    };
    // The first file is left out in turn by a pattern on its own name, by the version control
    // folder two levels up, by the name of its folder, and by a path pattern with wildcards.
    const Case cases[] = {
        {"index.php", "--exclude '*.php'"},
        {".git/hooks/start.php", "--exclude-vcs"},
        {"admin/start.php", "--exclude admin"},
        {"admin/start.php", "--exclude 'adm?n/*'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exclude);
        const Outcome run = Cli(Dir() + " --name site --first-file " + c.first + " " + c.exclude);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("quillpack-cli: the first file ") + c.first +
                               " is left out by --exclude; the installer would send the browser "
                               "to a page it does not hold\n");
        EXPECT_FALSE(fsys::exists(dir / "site_qLp.php"));
    }
}

TEST_F(CliTest, OutputGoesIntoAnotherFolder) {
    TempDir work;
    WriteFile(work / "site/index.php", "i");
    fsys::create_directory(work / "dist");
    // A relative DIR is taken from the current folder, as any path on a command line.
    const std::string args = "site --name site --first-file index.php --output dist";
    int status = -1;
    // This goes through RunCommand instead of Cli because the relative paths need a change to the
    // work folder first. The configuration folder points into scratch, which keeps the user's own
    // settings out of the run.
    const std::string out = test::RunCommand(
        "cd " + ShellQuote(work.str()) + " && XDG_CONFIG_HOME=" + ShellQuote(scratch / "config") +
            " " + std::string(QUILLPACK_CLI) + " " + args,
        &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Installer: " + (work / "dist/site_qLp.php")), std::string::npos);
    EXPECT_NE(ReadFile(work / "dist/site_qLp.php").find("$PROJ_INDEX = 'index.php';"),
              std::string::npos);
    EXPECT_EQ(std::distance(fsys::directory_iterator(work / "site"), {}), 1);
    EXPECT_EQ(std::distance(fsys::directory_iterator(work / "dist"), {}), 1);
}

TEST_F(CliTest, AMissingOrReadOnlyOutputFolderWritesNothing) {
    WriteFile(dir / "index.php", "i");
    const Outcome missing =
        Cli(Dir() + " --name site --first-file index.php --output " + ShellQuote(scratch / "no"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "quillpack-cli: " + (scratch / "no") +
                               ": no such folder; create it first or give another --output DIR\n");
    EXPECT_EQ(missing.out, "");

    // Root writes anywhere; the program then runs as an unprivileged user.
    const std::string runner = AsOtherUser();
    TempDir output;
    // Everyone may list and enter the folder but nobody may write in it, so the run gets as far as
    // creating the installer and fails there with 1, not with 2 as for the folder that does not
    // exist.
    fsys::permissions(output.path(), fsys::perms::owner_read | fsys::perms::owner_exec |
                                         fsys::perms::group_read | fsys::perms::group_exec |
                                         fsys::perms::others_read | fsys::perms::others_exec);
    fsys::permissions(dir.path(), fsys::perms::all);
    fsys::permissions(scratch.path(), fsys::perms::all);
    const Outcome refused = Cli(
        Dir() + " --name site --first-file index.php --output " + ShellQuote(output.str()), runner);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.err, "quillpack-cli: Cannot create file " + (output / "site_qLp.php") +
                               ": Permission denied\n");
    EXPECT_EQ(std::distance(fsys::directory_iterator(output.path()), {}), 0);
    EXPECT_EQ(std::distance(fsys::directory_iterator(dir.path()), {}), 1);
    // The checks above are EXPECT, not ASSERT, so the folder gets its write permission back even
    // after a failed one, before output goes out of scope.
    fsys::permissions(output.path(), fsys::perms::owner_all);
}

// On tmpfs a folder lists its entries newest first, so the two trees below list in opposite
// orders; ext4 orders by a hash of the name, and the test then shows --sorted changes nothing.
TEST_F(CliTest, SortedGivesTheSameBytesForATreeCreatedInTwoOrders) {
    const bool tmpfs = fsys::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0;
    TempDir trees(tmpfs ? fsys::path("/dev/shm") : fsys::temp_directory_path());
    const std::vector<std::string> names = {"index.php", "b/2.txt", "a.php",  "B.php",
                                            "b/1.txt",   "c d.php", "b/sub/x"};
    std::vector<std::string> scripts;
    std::vector<std::vector<std::string>> unsorted;
    for (const std::string& tree : {std::string("forwards"), std::string("backwards")}) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Backwards takes the names from the end: with seven of them, i = 0 gives names[6],
            // b/sub/x. Each file's content is its name, so both trees hold the same bytes.
            const std::string& name = tree == "forwards" ? names[i] : names[names.size() - 1 - i];
            WriteFile(trees / (tree + "/" + name), name);
        }
        for (const char* option : {" --sorted", ""}) {
            const Outcome run =
                Cli(ShellQuote(trees / tree) + " --name site --first-file index.php" +
                    " --output " + ShellQuote(trees.str()) + option);
            ASSERT_EQ(run.status, 0) << run.err;
            // All four runs write to this one path, so each script has to be read before the next
            // run replaces it. The path lies beside the two trees, so no run packs an earlier
            // installer.
            const std::string script = ReadFile(trees / "site_qLp.php");
            if (*option)
                scripts.push_back(script);
            else
                unsorted.push_back(EntryNames(script));
        }
    }
    EXPECT_TRUE(scripts[0] == scripts[1]);
    // The order is by byte over the whole path: B (0x42) comes before a (0x61), and b/sub/x before
    // c d.php. Naming index.php as the first file does not move it to the front.
    EXPECT_EQ(EntryNames(scripts[0]),
              (std::vector<std::string>{"B.php", "a.php", "b/1.txt", "b/2.txt", "b/sub/x",
                                        "c d.php", "index.php"}));
    if (tmpfs) {
        EXPECT_NE(unsorted[0], unsorted[1]) << "the listing orders were meant to differ";
    }
}

TEST_F(CliTest, HelpShowsEachOptionWithAnExample) {
    const Outcome help = Cli("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* example :
         {"--exclude '*.log'", "--exclude-vcs", "--output dist", "--sorted",
          "--list dist/site_qLp.php", "--verify dist/site_qLp.php site --exclude-vcs"})
        EXPECT_NE(help.out.find(example), std::string::npos) << example;
}

}  // namespace
}  // namespace quillpack
