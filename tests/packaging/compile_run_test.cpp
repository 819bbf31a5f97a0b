/*
 * Runs whole compiles over small trees on the real disk and checks what is left there, what was
 * logged and which error was shown. A CompileFixture takes the part of the program's window: it
 * records the messages and calls onMessages where the run lets events through, which is when tests
 * change the tree or look at it. Wrappers around the native file system fix the listing order,
 * inject failures or move the root. After a failure, the temporary files have to be gone and an
 * earlier script has to be untouched.
 */
#include "packaging/compile_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "packaging/collection.h"
#include "packaging/file_error.h"
#include "platform/native_file_system.h"
#include "support/compile_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

namespace fsys = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::TreeOf;
using test::WriteFile;

TEST(RelativeName, StripsTheFolderAndTurnsSeparators) {
    struct Case {
        const char* path;
        const char* dir;
        char separator;
        const char* name;
    };
    const Case cases[] = {
        {"D:\\web\\site\\img\\logo.gif", "D:\\web\\site", '\\', "img/logo.gif"},
        {"D:\\web\\site\\index.php", "D:\\web\\site", '\\', "index.php"},
        {"E:\\other\\x.php", "D:\\web", '\\', "E:/other/x.php"},
        {"C:\\x\\y.php", "C:\\", '\\', "x/y.php"},
        {"/srv/site/a\\b.php", "/srv/site", '/', "a\\b.php"},
        {"/index.php", "/", '/', "index.php"},
        {"/srv/Site/index.php", "/srv/site", '/', "/srv/Site/index.php"},
        {"/srv/x/srv/site/evil.php", "/srv/site", '/', "/srv/x/srv/site/evil.php"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeName(c.path, c.dir, c.separator), c.name) << c.path;
}

// The comparison is by characters, case included, and has to end at a separator: D:\website does
// not lie in D:\web. The folder itself, even with a separator after it, does not lie in itself.
TEST(LiesInFolder, NeedsTheFolderAndASeparator) {
    EXPECT_TRUE(LiesInFolder("D:\\web\\index.php", "D:\\web", '\\'));
    EXPECT_TRUE(LiesInFolder("D:\\web\\admin\\start.php", "D:\\web", '\\'));
    EXPECT_FALSE(LiesInFolder("D:\\website\\index.php", "D:\\web", '\\'));
    EXPECT_FALSE(LiesInFolder("d:\\Web\\index.php", "D:\\web", '\\'));
    EXPECT_TRUE(LiesInFolder("C:\\index.php", "C:\\", '\\'));
    EXPECT_TRUE(LiesInFolder("/var/www/index.php", "/", '/'));
    EXPECT_FALSE(LiesInFolder("/srv/x/srv/site/evil.php", "/srv/site", '/'));
    EXPECT_FALSE(LiesInFolder("/srv/site/", "/srv/site", '/'));
}

TEST(ErrorBoxText, AddsAFullStopAfterCharactersBeyondIt) {
    // The last character is compared by its code with the full stop, 46. p is 112 and / is 47, so
    // both get one; ! is 33 and - is 45, so they do not. An empty text stays empty.
    EXPECT_EQ(ErrorBoxText("Cannot open file /a/b.php"), "Cannot open file /a/b.php.");
    EXPECT_EQ(ErrorBoxText("Cannot open file /a/"), "Cannot open file /a/.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("Stop!"), "Stop!");
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText(""), "");
}

class CompileRunTest : public ::testing::Test {
  protected:
    TempDir dir;
    platform::NativeFileSystem native;
    test::CompileFixture fixture;

    CompileResult Compile(FileSystem& fs, const std::string& name = "site",
                          const std::string& index = "index.php") {
        return fixture.Run(fs, dir.str(), name, dir / index);
    }
    // The tree on disk as the project "site".
    CompileInputs Inputs(const std::string& index) {
        CompileInputs inputs;
        inputs.projectDir = dir.str();
        inputs.projectName = "site";
        inputs.indexFile = dir / index;
        return inputs;
    }
    // A run of the tree on disk, told to an observer of the test's own.
    CompileResult RunObserved(CompileObserver& observer, const std::string& index) {
        // Only the two texts the script is built around are set, since the tests that use this end
        // the run before a script is written.
        CompileStores stores;
        stores.scriptStart = "<?php\r\n";
        stores.codeBlock = "?>\r\n";
        return RunCompile(Inputs(index), stores, observer, native);
    }
};

TEST_F(CompileRunTest, LogsEveryStageAndCleansUp) {
    WriteFile(dir / "img/logo.gif", "GIF89a");
    WriteFile(dir / "index.php", "<?php");
    // A real folder lists its entries in no fixed order. The ranks put img before index.php,
    // without which the exact log below could not be compared.
    test::OrderedFileSystem fs(native, {{"img", 0}, {"index.php", 1}});

    std::vector<std::set<std::string>> seen;  // the tree at each opening for window messages
    fixture.onMessages = [&] { seen.push_back(TreeOf(dir.str())); };
    const CompileResult result = Compile(fs);

    EXPECT_EQ(result.outcome, CompileOutcome::Written);
    EXPECT_EQ(result.outputPath, dir / "site_qLp.php");
    const std::vector<std::string> log = {"Searching for files in given directory...",
                                          "Found 2 file(s)!",
                                          "Encoding file: img/logo.gif",
                                          "Loading file: img/logo.gif",
                                          "Encoding file: index.php",
                                          "Loading file: index.php",
                                          "Adding application code...",
                                          "Deleting temporary files...",
                                          "Done! Check out project folder for *_qLp.php file!"};
    EXPECT_EQ(fixture.log, log);
    EXPECT_EQ(fixture.fileList,
              (std::vector<std::string>{dir / "img/logo.gif", dir / "index.php"}));
    EXPECT_EQ(fixture.availability, (std::vector<bool>{false, true}));
    EXPECT_TRUE(fixture.errors.empty());

    // One opening as the search begins, two while encoding, two while deleting.
    ASSERT_EQ(seen.size(), 5u);
    // The second opening comes before the first file is encoded, so the tree is still as it was.
    // The third already shows that file's temporary, and the fourth shows both temporaries beside
    // the finished script: nothing is deleted until the script stands at its name. By the fifth
    // the first temporary is gone.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_FALSE(seen[1].count("img/logo.gif.~tmp"));
    EXPECT_TRUE(seen[2].count("img/logo.gif.~tmp"));
    EXPECT_TRUE(seen[3].count("img/logo.gif.~tmp") && seen[3].count("index.php.~tmp"));
    EXPECT_TRUE(seen[3].count("site_qLp.php"));
    EXPECT_FALSE(seen[4].count("img/logo.gif.~tmp"));
    EXPECT_EQ(TreeOf(dir.str()),
              (std::set<std::string>{"img", "img/logo.gif", "index.php", "site_qLp.php"}));
}

TEST_F(CompileRunTest, ChecksRefuseEmptyInputsBeforeAnythingHappens) {
    const std::string kOutside = "First file of the script MUST be located in project directory!";
    const std::string kNotAFileName =
        "Please specify a project name without \"/\" or other characters that a file name "
        "cannot hold!";
    struct Case {
        std::string dir, name, index, message;
    };
    // Each case spoils one input and leaves the others good, so the message can come from that
    // check alone. The long name fails with its suffix: 250 and the 8 characters of _qLp.php make
    // 258, and Linux file systems commonly stop at 255.
    const Case cases[] = {
        {"", "site", dir / "index.php", "Please specify project`s folder!"},
        {dir.str(), "", dir / "index.php", "Please specify project name!"},
        {dir.str(), " \t\r\n ", dir / "index.php", "Please specify project name!"},
        {dir.str(), "site", "", "Please specify first file of your script!"},
        // Outside the folder, in one whose name begins with the folder's, or the folder itself.
        {dir.str(), "site", "/elsewhere/index.php", kOutside},
        {dir.str(), "site", dir.str() + "x/index.php", kOutside},
        {dir.str(), "site", dir.str(), kOutside},
        {dir.str(), "../escaped", dir / "index.php", kNotAFileName},
        {dir.str(), "a/b", dir / "index.php", kNotAFileName},
        {dir.str(), std::string(250, 'n'), dir / "index.php",
         "The project name is too long for a file name!"},
    };
    for (const Case& c : cases) {
        test::CompileFixture run;
        const CompileResult result = run.Run(native, c.dir, c.name, c.index);
        EXPECT_EQ(result.outcome, CompileOutcome::Rejected);
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(run.log.empty());
        EXPECT_TRUE(run.availability.empty());
    }
    // index.php was not created for this test, so the refusals come out without the first file
    // having to exist.
    EXPECT_TRUE(TreeOf(dir.str()).empty());
}

TEST_F(CompileRunTest, CollectsDepthFirstInListingOrder) {
    for (const char* name : {"a.php", "img/b.gif", "img/deep/c.gif", "z.php"})
        WriteFile(dir / name, name);
    fsys::create_directories(dir / "empty/inner");
    // The ranks count within a folder: a.php, img, z.php at the top, then deep before b.gif inside
    // img. The contents of img stand at its place, before z.php, and deep is finished before
    // b.gif. The empty folders add nothing to the list of files.
    test::OrderedFileSystem fs(native,
                               {{"a.php", 0}, {"img", 1}, {"z.php", 2}, {"deep", 3}, {"b.gif", 4}});
    Compile(fs, "site", "a.php");
    EXPECT_EQ(fixture.fileList, (std::vector<std::string>{dir / "a.php", dir / "img/deep/c.gif",
                                                          dir / "img/b.gif", dir / "z.php"}));
}

TEST_F(CompileRunTest, NamesAndSpacesOfTheProjectNameAreKept) {
    WriteFile(dir / "index.php", "x");
    const CompileResult result = Compile(native, "  my $site  ");
    EXPECT_EQ(result.outputPath, dir / "  my $site  _qLp.php");
    // In PHP's single quotes $site is plain text, so the name needs no escape. The blanks at both
    // ends are kept, though a name of blanks alone is refused.
    EXPECT_NE(ReadFile(result.outputPath).find("$PROJ_NAME = '  my $site  ';"), std::string::npos);
}

TEST_F(CompileRunTest, LeavesOutItsOwnInstallerAndTemporaryFiles) {
    WriteFile(dir / "index.php", "x");
    WriteFile(dir / "config.php.~tmp", "left by a run that was killed");
    WriteFile(dir / "cache/page.html.~tmp.php", "left by an installer on this machine");
    fsys::create_directories(dir / "uploads/2026");
    WriteFile(dir / "a\\b:c.txt", "a name that troubles Windows");
    std::vector<std::string> installers;
    // The second and third runs find the installer of the run before in the folder. Packed, it
    // would make each installer differ from the last and outgrow it; equal texts show that it was
    // left out.
    for (int run = 0; run < 3; ++run) {
        // The fixture keeps its log between runs, so it is emptied here; what is checked after the
        // loop is the log of the last run.
        fixture.log.clear();
        const CompileResult result = Compile(native);
        ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
        installers.push_back(ReadFile(result.outputPath));
        std::set<std::string> packed(fixture.fileList.begin(), fixture.fileList.end());
        EXPECT_EQ(packed, (std::set<std::string>{dir / "index.php", dir / "a\\b:c.txt"}));
    }
    EXPECT_EQ(installers[1], installers[0]);
    EXPECT_EQ(installers[2], installers[0]);
    const std::set<std::string> log(fixture.log.begin(), fixture.log.end());
    for (const char* line : {"Temporary file not packed: config.php.~tmp",
                             "Temporary file not packed: cache/page.html.~tmp.php",
                             "Empty folder, made by the installer: cache",
                             "Empty folder, made by the installer: uploads/2026",
                             "Warning: a Windows server cannot install this name: a\\b:c.txt"}) {
        EXPECT_EQ(log.count(line), 1u) << line;
    }
    // Made on the way to its sub-folder.
    EXPECT_EQ(log.count("Empty folder, made by the installer: uploads"), 0u);
    EXPECT_EQ(installers[0].find("config.php.~tmp"), std::string::npos);
}

TEST_F(CompileRunTest, CompilingTwiceStartsAfreshEachTime) {
    WriteFile(dir / "index.php", "x");
    fixture.codeBlock.clear();
    Compile(native, "first");
    const std::string once = fixture.script.Text();
    Compile(native, "first");
    // One file, not two: the second run neither adds to the list of the first nor packs
    // first_qLp.php.
    EXPECT_EQ(fixture.fileList.size(), 1u);
    EXPECT_EQ(fixture.script.Text(), once);
}

// Failures provoked where the run lets window messages through, just before a file's step.
TEST_F(CompileRunTest, AFileThatCannotBeOpenedStopsTheRun) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> sabotage = {
        {"replaced by a folder",
         [](const std::string& p) {
             fsys::remove(p);
             fsys::create_directory(p);
         }},
        {"removed", [](const std::string& p) { fsys::remove(p); }},
    };
    for (const auto& [what, spoil] : sabotage) {
        SCOPED_TRACE(what);
        TempDir tree;
        WriteFile(tree / "a.php", "a");
        WriteFile(tree / "b.php", "b");
        WriteFile(tree / "c.php", "c");
        WriteFile(tree / "site_qLp.php", test::EarlierScript());
        test::OrderedFileSystem fs(native, {{"a.php", 0}, {"b.php", 1}, {"c.php", 2}});
        test::CompileFixture run;
        int step = 0;
        // spoil is a structured binding, which a lambda cannot capture by reference in C++17, so
        // it is copied under the same name.
        run.onMessages = [&, spoil = spoil] {
            // The tree has been listed by the second opening, so b.php is already due to be packed
            // and its loss comes out only when it is opened.
            if (++step == 2)
                spoil(tree / "b.php");
        };
        const CompileResult result = run.Run(fs, tree.str(), "site", tree / "a.php");

        EXPECT_EQ(result.outcome, CompileOutcome::Failed);
        EXPECT_EQ(run.errors,
                  std::vector<std::string>{"Cannot open file " + (tree / "b.php") + "."});
        // a.php has been encoded and c.php is not reached. The temporary made for a.php has to go
        // again, and the earlier script has to stay, since no new one was finished.
        EXPECT_EQ(run.log.back(), "Encoding file: b.php");
        EXPECT_EQ(run.availability, (std::vector<bool>{false, true}));
        EXPECT_FALSE(fsys::exists(tree / "a.php.~tmp"));
        EXPECT_EQ(ReadFile(tree / "site_qLp.php"), test::EarlierScript());
    }
}

TEST_F(CompileRunTest, ATemporaryFileThatCannotBeDeletedStays) {
    WriteFile(dir / "index.php", "i");
    int opening = 0;
    // The second opening comes just before the deletion: a folder now stands at the name.
    fixture.onMessages = [&] {
        if (++opening == 2) {
            fsys::remove(dir / "index.php.~tmp");
            WriteFile(dir / "index.php.~tmp/inside", "x");
        }
    };
    const CompileResult result = Compile(native);
    EXPECT_EQ(result.outcome, CompileOutcome::Written);
    EXPECT_TRUE(fixture.errors.empty());
    EXPECT_EQ(fixture.log.back(), "Done! Check out project folder for *_qLp.php file!");
    EXPECT_TRUE(fsys::is_directory(dir / "index.php.~tmp"));
}

TEST_F(CompileRunTest, TemporaryNamesNeverTakeAnotherFilesPlace) {
    // Three ways for the usual name, NAME.~tmp, to be unusable: a.txt.~tmp is a file already
    // there, b.txt.~tmp becomes a folder, and 251 + 5 = 256 characters are one over the usual 255.
    // The first two get a number before the suffix, the last a short name of its own.
    WriteFile(dir / "a.txt", "the file");
    WriteFile(dir / "a.txt.~tmp", "a file of that name");
    WriteFile(dir / "b.txt", "another file");
    const std::string longName(251, 'n');  // its temporary name would be too long
    WriteFile(dir / longName, "long");
    fixture.codeBlock.clear();
    test::OrderedFileSystem fs(native,
                               {{"a.txt", 0}, {"a.txt.~tmp", 1}, {"b.txt", 2}, {longName, 3}});
    // A folder appears at b.txt's temporary name while the run goes on.
    std::set<std::string> temporaries;
    fixture.onMessages = [&] {
        // Made at the first opening; later calls find it there and do nothing. The names are
        // gathered at each opening because the temporaries are gone by the end of the run.
        fsys::create_directories(dir / "b.txt.~tmp");
        for (const std::string& name : TreeOf(dir.str()))
            temporaries.insert(name);
    };
    const CompileResult result = Compile(fs, "site", "a.txt");

    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    EXPECT_EQ(ReadFile(dir / "a.txt.~tmp"), "a file of that name");
    EXPECT_TRUE(fsys::is_directory(dir / "b.txt.~tmp"));
    EXPECT_TRUE(temporaries.count("a.txt.1.~tmp") && temporaries.count("b.txt.1.~tmp"));
    EXPECT_TRUE(temporaries.count("~qp0.~tmp"));
    // Only what the run made itself is deleted: the user's a.txt.~tmp and the folder at b.txt.~tmp
    // are still there.
    EXPECT_EQ(TreeOf(dir.str()), (std::set<std::string>{"a.txt", "a.txt.~tmp", "b.txt",
                                                        "b.txt.~tmp", longName, "site_qLp.php"}));
    const std::string text = ReadFile(result.outputPath);
    // The Base64 is that of "the file", not of "a file of that name", so the text was read back
    // from the right temporary.
    EXPECT_NE(text.find("$files['a.txt'] = 'dGhlIGZpbGU=';"), std::string::npos);
    EXPECT_NE(text.find("$files['b.txt'] = 'YW5vdGhlciBmaWxl';"), std::string::npos);
    EXPECT_NE(text.find("$files['" + longName + "'] = 'bG9uZw==';"), std::string::npos);
}

// Failures that root cannot provoke on a real disk, injected into one call.
class FailingFileSystem : public test::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::string failCreate;       // Create() refuses this path
    std::string failList;         // ListFolder() cannot list this folder
    std::string shrinkWhileRead;  // this file is cut short while it is read
    std::size_t writeLimit = 0;   // writes beyond this many bytes fail, when non-zero
    bool truncateReadBack = false;

    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        if (path == failCreate)
            throw FileError(FileError::Kind::CannotCreate, path);
        auto sink = inner_.Create(path, mode);
        // The limit is for the script alone; the encoded temporaries are written without it, so
        // the run gets as far as the script. Searching within the path also catches a longer name
        // built on the script's.
        if (writeLimit == 0 || path.find("_qLp.php") == std::string::npos)
            return sink;
        return std::make_unique<LimitedSink>(std::move(sink), writeLimit, path);
    }
    bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                    std::string* reason = nullptr) override {
        return folder != failList && inner_.ListFolder(folder, entries, reason);
    }
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override {
        auto source = inner_.OpenRead(path);
        if (path != shrinkWhileRead)
            return source;
        return std::make_unique<ShrinkingSource>(std::move(source), path);
    }
    TextBlock ReadAll(const std::string& path) override {
        TextBlock text = inner_.ReadAll(path);
        if (truncateReadBack && !text.empty())
            text.resize(text.size() - 1);
        return text;
    }

  private:
    // Another program truncates the file after the first read.
    class ShrinkingSource final : public ByteSource {
      public:
        ShrinkingSource(std::unique_ptr<ByteSource> inner, std::string path)
            : inner_(std::move(inner)), path_(std::move(path)) {}
        // The first read returns what it found in the whole file; the cut to 10 bytes follows.
        // Later reads meet the short file, and cutting it again changes nothing. The file must be
        // longer than 10 bytes, as a.php with its 5000 is, or resize_file would lengthen it.
        std::size_t Read(void* buffer, std::size_t n) override {
            const std::size_t got = inner_->Read(buffer, n);
            fsys::resize_file(path_, 10);
            return got;
        }
        std::optional<FileStamp> Stamp() override { return inner_->Stamp(); }

      private:
        std::unique_ptr<ByteSource> inner_;
        std::string path_;
    };

    class LimitedSink final : public ByteSink {
      public:
        LimitedSink(std::unique_ptr<ByteSink> inner, std::size_t limit, std::string path)
            : inner_(std::move(inner)), left_(limit), path_(std::move(path)) {}
        void Write(const void* data, std::size_t n) override {
            if (n > left_)
                throw FileError(FileError::Kind::CannotWrite, path_);
            left_ -= n;
            inner_->Write(data, n);
        }
        void Close() override { inner_->Close(); }

      private:
        std::unique_ptr<ByteSink> inner_;
        std::size_t left_;
        std::string path_;
    };
};

TEST_F(CompileRunTest, FailuresOfCreationWritingAndReadingBack) {
    struct Case {
        const char* what;
        // Runs before the tree is noted down, so what it puts there belongs to the state that the
        // run has to leave behind.
        std::function<void(FailingFileSystem&, const TempDir&)> arrange;
        std::function<std::string(const TempDir&)> message;
    };
    const Case cases[] = {
        {"temporary file refused",
         [](FailingFileSystem& fs, const TempDir& d) { fs.failCreate = d / "b.php.~tmp"; },
         [](const TempDir& d) { return "Cannot create file " + (d / "b.php.~tmp") + "."; }},
        {"script cannot be created",
         [](FailingFileSystem&, const TempDir& d) { fsys::create_directory(d / "site_qLp.php"); },
         [](const TempDir& d) { return "Cannot create file " + (d / "site_qLp.php") + "."; }},
        {"disk full while writing the script",
         [](FailingFileSystem& fs, const TempDir& d) {
             // An earlier script stands at the name, to show that a full disk does not cost the
             // user the one already there. The text of a.php alone, 5000 bytes as 6668 characters,
             // is far past the limit of 100.
             WriteFile(d / "site_qLp.php", test::EarlierScript());
             fs.writeLimit = 100;
         },
         [](const TempDir& d) { return "Cannot write file " + (d / "site_qLp.php") + "."; }},
        {"folder cannot be listed",
         [](FailingFileSystem& fs, const TempDir& d) { fs.failList = d / "sub"; },
         [](const TempDir& d) { return "Cannot open folder " + (d / "sub") + "."; }},
        {"file cut short while it is read",
         [](FailingFileSystem& fs, const TempDir& d) { fs.shrinkWhileRead = d / "a.php"; },
         [](const TempDir& d) { return "File changed while it was read: " + (d / "a.php") + "."; }},
        {"temporary file changed before it was read back",
         [](FailingFileSystem& fs, const TempDir&) { fs.truncateReadBack = true; },
         [](const TempDir& d) { return "Cannot read file " + (d / "a.php.~tmp") + "."; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tree;
        WriteFile(tree / "a.php", std::string(5000, 'a'));
        WriteFile(tree / "b.php", "b");
        WriteFile(tree / "sub/c.php", "c");
        // a.php comes first, so when b.php's temporary is refused there is already one on disk
        // that has to be cleaned away.
        test::OrderedFileSystem ordered(native, {{"a.php", 0}, {"b.php", 1}, {"sub", 2}});
        FailingFileSystem fs(ordered);
        c.arrange(fs, tree);
        const auto before = TreeOf(tree.str());
        // Empty unless the case put a script there: a folder at that name is no regular file, so
        // it is not read.
        const std::string earlier = fsys::is_regular_file(tree / "site_qLp.php")
                                        ? ReadFile(tree / "site_qLp.php")
                                        : std::string();
        test::CompileFixture run;
        const CompileResult result = run.Run(fs, tree.str(), "site", tree / "a.php");

        EXPECT_EQ(result.outcome, CompileOutcome::Failed);
        EXPECT_EQ(run.errors, std::vector<std::string>{c.message(tree)});
        EXPECT_EQ(run.availability, (std::vector<bool>{false, true}));
        EXPECT_EQ(TreeOf(tree.str()), before);  // no temporary file, no half-written script
        if (!earlier.empty()) {
            EXPECT_EQ(ReadFile(tree / "site_qLp.php"), earlier);
        }
    }
}

// Maps absolute paths into a folder, so that a run can treat that folder as "/".
class RootedFileSystem : public test::ForwardingFileSystem {
  public:
    RootedFileSystem(FileSystem& inner, std::string root)
        : ForwardingFileSystem(inner), root_(std::move(root)) {}
    bool ListFolder(const std::string& f, std::vector<FolderEntry>& e,
                    std::string* reason = nullptr) override {
        return inner_.ListFolder(Map(f), e, reason);
    }
    bool IsFile(const std::string& p) override { return inner_.IsFile(Map(p)); }
    bool IsFolder(const std::string& p) override { return inner_.IsFolder(Map(p)); }
    bool Exists(const std::string& p) override { return inner_.Exists(Map(p)); }
    std::optional<std::string> FolderIdentity(const std::string& p) override {
        return inner_.FolderIdentity(Map(p));
    }
    std::unique_ptr<ByteSource> OpenRead(const std::string& p) override {
        return inner_.OpenRead(Map(p));
    }
    std::unique_ptr<ByteSink> Create(const std::string& p, CreateMode m) override {
        return inner_.Create(Map(p), m);
    }
    TextBlock ReadAll(const std::string& p) override { return inner_.ReadAll(Map(p)); }
    bool Remove(const std::string& p) override { return inner_.Remove(Map(p)); }
    bool Rename(const std::string& a, const std::string& b,
                std::string* reason = nullptr) override {
        return inner_.Rename(Map(a), Map(b), reason);
    }

  private:
    // Plain joining, so root_ has to end without a separator and each path has to begin with one:
    // /index.php becomes the folder's path followed by /index.php.
    std::string Map(const std::string& path) const { return root_ + path; }
    std::string root_;
};

TEST_F(CompileRunTest, AProjectAtTheRootGivesPlainRelativeNames) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "sub/page.php", "p");
    RootedFileSystem fs(native, dir.str());
    fixture.codeBlock.clear();
    const CompileResult result = fixture.Run(fs, "/", "root", "/index.php");
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    EXPECT_EQ(result.outputPath, "/root_qLp.php");
    const std::string text = ReadFile(dir / "root_qLp.php");
    EXPECT_NE(text.find("\r\n$files['index.php'] = '"), std::string::npos);
    EXPECT_NE(text.find("\r\n$files['sub/page.php'] = '"), std::string::npos);
    // With / as the folder, the only separator is already the folder's own; cutting one character
    // too few would leave names that begin with a slash.
    EXPECT_EQ(text.find("$files['/"), std::string::npos);
    EXPECT_NE(text.find("$PROJ_INDEX = 'index.php';"), std::string::npos);
}

TEST_F(CompileRunTest, FolderLinksAreFollowedUnlessTheyLeadUpTheWay) {
    // The project lies beside a secret; a link to the folder above must not reach it.
    TempDir outside;
    WriteFile(outside / "shared.txt", "s");
    const std::string site = dir / "site";
    WriteFile(dir / "secret.txt", "s");
    WriteFile(site + "/index.php", "i");
    WriteFile(site + "/sub/a.txt", "a");
    // Relative targets count from the folder that holds the link: from site/sub, .. is the site
    // and ../.. the folder with secret.txt. Both, and / as well, lie on the way down to the link,
    // so following them would lead into the project again.
    fsys::create_directory_symlink("..", site + "/sub/up");         // leads back to the project
    fsys::create_directory_symlink("../..", site + "/sub/parent");  // the folder above it
    fsys::create_directory_symlink("/", site + "/root");
    fsys::create_directory_symlink(outside.path(), site + "/lib");   // a folder elsewhere
    // A second link to a folder already packed through the first is followed too: only folders on
    // the way up are left out, not folders seen before.
    fsys::create_directory_symlink(outside.path(), site + "/lib2");  // the same folder again
    const CompileResult result = fixture.Run(native, site, "site", site + "/index.php");
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    std::set<std::string> names;
    for (const std::string& path : fixture.fileList)
        names.insert(RelativeName(path, site, '/'));
    EXPECT_EQ(names, (std::set<std::string>{"index.php", "sub/a.txt", "lib/shared.txt",
                                            "lib2/shared.txt"}));
    // What comes from elsewhere is named; the links up the way pack nothing and say nothing.
    std::set<std::string> linkLines;
    // events and log grow together, so entry i of one is the step that wrote line i of the other.
    for (std::size_t i = 0; i < fixture.log.size(); ++i) {
        if (fixture.events[i] == CompileStep::OutsideLink)
            linkLines.insert(fixture.log[i]);
    }
    EXPECT_EQ(linkLines,
              (std::set<std::string>{
                  "Link to a folder outside the project packed: lib -> " + outside.str(),
                  "Link to a folder outside the project packed: lib2 -> " + outside.str()}));
}

// A site may link its configuration in on purpose: it is packed, and the log says so.
TEST_F(CompileRunTest, FileLinksOutsideTheProjectArePackedAndNamed) {
    TempDir outside;
    WriteFile(outside / "bashrc", "secret");
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "conf/real.php", "r");
    fsys::create_symlink(outside / "bashrc", dir / "bashrc");
    fsys::create_symlink("real.php", dir / "conf/inside.php");  // within the project: no word
    fsys::create_directory_symlink(dir.path(), outside / "site");
    fsys::create_symlink(outside / "site/conf/real.php", dir / "via.php");  // resolves inside
    const CompileResult result = Compile(native);
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    // The two plain files and the three links; a link counts as a file of its own, and its
    // target's content is packed under the link's name.
    EXPECT_EQ(fixture.fileList.size(), 5u);
    std::vector<std::string> linkLines;
    for (std::size_t i = 0; i < fixture.log.size(); ++i) {
        if (fixture.events[i] == CompileStep::OutsideLink)
            linkLines.push_back(fixture.log[i]);
    }
    EXPECT_EQ(linkLines, std::vector<std::string>{"Link to a file outside the project packed: "
                                                  "bashrc -> " +
                                                  (outside / "bashrc")});
    EXPECT_NE(ReadFile(dir / "site_qLp.php").find("$files['bashrc'] = 'c2VjcmV0';"),
              std::string::npos);
}

// Never a file missing with a written installer: a link to nothing stops the run, unless
// --exclude leaves it out on purpose.
TEST_F(CompileRunTest, ALinkToNothingStopsTheRunUnlessItIsLeftOut) {
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "wp/wp-config.php", "c");
    fsys::create_symlink("/etc/quillpack-missing/config.php", dir / "wp/config.php");
    fsys::create_symlink("loop", dir / "wp/loop");
    // The two broken links are ranked so that config.php is met first; the run stops at the first
    // one, and the error names it.
    test::OrderedFileSystem fs(native, {{"config.php", 0}, {"loop", 1}});
    const CompileResult result = Compile(fs);
    EXPECT_EQ(result.outcome, CompileOutcome::Failed);
    EXPECT_EQ(fixture.errors, std::vector<std::string>{"Link to something that does not exist: " +
                                                       (dir / "wp/config.php") +
                                                       " -> /etc/quillpack-missing/config.php."});
    EXPECT_FALSE(fsys::exists(dir / "site_qLp.php"));
    EXPECT_FALSE(fsys::exists(dir / "index.php.~tmp"));

    // A link that leads to itself leads to nothing too.
    test::CompileFixture second;
    CompileInputs inputs;
    inputs.projectDir = dir.str();
    inputs.projectName = "site";
    inputs.indexFile = dir / "index.php";
    // The pattern with a folder in it leaves out just that link, and the run gets as far as the
    // next one.
    inputs.excludePatterns = {"wp/config.php"};
    EXPECT_EQ(second.Run(fs, inputs).outcome, CompileOutcome::Failed);
    EXPECT_EQ(second.errors, std::vector<std::string>{"Link to something that does not exist: " +
                                                      (dir / "wp/loop") + " -> loop."});

    // A pattern without a folder also matches further down, here wp/loop. What is left are
    // index.php and wp/wp-config.php.
    inputs.excludePatterns.push_back("loop");
    test::CompileFixture third;
    ASSERT_EQ(third.Run(fs, inputs).outcome, CompileOutcome::Written);
    EXPECT_EQ(third.fileList.size(), 2u);
}

TEST_F(CompileRunTest, APathLongerThanTheSystemTakesStopsTheRun) {
    // Made step by step, each step relative to the last, as no single path could name it.
    const std::string name(200, 'd');
    int fd = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // 22 folders of 200 characters and a separator make 22 * 201 = 4422, past the 4096 bytes that
    // Linux takes for a path. mkdirat and openat name one step from the open folder, so no single
    // call meets the limit. The new folder is opened before the old one is closed, since it is
    // found through it.
    for (int depth = 0; depth < 22; ++depth) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, "deep.php", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);
    WriteFile(dir / "index.php", "i");

    const CompileResult result = Compile(native);
    EXPECT_EQ(result.outcome, CompileOutcome::Failed);
    ASSERT_EQ(fixture.errors.size(), 1u);
    // rfind from position 0 asks whether the text begins this way. Where in the chain the path
    // became too long is left open.
    EXPECT_EQ(fixture.errors[0].rfind("Path too long for this system: " + dir.str() + "/ddd", 0),
              0u);
    EXPECT_FALSE(fsys::exists(dir / "site_qLp.php"));
    // Removing what no path can name, from the bottom up.
    EXPECT_EQ(test::RunCommand("rm -rf " + test::ShellQuote(dir / name) + " 2>&1"), "");
}

TEST_F(CompileRunTest, AStopRequestEndsTheRunWithNothingLeftBehind) {
    for (const char* name : {"a.php", "b.php", "c.php"})
        WriteFile(dir / name, std::string(100, 'x'));
    WriteFile(dir / "site_qLp.php", test::EarlierScript());
    const auto before = TreeOf(dir.str());
    struct Stopper final : CompileObserver {
        int openings = 0;
        void LetEventsThrough() override { ++openings; }
        // LetEventsThrough counts first, and the request holds from the second opening until a
        // third, so the run has to ask in between and stop there.
        bool StopRequested() override { return openings == 2; }
    } stopper;
    const CompileResult result = RunObserved(stopper, "a.php");
    EXPECT_EQ(result.outcome, CompileOutcome::Stopped);
    EXPECT_EQ(TreeOf(dir.str()), before);
    EXPECT_EQ(ReadFile(dir / "site_qLp.php"), test::EarlierScript());
}

TEST_F(CompileRunTest, ListingTheTreeLetsEventsThroughAndAStopThereEndsTheRun) {
    WriteFile(dir / "index.php", "<?php");
    WriteFile(dir / "a/one.txt", "1");
    WriteFile(dir / "site_qLp.php", test::EarlierScript());
    const auto before = TreeOf(dir.str());
    // Stops at the first opening: the run has then found nothing yet.
    struct Stopper final : CompileObserver {
        std::vector<CompileStep> steps;
        std::vector<CompileStep> seenAtOpenings;
        void OnEvent(const CompileEvent& event) override { steps.push_back(event.step); }
        void LetEventsThrough() override {
            // Done marks an opening before the first event, so front() being Searching shows that
            // the search was announced before events were let through.
            seenAtOpenings.push_back(steps.empty() ? CompileStep::Done : steps.back());
        }
        bool StopRequested() override { return !seenAtOpenings.empty(); }
    } stopper;
    const CompileResult result = RunObserved(stopper, "index.php");
    EXPECT_EQ(result.outcome, CompileOutcome::Stopped);
    ASSERT_FALSE(stopper.seenAtOpenings.empty());
    EXPECT_EQ(stopper.seenAtOpenings.front(), CompileStep::Searching);
    EXPECT_EQ(std::count(stopper.steps.begin(), stopper.steps.end(), CompileStep::Found), 0);
    EXPECT_EQ(TreeOf(dir.str()), before);
    EXPECT_EQ(ReadFile(dir / "site_qLp.php"), test::EarlierScript());

    // While the tree is listed, the caller has an opening before each entry.
    std::vector<std::string> files;
    int openings = 0;
    CollectProject(native, Inputs("index.php"), dir / "site_qLp.php", files, [&] { ++openings; });
    EXPECT_EQ(files.size(), 2u);
    // site_qLp.php has an opening of its own though it is left out of the list, because events are
    // let through before the entry is judged.
    EXPECT_EQ(openings, 4);  // index.php, site_qLp.php, a and a/one.txt
}

TEST_F(CompileRunTest, OnlyRegularFilesAreOpened) {
    WriteFile(dir / "index.php", "i");
    // Opening a pipe for reading waits until someone opens it for writing, so a run that opened
    // this one would hang here.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // A link is judged by what it leads to: /dev/null is a device and is left out, index.php is a
    // file and is packed.
    fsys::create_symlink("/dev/null", dir / "device");
    fsys::create_symlink(dir / "index.php", dir / "link.php");
    const CompileResult result = Compile(native);
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    EXPECT_EQ(fixture.fileList.size(), 2u);  // index.php and the link to it
    EXPECT_TRUE(fsys::is_fifo(dir / "pipe"));
}

TEST_F(CompileRunTest, TemporariesAreReadableByTheirOwnerAloneUntilTheInstallerIsPlaced) {
    // umask() tells the old mask only while setting a new one, so some value is set and the old
    // one put back at once. The mask is needed at the end to work out the installer's mode.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const auto batching :
         {platform::NativeFileSystem::Batching::Off, platform::NativeFileSystem::Batching::Ring}) {
        SCOPED_TRACE(batching == platform::NativeFileSystem::Batching::Ring ? "ring" : "plain");
        TempDir tree;
        for (int i = 0; i < 6; ++i)
            WriteFile(tree / ("f" + std::to_string(i) + ".php"), std::string(100 + i, 'x'));
        platform::NativeFileSystem fs;
        fs.SetBatching(batching);
        test::CompileFixture run;
        std::size_t seen = 0;
        run.onMessages = [&] {
            for (const auto& entry : fsys::directory_iterator(tree.path())) {
                struct stat st;
                const std::string name = entry.path().string();
                // The length is tested first, as size() - 5 would wrap round for a name shorter
                // than the suffix. A file that is gone before stat is passed over.
                if (name.size() > 5 && name.compare(name.size() - 5, 5, ".~tmp") == 0 &&
                    ::stat(name.c_str(), &st) == 0) {
                    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
                    ++seen;
                }
            }
        };
        ASSERT_EQ(run.Run(fs, tree.str(), "site", tree / "f0.php").outcome,
                  CompileOutcome::Written);
        // Without this the test would pass even if no temporary had been met at all.
        EXPECT_GT(seen, 0u);
        struct stat st;
        ASSERT_EQ(::stat((tree / "site_qLp.php").c_str(), &st), 0);
        // The finished installer has the mode of an ordinary new file: with a mask of 022, 0666
        // becomes 0644.
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    }
}

TEST_F(CompileRunTest, EmptyFoldersStandAtTheirPlacesAndOnlyTheyChangeTheScript) {
    WriteFile(dir / "a.php", "a");
    WriteFile(dir / "sub/x.txt", "x");
    CompileInputs inputs;
    inputs.projectDir = dir.str();
    inputs.projectName = "site";
    inputs.indexFile = dir / "a.php";
    // The exact text is compared below, so the order cannot be left to the disk. By name it is
    // a.php, b, sub, z, and within sub it's, pipes, x.txt.
    inputs.order = EntryOrder::ByName;
    const std::string head = fixture.header + "\r\n$files['a.php'] = 'YQ==';";
    const std::string tail =
        "\r\n$PROJ_NAME = 'site';\r\n$PROJ_INDEX = 'a.php';\r\n" + fixture.codeBlock;
    // With sub holding a file there is no empty folder, and then the script has no $folders line
    // or other trace of them.
    ASSERT_EQ(fixture.Run(native, inputs).outcome, CompileOutcome::Written);
    EXPECT_EQ(ReadFile(dir / "site_qLp.php"), head + "\r\n$files['sub/x.txt'] = 'eA==';" + tail);

    // A folder of nothing, one of a pipe alone, one of what is left out, and one whose name
    // needs the quoted form.
    fsys::create_directories(dir / "b");
    // Only the lowest folder is listed, as making sub/it's/deep makes it's on the way. The quote
    // has to be escaped for PHP: 'sub/it\'s/deep'.
    fsys::create_directories(dir / "sub/it's/deep");
    fsys::create_directories(dir / "sub/pipes");
    ASSERT_EQ(::mkfifo((dir / "sub/pipes/p").c_str(), 0600), 0);
    // The file is left out as a temporary one, so z counts as empty although it is not empty on
    // disk.
    WriteFile(dir / "z/page.html.~tmp", "left by a killed run");
    fixture.log.clear();
    ASSERT_EQ(fixture.Run(native, inputs).outcome, CompileOutcome::Written);
    // The folder lines stand among the file lines in the order by name, and the rest of the script
    // is the same as before. The script of the first run lies in the folder too and is not packed.
    EXPECT_EQ(ReadFile(dir / "site_qLp.php"),
              head + "\r\n$folders[] = 'b';\r\n$folders[] = 'sub/it\\'s/deep';" +
                  "\r\n$folders[] = 'sub/pipes';\r\n$files['sub/x.txt'] = 'eA==';" +
                  "\r\n$folders[] = 'z';" + tail);
    const std::set<std::string> log(fixture.log.begin(), fixture.log.end());
    for (const char* line : {"Empty folder, made by the installer: b",
                             "Empty folder, made by the installer: sub/it's/deep",
                             "Empty folder, made by the installer: sub/pipes",
                             "Empty folder, made by the installer: z",
                             "Neither a file nor a folder (a pipe, a socket or a device), not "
                             "packed: sub/pipes/p"}) {
        EXPECT_EQ(log.count(line), 1u) << line;
    }
}

// A file of ours is known by its first lines.
std::string DataFileText() {
    // PHP stops compiling at __halt_compiler, so what follows is plain data to it. YQ== is the one
    // byte a.
    return "<?php __halt_compiler();\r\n'a.php' 1 e8b7be43\r\nYQ==\r\nEND 1\r\n";
}

TEST_F(CompileRunTest, NamesTheInstallerTakesAreRefusedAndFilesOfOursLeftOut) {
    struct Case {
        const char* label;
        std::string name;
        std::string content;
        bool elsewhere;      // the installer written into another folder
        const char* logged;  // left out with this line; null: refused
    };
    // Content decides first: a text that begins like an installer or data file of ours is left out
    // and logged, whatever name the table gives it. Other content under a name the installer needs
    // is refused, even when the installer is written to another folder, since the names would meet
    // on the server.
    const std::vector<Case> cases = {
        {"the lock", "~qp.~lock.php", "<?php echo 'mine';", false, nullptr},
        {"the password gate's count", "~qp.~gate.php", "<?php echo 'mine';", false, nullptr},
        {"a data file's name", "site_qLp-data-2.php", "mine", false, nullptr},
        {"the installer's name", "site_qLp.php", "<?php echo 'mine';", false, nullptr},
        {"the installer's name, written elsewhere", "site_qLp.php", "mine", true, nullptr},
        {"an earlier installer, written elsewhere", "site_qLp.php", test::EarlierScript(), true,
         "An installer script or data file of Quillpack, not packed: site_qLp.php"},
        {"an earlier data file", "site_qLp-data.php", DataFileText(), true,
         "An installer script or data file of Quillpack, not packed: site_qLp-data.php"},
        {"an installer of another name", "old/backup.php", test::EarlierScript(), false,
         "An installer script or data file of Quillpack, not packed: old/backup.php"},
        {"a data file of another name", "vol.php", DataFileText(), false,
         "An installer script or data file of Quillpack, not packed: vol.php"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir tree;
        TempDir elsewhere;
        WriteFile(tree / "index.php", "i");
        // The installer takes these names at the top of the project only, so this file is packed
        // in the cases that end with a script.
        WriteFile(tree / "sub/~qp.~lock.php", "a project file below the top");
        WriteFile(tree / c.name, c.content);
        CompileInputs inputs;
        inputs.projectDir = tree.str();
        inputs.projectName = "site";
        inputs.indexFile = tree / "index.php";
        if (c.elsewhere)
            inputs.outputFolder = elsewhere.str();
        test::CompileFixture run;
        const CompileResult result = run.Run(native, inputs);
        // Checked before the outcome is looked at: whether refused or left out, the user's file
        // keeps its content.
        EXPECT_EQ(ReadFile(tree / c.name), c.content);
        if (!c.logged) {
            EXPECT_EQ(result.outcome, CompileOutcome::Failed);
            EXPECT_EQ(run.errors,
                      std::vector<std::string>{
                          "This project file has a name that the installer takes "
                          "for a file of its own on the server: " +
                          (tree / c.name) + ". Rename it, or pack under another project name."});
            EXPECT_FALSE(fsys::exists(elsewhere / "site_qLp.php"));
            continue;
        }
        ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
        EXPECT_EQ(std::count(run.log.begin(), run.log.end(), c.logged), 1);
        const std::string script = ReadFile(result.outputPath);
        // Only the last part of the name is searched for, so that a path written in another way
        // would be found too. Without a / rfind gives npos, and npos + 1 is 0, which takes the
        // whole name.
        EXPECT_EQ(script.find(c.name.substr(c.name.rfind('/') + 1)), std::string::npos);
        EXPECT_NE(script.find("$files['sub/~qp.~lock.php']"), std::string::npos);
    }
}

}  // namespace
}  // namespace quillpack::packaging
