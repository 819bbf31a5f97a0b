/*
 * Checks which files a compile leaves out for its exclude patterns, and in what order and place
 * the rest is written. The first tests feed tables to the matcher alone and then to Exclusion,
 * which applies patterns to names with folders in them. The SelectionTest cases build a real
 * project in a temporary folder, run the collection or a whole compile through the shared fixture,
 * and read back its file list, log and events and the written script. Where GNU tar is installed,
 * its own --exclude serves as the reference for the same tree and patterns.
 */
#include "packaging/exclusion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "packaging/collection.h"
#include "platform/native_file_system.h"
#include "support/compile_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// PatternMatches has to cover the name from its first to its last character, so "*.log" does not
// take "error.log.1".
TEST(PatternMatches, ShellPatternsOnWholeNames) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // In "aXbYbZc" the first star of "a*b*c" takes "X" and the second "YbZ", so a star has to be
    // able to reach past an earlier "b". A "]" directly after the opening bracket and a "-" before
    // the closing one are plain members of the set. The long row of "x" has no "y" to end on,
    // which would keep a matcher busy for very long if it tried every way of sharing the letters
    // among the stars.
    const Case cases[] = {
        {"*.log", "error.log", true},
        {"*.log", "error.log.1", false},
        {"*.log", ".log", true},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"?.php", "a.php", true},
        {"?.php", "ab.php", false},
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[a-c]x", "cx", true},
        {"[!a-c]x", "cx", false},
        {"[^a-c]x", "dx", true},
        {"[]]", "]", true},
        {"[a-]", "-", true},
        {"[", "[", true},  // no closing bracket: a plain character
        {"a[b", "a[b", true},
        {"\\*", "*", true},  // quoted: only the star itself
        {"\\*", "x", false},
        {"Index.PHP", "index.php", false},  // no case folding
        {"cache/*", "cache/a", true},
        {"cache/*", "cache/a/b", true},  // "*", "?" and sets take a "/" as tar's do
        {"*/b", "a/b", true},
        {"*/b", "a/x/b", true},
        {"a?b", "a/b", true},
        {"a[/]b", "a/b", true},
        {"[[:digit:]]*.log", "7.log", true},
        {"[[:digit:]]*.log", "x.log", false},
        {"[![:upper:]]x", "Ax", false},
        {"*x*x*x*x*x*x*x*x*y", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},  // no blow-up
        {"\xe4*", "\xe4rger.txt", true},  // bytes beyond ASCII compare as they are
        {"[\x80-\xff]*", "\xe4x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatternMatches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(Exclusion, ComponentAndPathPatterns) {
    struct Case {
        std::vector<std::string> patterns;
        const char* name;
        bool entry;    // LeavesOut: the entry itself
        bool anyPart;  // LeavesOutAnyPart: it or a folder above it
    };
    // The two results differ where a folder above matches but the whole name does not: ".git" is
    // not the name ".git/objects/ab", yet it is its first folder, and "x*e" takes "x/cache" but
    // not "x/cache/c3". A pattern may begin to match at the start of the name or after any "/",
    // unless a leading "/" or "./" ties it to the start.
    const Case cases[] = {
        {{".git"}, ".git", true, true},
        {{".git"}, "vendor/lib/.git", true, true},   // a name component anywhere
        {{".git"}, ".git/objects/ab", false, true},  // below a folder left out
        {{"a*f"}, "abc/def", true, true},            // "*" spans folders
        {{"x*e"}, "x/cache/c3", false, true},
        {{".git"}, "my.git", false, false},
        {{"*.log"}, "logs/2024/error.log", true, true},
        {{"cache/*"}, "cache/page.html", true, true},
        {{"cache/*"}, "app/cache/page.html", true, true},  // after any "/"
        {{"che/*"}, "app/cache/page.html", false, false},  // but never inside a name
        {{"/config.php"}, "config.php", true, true},       // leading "/" anchors
        {{"/config.php"}, "sub/config.php", false, false},
        {{"./tmp"}, "tmp", true, true},
        {{"./tmp"}, "a/tmp", false, false},
        {{"tmp/"}, "a/tmp", false, false},  // no name ends with "/": tar matches nothing
        {{"tmp/"}, "tmp/x", false, false},
        {{"admin/*.bak"}, "admin/x.bak", true, true},
        {{"admin/*.bak"}, "admin/sub/x.bak", true, true},
        {{"admin"}, "admin/sub/x.bak", false, true},
        {{"", "/"}, "anything", false, false},  // empty patterns leave nothing out
        {{"*.log", "CVS"}, "src/CVS/Entries", false, true},
    };
    for (const Case& c : cases) {
        const Exclusion exclusion(c.patterns);
        EXPECT_EQ(exclusion.LeavesOut(c.name), c.entry) << c.patterns[0] << " ~ " << c.name;
        EXPECT_EQ(exclusion.LeavesOutAnyPart(c.name), c.anyPart)
            << c.patterns[0] << " ~ " << c.name;
    }
    EXPECT_TRUE(Exclusion().Empty());
    // Patterns that can match no name do not count, so a list made up of nothing else is as empty
    // as no list.
    EXPECT_TRUE(Exclusion({"", "/", "cache/"}).Empty());
    EXPECT_TRUE(Exclusion::MatchesNothing("cache/"));
    EXPECT_FALSE(Exclusion::MatchesNothing("/cache"));
    // In the C++ literals each pair of backslashes is one character: the first pattern is a star
    // and one backslash, the third a star and two.
    EXPECT_TRUE(Exclusion::EndsInLoneEscape("*\\"));
    EXPECT_FALSE(Exclusion::EndsInLoneEscape("ab\\"));   // no wildcard: the text itself
    EXPECT_FALSE(Exclusion::EndsInLoneEscape("*\\\\"));  // an escaped "\"
    // Each folder is tried one level down with a file inside it, so the pattern has to match a
    // component in the middle of the name. ".gitignore" stays, because a component is compared
    // whole and not by its beginning.
    const Exclusion vcs(VersionControlPatterns());
    for (const char* folder : {".git", ".hg", ".svn", "CVS", ".bzr"})
        EXPECT_TRUE(vcs.LeavesOutAnyPart(std::string("a/") + folder + "/x")) << folder;
    EXPECT_FALSE(vcs.LeavesOutAnyPart("a/.gitignore"));
}

// Remembers each folder the collection lists.
class ListingRecorder : public test::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                    std::string* reason = nullptr) override {
        // Noted before the call goes on to the real file system, so a folder whose listing fails
        // is recorded too.
        listed.push_back(folder);
        return inner_.ListFolder(folder, entries, reason);
    }
    std::vector<std::string> listed;
};

// Every test gets its own project folder and fixture. A run leaves its results in the fixture, and
// Collected shows the files of the latest one.
class SelectionTest : public ::testing::Test {
  protected:
    TempDir dir;
    platform::NativeFileSystem native;
    test::CompileFixture fixture;

    CompileInputs Inputs() const {
        CompileInputs inputs;
        inputs.projectDir = dir.str();
        inputs.projectName = "site";
        inputs.indexFile = dir / "index.php";
        return inputs;
    }
    // The collected paths as names relative to the project, with "/" between folders. The order is
    // kept, so tests can check the sorting as well as the selection.
    std::vector<std::string> Collected() const {
        std::vector<std::string> names;
        for (const std::string& path : fixture.fileList)
            names.push_back(RelativeName(path, dir.str(), '/'));
        return names;
    }
};

TEST_F(SelectionTest, LeftOutFoldersAreNeverListedAndTheLogCountsWhatWentOut) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / ".git/objects/ab/cdef", "o");
    WriteFile(dir / ".git/HEAD", "h");
    WriteFile(dir / "vendor/pkg/.git/HEAD", "h");
    WriteFile(dir / "vendor/pkg/lib.php", "l");
    WriteFile(dir / "logs/error.log", "e");
    WriteFile(dir / "logs/keep.txt", "k");
    WriteFile(dir / "cache/page.html", "c");
    WriteFile(dir / "app/cache/page.html", "a");
    ListingRecorder fs(native);
    CompileInputs inputs = Inputs();
    inputs.excludePatterns = VersionControlPatterns();
    inputs.excludePatterns.push_back("*.log");
    inputs.excludePatterns.push_back("cache/*");
    inputs.order = EntryOrder::ByName;
    ASSERT_EQ(fixture.Run(fs, inputs).outcome, CompileOutcome::Written);

    EXPECT_EQ(Collected(),
              (std::vector<std::string>{"index.php", "logs/keep.txt", "vendor/pkg/lib.php"}));
    // Leaving the files out of the result is not enough: a left-out folder must not even be
    // opened, however much lies in it.
    for (const std::string& folder : fs.listed)
        EXPECT_EQ(folder.find(".git"), std::string::npos) << folder;
    const std::string script = ReadFile(dir / "site_qLp.php");
    EXPECT_EQ(script.find(".git"), std::string::npos);
    EXPECT_EQ(script.find("error.log"), std::string::npos);
    // The folders whose content was left out stay, as tar keeps them.
    ASSERT_GE(fixture.log.size(), 5u);
    EXPECT_EQ(fixture.log[1], "Empty folder, made by the installer: app/cache");
    EXPECT_EQ(fixture.log[2], "Empty folder, made by the installer: cache");
    EXPECT_NE(script.find("\r\n$folders[] = 'app/cache';\r\n$folders[] = 'cache';\r\n"
                          "$files['index.php']"),
              std::string::npos);
    // error.log and the two cache/page.html; the two .git folders.
    EXPECT_EQ(fixture.log[4], "3 file(s) and 2 folder(s) left out by --exclude");
    EXPECT_EQ(fixture.events[4], CompileStep::LeftOut);
}

// GNU tar, given the project's top names from inside it, is the reference for what a pattern
// leaves out; in the C locale it compares bytes, as the collection does.
TEST_F(SelectionTest, LeavesOutWhatTarLeavesOut) {
    // Starts as a failure, so that tar counts as installed only if the command really set it to 0.
    int status = -1;
    if (test::RunCommand("tar --version 2>/dev/null", &status).find("GNU tar") ==
            std::string::npos ||
        status != 0)
        GTEST_SKIP() << "GNU tar is not installed";
    // Each file holds its own name. The tree has names that look like patterns, backslashes at the
    // end and in the middle, and the same name in two cases, which needs a file system that tells
    // them apart.
    const std::vector<std::string> tree = {"index.php",
                                           "abc/def",
                                           "x/cache/c3",
                                           "zz/dir/f",
                                           "dir/g",
                                           "cache/top",
                                           "cache/sub/h",
                                           "a.log",
                                           "logs/2024/e.log",
                                           ".hidden",
                                           ".git/HEAD",
                                           "v/pkg/.git/HEAD",
                                           "v/pkg/lib.php",
                                           "sp ace.txt",
                                           "br[a]ck.txt",
                                           "st*r.txt",
                                           "d1/d2/d3/deep.php",
                                           "7up.txt",
                                           "\xc3\x9c.txt",
                                           "Index.PHP",
                                           "ab\\",
                                           "y\\z",
                                           "b]\\"};
    for (const std::string& name : tree)
        WriteFile(dir / name, name);
    const char* const patterns[] = {
        "*.log", "a*f", "x*e", "dir/", "dir", "zz/dir", "cache/*", "cache", "*/c3", "*/a.log", ".*",
        ".git", "*.php", "?", "??", "d?/d2", "d1/*/deep.php", "*/d2", "[ad]*", "[!a]*",
        "[[:digit:]]*", "x/cache", "cache/sub", "sub", "sub/", "*sub*", "logs/*/e.log", "*2024*",
        "br\\[a\\]ck.txt", "br[a]ck.txt", "st\\*r.txt", "sp ace.txt", "sp*", "*.txt", "def",
        "abc/def", "ab", "*e*", "*/", "**", "index.php", "v*/.git", "v", "*/pkg", "[", "c?che/t?p",
        "d1/d2/", "\xc3\x9c*", "*/*/*", "pkg/*.php", "[.]*", "*[[:upper:]]*",
        // A "\" that escapes nothing: literal without wildcards,
        // and with them a pattern that matches nothing.
        "*\\", "ab\\", "b]\\", "?b\\", "[\\", "\\", "*\\\\", "*\\z", "y\\z"};
    // Naming the top entries, instead of ".", gives tar member names without a leading "./", in
    // the form the collection uses.
    std::string topNames;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        topNames += " " + test::ShellQuote(entry.path().filename().string());
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        // The first tar packs the project to standard output and the second lists what got in.
        // "--" keeps names from being read as options, and the literal quoting style prints
        // backslashes and bytes beyond ASCII as they are.
        const std::string listed =
            test::RunCommand("LC_ALL=C tar -C " + test::ShellQuote(dir.str()) +
                                 " -cf - --exclude=" + test::ShellQuote(pattern) + " --" +
                                 topNames + " | tar --quoting-style=literal -tf -",
                             &status);
        ASSERT_EQ(status, 0);
        std::set<std::string> byTar;
        std::istringstream lines(listed);
        for (std::string line; std::getline(lines, line);) {
            // tar ends folder names with "/". They are dropped because the collection's list holds
            // files.
            if (!line.empty() && line.back() != '/')
                byTar.insert(line);
        }
        CompileInputs inputs = Inputs();
        inputs.excludePatterns = {pattern};
        // Cleared for each pattern, so that no name from the pattern before can remain. The
        // collection is called directly because a full run would leave its script in the project,
        // where tar and the collection share one unchanged tree.
        fixture.fileList.clear();
        CollectProject(native, inputs, std::string(), fixture.fileList);
        const std::vector<std::string> collected = Collected();
        // Compared as sets: only the selection counts here, not the order.
        EXPECT_EQ(std::set<std::string>(collected.begin(), collected.end()), byTar);
    }
}

TEST_F(SelectionTest, WithoutPatternsTheLogIsTheWindowsOwn) {
    WriteFile(dir / "index.php", "i");
    ASSERT_EQ(fixture.Run(native, Inputs()).outcome, CompileOutcome::Written);
    for (const std::string& line : fixture.log)
        EXPECT_EQ(line.find("left out"), std::string::npos) << line;
}

TEST_F(SelectionTest, SortedOrderIsTheSameWhateverTheListingOrder) {
    for (const char* name : {"index.php", "B.php", "a.php", "img/z.gif", "img/_.gif", "a b/c",
                             "a-b/c", "\xc3\xa4.txt"})
        WriteFile(dir / name, name);
    // Two listing orders, each the reverse of the other in every folder.
    test::OrderedFileSystem forwards(native, {{"a.php", 1}, {"img", 2}, {"B.php", 3}});
    test::OrderedFileSystem backwards(native, {{"B.php", 1}, {"img", 2}, {"a.php", 3}});
    CompileInputs inputs = Inputs();
    inputs.order = EntryOrder::ByName;
    std::vector<std::string> scripts;
    for (FileSystem* fs :
         {static_cast<FileSystem*>(&forwards), static_cast<FileSystem*>(&backwards)}) {
        ASSERT_EQ(fixture.Run(*fs, inputs).outcome, CompileOutcome::Written);
        scripts.push_back(ReadFile(dir / "site_qLp.php"));
        // Without this the second run would start from a folder that also holds the first one's
        // script.
        std::filesystem::remove(dir / "site_qLp.php");
    }
    // A plain comparison, so a failure does not print two whole scripts.
    EXPECT_TRUE(scripts[0] == scripts[1]);
    // Sorted by byte value: "B" (0x42) comes before "a" (0x61), after the "a" a space (0x20) comes
    // before "-" (0x2d) and "." (0x2e), and the name beginning with 0xc3 comes last.
    EXPECT_EQ(Collected(),
              (std::vector<std::string>{"B.php", "a b/c", "a-b/c", "a.php", "img/_.gif",
                                        "img/z.gif", "index.php", "\xc3\xa4.txt"}));

    // Listing order stays the default.
    inputs.order = EntryOrder::Listing;
    // forwards lists "a.php" first, while sorting by name would put "B.php" there, so the first
    // name tells the two orders apart.
    ASSERT_EQ(fixture.Run(forwards, inputs).outcome, CompileOutcome::Written);
    EXPECT_EQ(Collected()[0], "a.php");
}

TEST_F(SelectionTest, TheScriptGoesIntoTheOutputFolderAndTheTemporariesBesideTheFiles) {
    TempDir output;
    WriteFile(dir / "index.php", "i");
    // Names found in the project folder while the compile runs. The callback may add the same name
    // many times, so the test below only looks for one.
    std::vector<std::string> seen;
    fixture.onMessages = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            seen.push_back(entry.path().filename().string());
    };
    CompileInputs inputs = Inputs();
    inputs.outputFolder = output.str();
    const CompileResult result = fixture.Run(native, inputs);
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    EXPECT_EQ(result.outputPath, output / "site_qLp.php");
    EXPECT_NE(ReadFile(output / "site_qLp.php").find("$PROJ_INDEX = 'index.php';"),
              std::string::npos);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "index.php.~tmp"), seen.end());
    // The project is back to its single file, so the temporary seen during the run is gone, and
    // the output folder holds the script alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output.path()), {}), 1);
}

}  // namespace
}  // namespace quillpack::packaging
