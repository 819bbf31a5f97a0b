#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "packaging/file_error.h"
#include "platform/native_file_system.h"
#include "support/temp_dir.h"

using namespace quillpack::packaging;

namespace quillpack::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Files whose size the system reports as 0 still hold text: it is read to its end.
TEST(PosixFileSystem, ReadsFilesPastTheSizeTheSystemReports) {
    NativeFileSystem fs;
    const TextBlock text = fs.ReadAll("/proc/self/mountinfo");
    EXPECT_GT(text.size(), 0u);
    EXPECT_NE(text.view().find(" / "), std::string_view::npos);
}

TEST(PosixFileSystem, ReadsLargeFilesWhole) {
    TempDir dir;
    const std::string bytes = test::RandomBytes((5u << 20) + 3, 11);
    WriteFile(dir / "large", bytes);
    NativeFileSystem fs;
    EXPECT_TRUE(fs.ReadAll(dir / "large").view() == bytes);
}

TEST(PosixFileSystem, NeverOpensAFifoOrAFolderForReading) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    NativeFileSystem fs;
    for (const char* name : {"pipe", "folder"}) {
        EXPECT_THROW(fs.OpenRead(dir / name), FileError) << name;  // and does not block
        EXPECT_THROW(fs.ReadAll(dir / name), FileError) << name;
    }
}

// Anchored, the paths below a folder lead to it after it is renamed; released, they do not.
TEST(PosixFileSystem, AnchoredPathsFollowTheFolderWhenItIsRenamed) {
    TempDir dir;
    const std::string project = dir / "project";
    WriteFile(project + "/sub/a.txt", "text");
    NativeFileSystem fs;
    ASSERT_TRUE(fs.AnchorAt(project));
    std::filesystem::rename(project, dir / "moved");
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(fs.ListFolder(project + "/sub", entries));
    EXPECT_TRUE(fs.IsFolder(project));
    EXPECT_TRUE(fs.IsFile(project + "/sub/a.txt"));
    EXPECT_EQ(fs.ReadAll(project + "/sub/a.txt").view(), "text");
    EXPECT_EQ(fs.StampOf(project + "/sub/a.txt").value_or(FileStamp{}).size, 4u);
    auto sink = fs.Create(project + "/b.tmp", CreateMode::Exclusive);
    sink->Write("b", 1);
    sink->Close();
    EXPECT_TRUE(fs.Rename(project + "/b.tmp", project + "/b.txt"));
    EXPECT_EQ(ReadFile(dir / "moved/b.txt"), "b");
    EXPECT_TRUE(fs.Remove(project + "/b.txt"));
    EXPECT_FALSE(fs.Exists(project + "/b.txt"));
    EXPECT_TRUE(fs.AnchorAt(""));
    EXPECT_FALSE(fs.IsFolder(project));
    EXPECT_FALSE(fs.ListFolder(project + "/sub", entries));
}

// A listing or a move that fails gives the system's words for it.
TEST(PosixFileSystem, AFailedListingOrMoveGivesTheSystemsReason) {
    TempDir dir;
    WriteFile(dir / "file.txt", "x");
    WriteFile(dir / "folder/inside.txt", "y");
    NativeFileSystem fs;
    std::vector<FolderEntry> entries;
    const struct {
        const char* what;
        std::function<bool(std::string*)> call;
        int error;
    } cases[] = {
        {"a missing folder listed",
         [&](std::string* reason) { return fs.ListFolder(dir / "missing", entries, reason); },
         ENOENT},
        {"a file listed",
         [&](std::string* reason) { return fs.ListFolder(dir / "file.txt", entries, reason); },
         ENOTDIR},
        {"a missing file moved",
         [&](std::string* reason) { return fs.Rename(dir / "missing", dir / "to", reason); },
         ENOENT},
        {"a file moved over a folder",
         [&](std::string* reason) { return fs.Rename(dir / "file.txt", dir / "folder", reason); },
         EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_FALSE(c.call(&reason));
        EXPECT_EQ(reason, std::strerror(c.error));
        EXPECT_FALSE(c.call(nullptr));  // the reason is the caller's choice
    }
    EXPECT_EQ(ReadFile(dir / "file.txt"), "x");
}

TEST(PosixFileSystem, ExclusiveCreationLeavesWhatStandsThere) {
    TempDir dir;
    WriteFile(dir / "taken", "keep me");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
    NativeFileSystem fs;
    for (const char* name : {"taken", "dangling"}) {
        try {
            fs.Create(dir / name, CreateMode::Exclusive);
            ADD_FAILURE() << name;
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::CannotCreate);
        }
    }
    EXPECT_EQ(ReadFile(dir / "taken"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    auto sink = fs.Create(dir / "taken", CreateMode::Replace);
    sink->Write("new", 3);
    sink->Close();
    EXPECT_EQ(ReadFile(dir / "taken"), "new");
}

// A large text comes back through a mapping of its file: whole, one byte more where the file
// grew meanwhile, and still whole once more is added to it.
TEST(PosixFileSystem, ReadsLargeScratchTextsBack) {
    TempDir dir;
    const std::string bytes = test::RandomBytes((9u << 20) + 5, 12);
    NativeFileSystem fs;
    for (const bool grown : {false, true}) {
        SCOPED_TRACE(grown);
        const std::string path = dir / (grown ? "grown" : "whole");
        auto scratch = fs.CreateScratch(path, CreateMode::Exclusive);
        scratch->Write(bytes.data(), bytes.size());
        scratch->Close();
        if (grown) {
            std::FILE* more = std::fopen(path.c_str(), "ab");
            ASSERT_NE(more, nullptr);
            std::fputs("!", more);
            std::fclose(more);
        }
        TextBlock text = scratch->ReadBack();
        scratch.reset();
        const std::string expected = grown ? bytes + "!" : bytes;
        ASSERT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text.view() == expected);
        text.append("tail");
        EXPECT_TRUE(text.view() == expected + "tail");
    }
}

// Bytes placed after what is written, at an offset within a page, in any order: the writing
// goes on after them.
TEST(PosixFileSystem, PlacedBytesGoAfterWhatIsWrittenAndBeforeWhatFollows) {
    TempDir dir;
    NativeFileSystem fs;
    const std::string bytes = test::RandomBytes((3u << 20) + 5, 14);
    auto sink = fs.Create(dir / "placed", CreateMode::Exclusive);
    sink->Write("head", 4);
    PlacedWriting* placed = sink->PlaceNext(bytes.size());
    ASSERT_NE(placed, nullptr);
    const std::string_view first = std::string_view(bytes).substr(0, 5000);
    const std::string_view rest = std::string_view(bytes).substr(5000);
    placed->Place(5000, &rest, 1);
    placed->Place(0, &first, 1);
    EXPECT_THROW(placed->Place(5001, &rest, 1), FileError);  // past the end
    sink->Write("tail", 4);
    sink->Close();
    EXPECT_TRUE(ReadFile(dir / "placed") == "head" + bytes + "tail");
}

// A file of a size set in advance is filled in any order; a copy from a mapped text whose file
// was cut short meanwhile fails as a write, not as a crash of the program.
TEST(PosixFileSystem, PlacedWritingFillsAFileInAnyOrderAndSurvivesACutSource) {
    TempDir dir;
    NativeFileSystem fs;
    const std::string bytes = test::RandomBytes((9u << 20) + 5, 13);
    {
        auto sink = fs.Create(dir / "placed", CreateMode::Exclusive);
        PlacedWriting* placed = sink->PlaceAll(bytes.size());
        ASSERT_NE(placed, nullptr);
        const std::size_t half = bytes.size() / 2 + 1;
        const std::string_view first(bytes.data(), half);
        const std::string_view second[] = {std::string_view(bytes).substr(half, 10),
                                           std::string_view(bytes).substr(half + 10)};
        placed->Place(half, second, 2);
        placed->Place(0, &first, 1);
        sink->Close();
    }
    EXPECT_TRUE(ReadFile(dir / "placed") == bytes);

    auto scratch = fs.CreateScratch(dir / "text", CreateMode::Exclusive);
    scratch->Write(bytes.data(), bytes.size());
    scratch->Close();
    const TextBlock text = scratch->ReadBack();
    std::filesystem::resize_file(dir / "text", 0);
    auto sink = fs.Create(dir / "out", CreateMode::Exclusive);
    PlacedWriting* placed = sink->PlaceAll(text.size());
    ASSERT_NE(placed, nullptr);
    const std::string_view view = text.view();
    EXPECT_THROW(placed->Place(0, &view, 1), FileError);
    EXPECT_THROW(placed->Place(text.size(), &view, 1), FileError);  // past the end
}

// A long file's pages are made ahead of its writer, which grows the file beyond what is
// written (not on tmpfs, whose writer makes its own): once closed it holds exactly what was
// written and placed, and a sink dropped unclosed midway stops that work cleanly.
void ALongFileHoldsExactlyWhatWasWrittenIn(const std::filesystem::path& base) {
    TempDir dir(base);
    NativeFileSystem fs;
    fs.SetWorkAhead(NativeFileSystem::WorkAhead::Always);
    const std::string block = test::RandomBytes((1u << 20) + 7, 15);
    const std::string placedBytes = test::RandomBytes((2u << 20) + 3, 16);
    const std::string_view views[] = {std::string_view(block).substr(0, 100),
                                      std::string_view(block).substr(100)};
    std::string expected;
    {
        auto sink = fs.Create(dir / "long", CreateMode::Exclusive);
        for (int i = 0; i < 150; ++i) {
            if (i % 2 == 0) {
                sink->Write(block.data(), block.size());
            } else {
                sink->WriteGathered(views, 2);
            }
            expected += block;
            if (i == 90) {
                PlacedWriting* placed = sink->PlaceNext(placedBytes.size());
                ASSERT_NE(placed, nullptr);
                const std::string_view view = placedBytes;
                placed->Place(0, &view, 1);
                expected += placedBytes;
            }
        }
        sink->Write("end", 3);
        expected += "end";
        sink->Close();
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "long"), expected.size());
    EXPECT_TRUE(ReadFile(dir / "long") == expected);

    auto dropped = fs.Create(dir / "dropped", CreateMode::Exclusive);
    for (int i = 0; i < 70; ++i)
        dropped->Write(block.data(), block.size());
    dropped.reset();
    EXPECT_GE(std::filesystem::file_size(dir / "dropped"), 70 * block.size());
}

TEST(PosixFileSystem, ALongFileHoldsExactlyWhatWasWritten) {
    std::vector<std::filesystem::path> bases = {std::filesystem::temp_directory_path()};
    if (std::filesystem::is_directory("/dev/shm"))
        bases.emplace_back("/dev/shm");
    for (const std::filesystem::path& base : bases) {
        SCOPED_TRACE(base.string());
        ALongFileHoldsExactlyWhatWasWrittenIn(base);
    }
}

}  // namespace
}  // namespace quillpack::platform
