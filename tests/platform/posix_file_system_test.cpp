#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

}  // namespace
}  // namespace quillpack::platform
