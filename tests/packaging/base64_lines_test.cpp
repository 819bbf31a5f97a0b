/*
 * Checks an encoder that turns bytes into Base64 text in CR LF lines, from single groups up to
 * files shared between threads. Small cases run from a string source into a string sink, and the
 * text Encode returns also serves as the reference for the file encoder. File cases use real
 * files, behind wrappers that add one fault: a full target, or a source that changes at its first
 * ReadAt. Placed encoding has a fixed order: open the file, size the target by TextSize, then
 * encode into it.
 */
#include "packaging/base64_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "packaging/file_error.h"
#include "packaging/forwarding_file_system.h"
#include "platform/native_file_system.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

// Hands out a string piece by piece and reports its end by returning 0, as a file does. With
// failAfter set, a Read that starts at or past that offset throws instead.
class StringSource final : public ByteSource {
  public:
    explicit StringSource(std::string data, std::size_t failAfter = std::string::npos)
        : data_(std::move(data)), failAfter_(failAfter) {}
    std::size_t Read(void* buffer, std::size_t n) override {
        // Tested before the copy, so a Read that starts just below the limit still delivers its
        // bytes, even those past it. An exact cut needs a limit on a boundary between two reads.
        if (at_ >= failAfter_)
            throw FileError(FileError::Kind::CannotRead, "source");
        const std::size_t take = std::min(n, data_.size() - at_);
        std::memcpy(buffer, data_.data() + at_, take);
        at_ += take;
        return take;
    }

  private:
    std::string data_;
    std::size_t failAfter_;
    std::size_t at_ = 0;
};

// Collects the text in memory and counts the accepted writes. A write that would pass the capacity
// is refused as a whole, so text then still ends where the write before it ended.
class StringSink final : public ByteSink {
  public:
    explicit StringSink(std::size_t capacity = std::string::npos) : capacity_(capacity) {}
    void Write(const void* data, std::size_t n) override {
        if (text.size() + n > capacity_)
            throw FileError(FileError::Kind::CannotWrite, "target");
        text.append(static_cast<const char*>(data), n);
        ++writes;
    }
    void Close() override {}
    std::string text;
    int writes = 0;

  private:
    std::size_t capacity_;
};

std::string Encode(const std::string& input) {
    StringSource source(input);
    StringSink sink;
    const std::uint64_t written = EncodeStreamToStream(source, sink);
    EXPECT_EQ(written, sink.text.size());
    return sink.text;
}

TEST(EncodedTextLength, CountsCharactersAndInnerLineEnds) {
    // A line takes 57 bytes and gives 76 characters. 58 bytes need 76 + 2 + 4 = 82; 2736 bytes are
    // 48 full lines, 48 * 76 + 47 * 2 = 3742, with no line end counted after the last. One byte
    // less still fills its last group with padding, hence the same length.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0},      {1, 4},   {2, 4},     {3, 4},     {56, 76},
        {57, 76},    {58, 82}, {113, 154}, {114, 154}, {2735, 3648 + 2 * 47},
        {2736, 3742}};
    for (auto [n, length] : cases)
        EXPECT_EQ(EncodedTextLength(n), length) << n;
}

TEST(EncodeTail, PadsTheLastGroup) {
    const unsigned char input[] = {'M', 'a', 'n'};
    char out[8] = {};
    // M is 01001101, split into 010011 (T) and 01 filled up to 010000 (Q); two = signs complete
    // the group of four.
    EncodeTail(input, 1, out);
    EXPECT_EQ(std::string(out, 4), "TQ==");
    EncodeTail(input, 2, out);
    EXPECT_EQ(std::string(out, 4), "TWE=");
    EncodeTail(input, 3, out);
    EXPECT_EQ(std::string(out, 4), "TWFu");
}

// The line layout for sizes around every boundary, against coreutils base64 as the oracle for
// the characters.
TEST(EncodeStreamToStream, LinesAndEndsForEverySizeClass) {
    TempDir dir;
    const std::size_t sizes[] = {0,    1,    2,    3,    56,   57,   58,    113,   114,
                                 2735, 2736, 2737, 2793, 5472, 5473, 65536, 100003};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string input = test::RandomBytes(size, static_cast<unsigned>(size));
        const std::string text = Encode(input);
        // Unlike EncodedTextLength, this size includes the CR LF that follows the last line when
        // the input is whole blocks.
        EXPECT_EQ(text.size(), EncodedSize(size));

        // Lines of 76 joined by CR LF; CR LF after the last only for whole blocks.
        const bool wholeBlocks = size > 0 && size % kBlockBytes == 0;
        // The length test guards the subtraction: for the empty text, size() - 2 would wrap round
        // and substr would throw.
        EXPECT_EQ(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n", wholeBlocks);
        std::string joined;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            const std::size_t length = end - at;
            // Only the last piece can reach the end of the text without a CR LF, so only it may be
            // short. A final CR LF sets at to text.size() and ends the loop before an empty line
            // could be counted.
            if (end < text.size()) {
                EXPECT_EQ(length, kLineChars);
            } else {
                EXPECT_LE(length, kLineChars);
                EXPECT_GT(length, 0u);
            }
            // coreutils ends each line with a plain LF, the last one too, so one is added here
            // whether or not the text had a CR LF. For empty input both sides are empty.
            joined += text.substr(at, length) + "\n";
            at = end + 2;
        }
        const std::string inputPath = dir / "input";
        WriteFile(inputPath, input);
        EXPECT_EQ(joined, RunCommand("base64 -w 76 " + ShellQuote(inputPath)));
    }
}

TEST(EncodeStreamToStream, KnownTexts) {
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("M"), "TQ==");
    EXPECT_EQ(Encode("Ma"), "TWE=");
    EXPECT_EQ(Encode(std::string(57, '\0')), std::string(76, 'A'));
    EXPECT_EQ(Encode(std::string(58, '\0')), std::string(76, 'A') + "\r\nAA==");
}

TEST(EncodeStreamToStream, WritesOneBlockAtATime) {
    StringSource source(std::string(3 * kBlockBytes + 10, 'x'));
    StringSink sink;
    EncodeStreamToStream(source, sink);
    EXPECT_EQ(sink.writes, 4);
}

TEST(EncodeStreamToStream, FailedReadIsNeverTakenForTheEnd) {
    // The limit lies on a block boundary, so three blocks pass and the next read throws. Were the
    // failure taken for the end, the sink would hold the same three blocks and the caller would
    // think them the whole file.
    StringSource source(std::string(10 * kBlockBytes, 'x'), 3 * kBlockBytes);
    StringSink sink;
    EXPECT_THROW(EncodeStreamToStream(source, sink), FileError);
    EXPECT_EQ(sink.text.size(), 3 * kBlockOutput);
}

TEST(EncodeStreamToStream, ShortWriteStopsTheEncoding) {
    StringSource source(std::string(10 * kBlockBytes, 'x'));
    StringSink sink(2 * kBlockOutput + 5);
    try {
        EncodeStreamToStream(source, sink);
        FAIL() << "no error for a full target";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::CannotWrite);
    }
}

class EncodeFileToFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    platform::NativeFileSystem fs;
};

TEST_F(EncodeFileToFileTest, ReplacesTheTargetAndDecodesWithPhp) {
    const std::string source = dir / "source.bin";
    const std::string target = dir / "source.bin.~tmp";
    const std::string input = test::RandomBytes(3 * kBlockBytes + 100, 7);
    WriteFile(source, input);
    // The old target is longer than the new text, twenty blocks against little more than three, so
    // anything left of it would show in the size and in the decoded bytes.
    WriteFile(target, std::string(20 * kBlockOutput, 'z'));

    EXPECT_EQ(EncodeFileToFile(fs, source, target), EncodedSize(input.size()));
    EXPECT_EQ(ReadFile(target).size(), EncodedSize(input.size()));

    const std::string decoded = RunCommand(
        "php -r 'echo base64_decode(file_get_contents($argv[1]));' " + ShellQuote(target));
    EXPECT_EQ(decoded, input);
}

TEST_F(EncodeFileToFileTest, EmptySourceGivesEmptyTarget) {
    WriteFile(dir / "empty", "");
    EncodeFileToFile(fs, dir / "empty", dir / "empty.~tmp");
    EXPECT_TRUE(std::filesystem::exists(dir / "empty.~tmp"));
    EXPECT_EQ(ReadFile(dir / "empty.~tmp"), "");
}

TEST_F(EncodeFileToFileTest, FailuresNameTheirPath) {
    const std::string missing = dir / "missing.php";
    try {
        EncodeFileToFile(fs, missing, missing + ".~tmp");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + missing);
    }
    // The source has to be opened before the target is created, or a missing source would leave an
    // empty temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(missing + ".~tmp"));

    WriteFile(dir / "a.php", "x");
    const std::string unreachable = dir / "no-such-folder/a.php.~tmp";
    try {
        EncodeFileToFile(fs, dir / "a.php", unreachable);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + unreachable);
    }

    // A folder is not a file to read.
    std::filesystem::create_directory(dir / "folder");
    // On Linux a folder can be opened for reading and only the read itself fails, so the refusal
    // has to come before the target is created, or the target has to go again.
    EXPECT_THROW(EncodeFileToFile(fs, dir / "folder", dir / "folder.~tmp"), FileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.~tmp"));
}

// Files are encoded a chunk of about 1 MiB at a time, and large ones by several threads at
// once: sizes at the chunk's edges and past the size that brings the threads in give the text
// of the block-by-block encoder.
TEST_F(EncodeFileToFileTest, ChunksAndThreadsGiveTheTextOfTheBlockEncoder) {
    // Whole blocks, so the text of a chunk ends in CR LF and the next chunk's text can follow it
    // directly.
    constexpr std::size_t kChunk = 383 * kBlockBytes;
    for (const std::size_t size :
         {kChunk - 1, kChunk, kChunk + 1, 2 * kChunk, (std::size_t{33} << 20) + 58}) {
        SCOPED_TRACE(size);
        const std::string input = test::RandomBytes(size, static_cast<unsigned>(size));
        WriteFile(dir / "in.bin", input);
        EXPECT_EQ(EncodeFileToFile(fs, dir / "in.bin", dir / "in.bin.~tmp"), EncodedSize(size));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
        EXPECT_TRUE(ReadFile(dir / "in.bin.~tmp") == Encode(input));
    }
}

// A target that takes a limited number of bytes, as a full disk does.
class FullDiskFileSystem final : public ForwardingFileSystem {
  public:
    FullDiskFileSystem(FileSystem& inner, std::size_t room)
        : ForwardingFileSystem(inner), room_(room) {}
    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        return std::make_unique<LimitedSink>(inner_.Create(path, mode), room_);
    }

  private:
    class LimitedSink final : public ByteSink {
      public:
        LimitedSink(std::unique_ptr<ByteSink> inner, std::size_t room)
            : inner_(std::move(inner)), room_(room) {}
        void Write(const void* data, std::size_t n) override {
            if (n > room_)
                throw FileError(FileError::Kind::CannotWrite, "target");
            room_ -= n;
            inner_->Write(data, n);
        }
        void Close() override { inner_->Close(); }

      private:
        std::unique_ptr<ByteSink> inner_;
        std::size_t room_;
    };
    std::size_t room_;
};

// A failure on a writing thread (here the second thread of a target that is written in
// order), or a stop asked for meanwhile, ends a large encoding with that failure, its threads
// finished.
TEST_F(EncodeFileToFileTest, ALargeEncodingEndsWithTheFailureOfEitherThread) {
    WriteFile(dir / "in.bin", test::RandomBytes(std::size_t{40} << 20, 5));
    FullDiskFileSystem full(fs, std::size_t{5} << 20);
    try {
        EncodeFileToFile(full, dir / "in.bin", dir / "in.bin.~tmp");
        FAIL() << "no error for a full disk";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::CannotWrite);
    }

    // Stop is not derived from std::exception, so it arrives only if the encoder passes on
    // whatever the callback throws without changing it.
    struct Stop {};
    int chunks = 0;  // the calls that let events through
    EXPECT_THROW(EncodeFileToFile(fs, dir / "in.bin", dir / "in.bin.~tmp", CreateMode::Replace,
                                  [&] {
                                      ++chunks;
                                      throw Stop{};
                                  }),
                 Stop);
    EXPECT_EQ(chunks, 1);
}

// A source that changes as its first stretch is read: grown by a byte, or cut short.
class ChangingFileSystem final : public ForwardingFileSystem {
  public:
    ChangingFileSystem(FileSystem& inner, bool grow) : ForwardingFileSystem(inner), grow_(grow) {}
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override {
        return std::make_unique<Source>(inner_.OpenRead(path), path, grow_);
    }

  private:
    class Source final : public ByteSource {
      public:
        Source(std::unique_ptr<ByteSource> inner, std::string path, bool grow)
            : inner_(std::move(inner)), path_(std::move(path)), grow_(grow) {}
        // Only ReadAt brings on the change; plain reads and the stamp are passed through, so a
        // stamp taken before the first ReadAt shows the old file.
        std::size_t Read(void* buffer, std::size_t n) override { return inner_->Read(buffer, n); }
        std::optional<FileStamp> Stamp() override { return inner_->Stamp(); }
        std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer,
                                          std::size_t n) override {
            // Several threads may arrive here at once. call_once lets one of them resize the file
            // and holds the others until that is done, so no ReadAt through this source sees the
            // old size: 40 MiB become 40 MiB and one byte, or 20 MiB.
            std::call_once(changed_, [&] {
                const auto size = std::filesystem::file_size(path_);
                std::filesystem::resize_file(path_, grow_ ? size + 1 : size / 2);
            });
            return inner_->ReadAt(offset, buffer, n);
        }

      private:
        std::unique_ptr<ByteSource> inner_;
        std::string path_;
        bool grow_;
        std::once_flag changed_;
    };
    bool grow_;
};

// A string filled in any order, as a script's file is where its bytes are placed.
class StringPlacement final : public PlacedWriting {
  public:
    explicit StringPlacement(std::size_t size) : text(size, '\0') {}
    // Puts the pieces one after another from offset on. The string keeps the size it was made
    // with, so calls for separate ranges touch separate bytes and may come in any order.
    void Place(std::uint64_t offset, const std::string_view* texts, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            if (offset + texts[i].size() > text.size())
                throw FileError(FileError::Kind::CannotWrite, "target");
            std::memcpy(text.data() + offset, texts[i].data(), texts[i].size());
            offset += texts[i].size();
        }
    }
    std::string text;
};

// The threads that share a large file see it change as a single reader would.
TEST_F(EncodeFileToFileTest, ALargeFileThatChangesWhileItIsReadIsRefused) {
    for (const bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        WriteFile(dir / "in.bin", test::RandomBytes(std::size_t{40} << 20, 6));
        ChangingFileSystem changing(fs, grow);
        try {
            EncodeFileToFile(changing, dir / "in.bin", dir / "in.bin.~tmp");
            FAIL() << "a changed file was packed";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::Changed);
        }
        // Encoded at its place, the file changes after it was opened.
        WriteFile(dir / "in.bin", test::RandomBytes(std::size_t{40} << 20, 6));
        ChangingFileSystem changingLater(fs, grow);
        std::optional<PlacedEncoding> placed =
            PlacedEncoding::Open(changingLater, dir / "in.bin", 8);
        ASSERT_TRUE(placed);
        StringPlacement target(placed->TextSize());
        try {
            placed->EncodeInto(target, 0, {});
            FAIL() << "a changed file was packed";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::Changed);
        }
    }
}

// A large file's text made by several threads at its place is the text one thread makes; a
// file whose first bytes changed after it was opened, its size and time of change kept, is
// refused, for those bytes told whether it is a file of ours; a file too small to share out
// goes the usual way.
TEST_F(EncodeFileToFileTest, ALargeFileIsEncodedAtItsPlace) {
    const std::string input = test::RandomBytes((std::size_t{40} << 20) + 5, 8);
    WriteFile(dir / "in.bin", input);
    // Copied into a string of its own, since the object that view() looks into is gone at the end
    // of this statement.
    const std::string whole(EncodeFileToText(fs, dir / "in.bin", {}, 1).text.view());
    std::optional<PlacedEncoding> placed = PlacedEncoding::Open(fs, dir / "in.bin", 8);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->TextSize(), whole.size());
    EXPECT_EQ(whole.compare(0, placed->StartText().size(), placed->StartText()), 0);
    EXPECT_GE(placed->StartText().size(), 1400u);
    // Seven bytes stand before the text, so an offset left out anywhere would shift the result and
    // fail the comparison.
    StringPlacement target(7 + whole.size());
    placed->EncodeInto(target, 7, {});
    EXPECT_TRUE(target.text.substr(7) == whole);

    placed = PlacedEncoding::Open(fs, dir / "in.bin", 8);
    ASSERT_TRUE(placed);
    const auto modified = std::filesystem::last_write_time(dir / "in.bin");
    {
        // in and out together open the file without emptying it, so its size stays. The inner
        // scope closes the stream before the time is put back; a later flush would renew the time.
        std::fstream file(dir / "in.bin", std::ios::in | std::ios::out | std::ios::binary);
        file.put(static_cast<char>(input[100] ^ 1));
    }
    std::filesystem::last_write_time(dir / "in.bin", modified);
    try {
        placed->EncodeInto(target, 7, {});
        FAIL() << "a changed file was packed";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::Changed);
    }

    WriteFile(dir / "small.bin", test::RandomBytes(std::size_t{20} << 20, 9));
    EXPECT_FALSE(PlacedEncoding::Open(fs, dir / "small.bin", 8));
    EXPECT_FALSE(PlacedEncoding::Open(fs, dir / "in.bin", 1));
}

}  // namespace
}  // namespace quillpack::packaging
