#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/base64_lines.h"
#include "packaging/file_system.h"
#include "packaging/text_block.h"

namespace quillpack::packaging {

// Compressed installers carry each file raw-deflated (RFC 1951, what PHP's gzinflate reads)
// as the same Base64 lines an uncompressed one has. One zlib level and tuning on every
// platform, so that the Linux and the Windows programs write the same bytes
// (bench/compress_levels.py measured them; the README says why these).
inline constexpr int kDeflateLevel = 4;
// zlib's deflateTune() over the level: level 4's lazy matching with a longer lazy search and
// no early stop at a long match. Its text is 2 % smaller than level 4's for a tenth more time.
struct DeflateTuning {
    int goodLength;
    int maxLazy;
    int niceLength;
    int maxChain;
};
inline constexpr DeflateTuning kDeflateTuning{4, 32, 258, 16};
// The input each piece holds. Pieces are compressed apart from each other, so they are shared
// out among threads; in the stepped layouts each inflates alone, within one step's memory and
// time even with the installer's own PHP inflater.
inline constexpr std::size_t kDeflatePiece = 256 * 1024;

// How the pieces of a file's compressed text stand.
enum class DeflateForm {
    OneStream,  // joined into one DEFLATE stream, one Base64 text: the ordinary layout
    Pieces      // each a stream of its own after a line "STORED ORIGINAL": the stepped layouts
};

// What the entry of a deflated file says beside its text.
struct DeflatedEntry {
    std::uint64_t size = 0;  // of the file
    std::uint32_t crc = 0;   // of the file's bytes
    // In the Pieces form: where each piece's line and Base64 text lie in the text, the text
    // without the line end of its last line.
    struct Piece {
        std::size_t lineAt = 0;
        std::size_t lineLength = 0;
        std::size_t textAt = 0;
        std::size_t textLength = 0;
    };
    std::vector<Piece> pieces;
};

// A file read and made into the text its entry carries.
struct DeflatedText {
    TextBlock text;
    // nullopt where the deflated form is not smaller: the text is then the file's ordinary
    // Base64 text, as EncodeFileToFile() writes it, and its entry is an ordinary one.
    std::optional<DeflatedEntry> entry;
    std::optional<FileStamp> sourceStamp;  // the source as it was first opened
    std::string start;                     // the file's first bytes, kOwnFileProbe at most
};

// The raw DEFLATE form of one piece (`last`: it ends the stream; otherwise it ends on a byte
// boundary, where the next piece's stream goes on).
std::string DeflatePiece(const unsigned char* data, std::size_t n, bool last);

// Reads the file and compresses it, a piece at a time, on up to `threads` threads (0: as many
// as the process may use, at most 8; 1: this one). Failures as EncodeFileToFile(); a file that
// changes while it is read is FileError(Changed).
DeflatedText DeflateFile(FileSystem& fs, const std::string& path, DeflateForm form,
                         const EncodeProgress& progress = {}, unsigned threads = 1);

// The ordinary layout's entry of a deflated file: "$files['name'] = array(SIZE, 'CRC32', '"
// before its text, "');" after.
std::string DeflatedEntryHead(std::string_view relativeName, std::uint64_t size, std::uint32_t crc);
inline constexpr std::string_view kDeflatedEntryTail = "');";
// What the stepped layouts' entry line of a deflated file ends with.
inline constexpr std::string_view kDeflatedMark = " deflated";

}  // namespace quillpack::packaging
