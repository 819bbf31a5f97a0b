#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "packaging/file_system.h"

namespace quillpack::packaging {

inline constexpr std::size_t kLineBytes = 57;  // input bytes of one 76-character line
inline constexpr std::size_t kLineChars = 76;
inline constexpr std::size_t kLineOutput = 78;    // a line and its CR LF
inline constexpr std::size_t kBlockBytes = 2736;  // 48 lines
inline constexpr std::size_t kBlockOutput = 3744;

// The value of each Base64 character; kNotBase64 for any other byte.
inline constexpr unsigned char kNotBase64 = 0x80;
inline constexpr std::array<unsigned char, 256> kBase64Values = [] {
    std::array<unsigned char, 256> table{};
    for (auto& value : table)
        value = kNotBase64;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    return table;
}();

// One line of the stepped layouts' data: the (bytes + 2) / 3 * 4 characters that `bytes` bytes
// (57 at most) take, pads in the last group alone, and no bit set beyond the data, exactly as
// the packer writes it. Decodes it into `out` (room for `bytes`), or says where it is not so.
struct DataLineFault {
    enum class Kind { NotBase64, BitsBeyondData } kind;
    std::size_t column;  // from 0: the character, or the start of its group
};
std::optional<DataLineFault> DecodeDataLine(const char* line, std::size_t bytes, char* out);

// Characters of n bytes plus the CR LF between their lines, none after the last line.
std::uint32_t EncodedTextLength(std::uint32_t n);
// The same for any size: full blocks keep the CR LF of their last line.
std::uint64_t EncodedSize(std::uint64_t n);

// Encodes the first (n / 57) * 57 bytes as lines of 76 characters, each followed by CR LF.
void EncodeWholeLines(const unsigned char* input, std::size_t n, char* output);
// Base64 of n bytes with pads and no line end.
void EncodeTail(const unsigned char* input, std::size_t n, char* output);

// The input the encoder takes at once, about 1 MiB of whole blocks.
inline constexpr std::size_t kChunkBytes = 383 * kBlockBytes;
// The text of n bytes, the last line ended only when it ends a block: what the encoding of a
// file of up to kChunkBytes writes. `out` has room for EncodedSize(n) + 2 characters.
// Returns the length of the text.
std::size_t EncodeBytes(const unsigned char* in, std::size_t n, char* out);

// Called every few hundred kilobytes of input, so that a long encoding can let events through
// or be stopped (by throwing).
using EncodeProgress = std::function<void()>;

// Reads the source to its end and writes its text to the target. Returns the number of
// bytes written.
std::uint64_t EncodeStreamToStream(ByteSource& source, ByteSink& target,
                                   const EncodeProgress& progress = {});

// Encodes a file into a newly created target file and returns the length of the text.
// Failures are raised as FileError; a source whose size or time of change moved while it
// was read, or that gave other than the bytes it held at opening, as FileError(Changed).
std::uint64_t EncodeFileToFile(FileSystem& fs, const std::string& source, const std::string& target,
                               CreateMode mode = CreateMode::Replace,
                               const EncodeProgress& progress = {});

// A file encoded into a scratch file that is closed for writing and ready to be read back.
struct EncodedScratch {
    std::unique_ptr<ScratchFile> file;
    std::uint64_t length = 0;              // of the text
    std::optional<FileStamp> sourceStamp;  // the source as it was opened
};

// A file's text made in memory, for a run that only reads the project.
struct EncodedText {
    TextBlock text;
    std::optional<FileStamp> sourceStamp;  // the source as it was opened
};

// The text of a file straight into memory. Failures and a source that changed while it was
// read as EncodeFileToFile(); a large file is shared out among threads as
// EncodeFileToScratch().
EncodedText EncodeFileToText(FileSystem& fs, const std::string& source,
                             const EncodeProgress& progress = {}, unsigned threads = 0);

// While one lives, the buffers each encoding takes stay for the next one however few encode
// at a time; otherwise all but one set go whenever nobody encodes. A run of many files keeps
// them: given back and made afresh between files, they cost more system calls and zeroed
// pages than the files' own reading.
class EncodeBuffersKept {
  public:
    EncodeBuffersKept();
    ~EncodeBuffersKept();
    EncodeBuffersKept(const EncodeBuffersKept&) = delete;
    EncodeBuffersKept& operator=(const EncodeBuffersKept&) = delete;
};

// A large file encoded by several threads straight into its place, which is known once the
// file is open: its text's size follows from the size the file had then.
class PlacedEncoding {
  public:
    // Opens the file; nullopt where its encoding is not shared out among threads (see
    // EncodeFileToScratch()). Failures to open as EncodeFileToFile().
    static std::optional<PlacedEncoding> Open(FileSystem& fs, const std::string& source,
                                              unsigned threads);

    std::uint64_t TextSize() const { return EncodedSize(stamp_.size); }
    // The text of the file's first 20 lines (1140 bytes), as its whole text begins.
    const std::string& StartText() const { return startText_; }
    // Encodes the file into `target` from `at` on; TextSize() characters. Failures as
    // EncodeFileToFile(), a file that changed since it was opened included.
    void EncodeInto(PlacedWriting& target, std::uint64_t at, const EncodeProgress& progress);

  private:
    PlacedEncoding(std::string source, std::unique_ptr<ByteSource> in, FileStamp stamp,
                   unsigned threads)
        : source_(std::move(source)), in_(std::move(in)), stamp_(stamp), threads_(threads) {}

    std::string source_;
    std::unique_ptr<ByteSource> in_;
    FileStamp stamp_;
    unsigned threads_;
    std::string startBytes_;
    std::string startText_;
};

// EncodeFileToFile() into a file created by CreateScratch(). A large file is shared out among
// up to `threads` threads (0: as many as the CPUs the process may run on, at most 8; 1: this
// thread alone).
EncodedScratch EncodeFileToScratch(FileSystem& fs, const std::string& source,
                                   const std::string& target, CreateMode mode,
                                   const EncodeProgress& progress = {}, unsigned threads = 0);

}  // namespace quillpack::packaging
