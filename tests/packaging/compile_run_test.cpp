#include "packaging/compile_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
using test::WriteFile;

// Every file and folder below `dir`, as relative paths.
std::set<std::string> TreeOf(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fsys::recursive_directory_iterator(dir)) {
        names.insert(fsys::relative(entry.path(), dir).string());
    }
    return names;
}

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeName(c.path, c.dir, c.separator), c.name) << c.path;
}

TEST(LiesInFolder, NeedsTheFolderAndASeparator) {
    EXPECT_TRUE(LiesInFolder("D:\\web\\index.php", "D:\\web", '\\'));
    EXPECT_TRUE(LiesInFolder("D:\\web\\admin\\start.php", "D:\\web", '\\'));
    EXPECT_FALSE(LiesInFolder("D:\\website\\index.php", "D:\\web", '\\'));
    EXPECT_FALSE(LiesInFolder("d:\\Web\\index.php", "D:\\web", '\\'));
    EXPECT_TRUE(LiesInFolder("C:\\index.php", "C:\\", '\\'));
    EXPECT_TRUE(LiesInFolder("/var/www/index.php", "/", '/'));
}

TEST(ErrorBoxText, AddsAFullStopAfterCharactersBeyondIt) {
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
};

TEST_F(CompileRunTest, LogsEveryStageAndCleansUp) {
    WriteFile(dir / "img/logo.gif", "GIF89a");
    WriteFile(dir / "index.php", "<?php");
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

    // Two openings while encoding, two while deleting.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[0].count("img/logo.gif.~tmp"));
    EXPECT_TRUE(seen[1].count("img/logo.gif.~tmp"));
    EXPECT_TRUE(seen[2].count("img/logo.gif.~tmp") && seen[2].count("index.php.~tmp"));
    EXPECT_TRUE(seen[2].count("site_qLp.php"));
    EXPECT_FALSE(seen[3].count("img/logo.gif.~tmp"));
    EXPECT_EQ(TreeOf(dir.str()),
              (std::set<std::string>{"img", "img/logo.gif", "index.php", "site_qLp.php"}));
}

TEST_F(CompileRunTest, ChecksRefuseEmptyInputsBeforeAnythingHappens) {
    struct Case {
        std::string dir, name, index, message;
    };
    const Case cases[] = {
        {"", "site", dir / "index.php", "Please specify project`s folder!"},
        {dir.str(), "", dir / "index.php", "Please specify project name!"},
        {dir.str(), " \t\r\n ", dir / "index.php", "Please specify project name!"},
        {dir.str(), "site", "", "Please specify first file of your script!"},
    };
    for (const Case& c : cases) {
        test::CompileFixture run;
        const CompileResult result = run.Run(native, c.dir, c.name, c.index);
        EXPECT_EQ(result.outcome, CompileOutcome::Rejected);
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(run.log.empty());
        EXPECT_TRUE(run.availability.empty());
    }
    EXPECT_TRUE(TreeOf(dir.str()).empty());
}

TEST_F(CompileRunTest, CollectsDepthFirstInListingOrder) {
    for (const char* name : {"a.php", "img/b.gif", "img/deep/c.gif", "z.php"})
        WriteFile(dir / name, name);
    fsys::create_directories(dir / "empty/inner");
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
    EXPECT_NE(ReadFile(result.outputPath).find("$PROJ_NAME = '  my $site  ';"), std::string::npos);
}

TEST_F(CompileRunTest, CompilingTwiceStartsAfreshEachTime) {
    WriteFile(dir / "index.php", "x");
    fixture.codeBlock.clear();
    Compile(native, "first");
    const std::string once = fixture.script.Text();
    Compile(native, "first");
    // The second run also packs the first run's script, and nothing of the first run's buffer.
    EXPECT_EQ(fixture.fileList.size(), 2u);
    EXPECT_EQ(fixture.script.Text().rfind(fixture.header, 0), 0u);
    EXPECT_EQ(fixture.script.Text().find(fixture.header, 1), std::string::npos);
    EXPECT_GT(fixture.script.Size(), once.size());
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
        WriteFile(tree / "site_qLp.php", "an earlier good script");
        test::OrderedFileSystem fs(native, {{"a.php", 0}, {"b.php", 1}, {"c.php", 2}});
        test::CompileFixture run;
        int step = 0;
        run.onMessages = [&, spoil = spoil] {
            if (++step == 2)
                spoil(tree / "b.php");
        };
        const CompileResult result = run.Run(fs, tree.str(), "site", tree / "a.php");

        EXPECT_EQ(result.outcome, CompileOutcome::Failed);
        EXPECT_EQ(run.errors,
                  std::vector<std::string>{"Cannot open file " + (tree / "b.php") + "."});
        EXPECT_EQ(run.log.back(), "Encoding file: b.php");
        EXPECT_EQ(run.availability, (std::vector<bool>{false, true}));
        EXPECT_FALSE(fsys::exists(tree / "a.php.~tmp"));
        EXPECT_EQ(ReadFile(tree / "site_qLp.php"), "an earlier good script");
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
    WriteFile(dir / "a.txt", "the file");
    WriteFile(dir / "a.txt.~tmp", "a project file of that name");
    WriteFile(dir / "b.txt", "another file");
    fixture.codeBlock.clear();
    test::OrderedFileSystem fs(native, {{"a.txt", 0}, {"a.txt.~tmp", 1}, {"b.txt", 2}});
    // A folder appears at b.txt's temporary name while the run goes on.
    fixture.onMessages = [&] { fsys::create_directories(dir / "b.txt.~tmp"); };
    const CompileResult result = Compile(fs, "site", "a.txt");

    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    EXPECT_EQ(ReadFile(dir / "a.txt.~tmp"), "a project file of that name");
    EXPECT_TRUE(fsys::is_directory(dir / "b.txt.~tmp"));
    EXPECT_EQ(TreeOf(dir.str()), (std::set<std::string>{"a.txt", "a.txt.~tmp", "b.txt",
                                                        "b.txt.~tmp", "site_qLp.php"}));
    const std::string text = ReadFile(result.outputPath);
    EXPECT_NE(text.find("$files['a.txt'] = 'dGhlIGZpbGU=';"), std::string::npos);
    EXPECT_NE(text.find("$files['a.txt.~tmp'] = 'YSBwcm9qZWN0IGZpbGUgb2YgdGhhdCBuYW1l';"),
              std::string::npos);
    EXPECT_NE(text.find("$files['b.txt'] = 'YW5vdGhlciBmaWxl';"), std::string::npos);
}

// Failures that root cannot provoke on a real disk, injected into one call.
class FailingFileSystem : public test::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::string failCreate;      // Create() refuses this path
    std::size_t writeLimit = 0;  // writes beyond this many bytes fail, when non-zero
    bool truncateReadBack = false;

    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        if (path == failCreate)
            throw FileError(FileError::Kind::CannotCreate, path);
        auto sink = inner_.Create(path, mode);
        if (writeLimit == 0 || path.find("_qLp.php") == std::string::npos)
            return sink;
        return std::make_unique<LimitedSink>(std::move(sink), writeLimit, path);
    }
    TextBlock ReadAll(const std::string& path) override {
        TextBlock text = inner_.ReadAll(path);
        if (truncateReadBack && !text.empty())
            text.resize(text.size() - 1);
        return text;
    }

  private:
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
             WriteFile(d / "site_qLp.php", "an earlier good script");
             fs.writeLimit = 100;
         },
         [](const TempDir& d) { return "Cannot write file " + (d / "site_qLp.php") + "."; }},
        {"temporary file changed before it was read back",
         [](FailingFileSystem& fs, const TempDir&) { fs.truncateReadBack = true; },
         [](const TempDir& d) { return "Cannot read file " + (d / "a.php.~tmp") + "."; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tree;
        WriteFile(tree / "a.php", std::string(5000, 'a'));
        WriteFile(tree / "b.php", "b");
        test::OrderedFileSystem ordered(native, {{"a.php", 0}, {"b.php", 1}});
        FailingFileSystem fs(ordered);
        c.arrange(fs, tree);
        const auto before = TreeOf(tree.str());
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
    bool ListFolder(const std::string& f, std::vector<FolderEntry>& e) override {
        return inner_.ListFolder(Map(f), e);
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
    bool Rename(const std::string& a, const std::string& b) override {
        return inner_.Rename(Map(a), Map(b));
    }

  private:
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
    EXPECT_EQ(text.find("$files['/"), std::string::npos);
    EXPECT_NE(text.find("$PROJ_INDEX = 'index.php';"), std::string::npos);
}

TEST_F(CompileRunTest, FolderLinksAreFollowedOnceAndLoopsEnd) {
    TempDir outside;
    WriteFile(outside / "shared.txt", "s");
    WriteFile(dir / "index.php", "i");
    WriteFile(dir / "sub/a.txt", "a");
    fsys::create_directory_symlink("..", dir / "sub/up");  // leads back to the project
    fsys::create_directory_symlink(dir.path(), dir / "sub/self");
    fsys::create_directory_symlink(outside.path(), dir / "lib");   // a folder elsewhere
    fsys::create_directory_symlink(outside.path(), dir / "lib2");  // the same folder again
    Compile(native);
    std::multiset<std::string> names;
    for (const std::string& path : fixture.fileList)
        names.insert(RelativeName(path, dir.str(), '/'));
    EXPECT_EQ(names.count("index.php"), 1u);
    EXPECT_EQ(names.count("sub/a.txt"), 1u);
    EXPECT_EQ(names.size(), 3u);  // and shared.txt once, through one of the two links
}

TEST_F(CompileRunTest, OnlyRegularFilesAreOpened) {
    WriteFile(dir / "index.php", "i");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fsys::create_symlink("/dev/null", dir / "device");
    fsys::create_symlink(dir / "missing", dir / "dangling");
    fsys::create_symlink(dir / "index.php", dir / "link.php");
    const CompileResult result = Compile(native);
    ASSERT_EQ(result.outcome, CompileOutcome::Written) << result.message;
    EXPECT_EQ(fixture.fileList.size(), 2u);  // index.php and the link to it
    EXPECT_TRUE(fsys::is_fifo(dir / "pipe"));
}

}  // namespace
}  // namespace quillpack::packaging
