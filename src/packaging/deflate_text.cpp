#include "packaging/deflate_text.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "packaging/collection.h"
#include "packaging/cpus.h"
#include "packaging/crc32.h"
#include "packaging/file_error.h"
#include "packaging/installer_format.h"
#include "packaging/parallel_work.h"

namespace quillpack::packaging {

namespace {

// zlib's defaults but for the raw form (negative window bits: no zlib header or trailer).
constexpr int kWindowBits = -15;
constexpr int kMemLevel = 8;

class Deflater {
  public:
    Deflater() {
        if (deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, kWindowBits, kMemLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string Run(const unsigned char* data, std::size_t n, bool last) {
        std::string out(deflateBound(&stream_, static_cast<uLong>(n)) + 16, '\0');
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(n);
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        // A sync flush ends the piece on a byte boundary with every byte of it given out.
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        if ((last && result != Z_STREAM_END) || (!last && result != Z_OK) || stream_.avail_in != 0)
            throw std::logic_error("deflate left input behind");
        out.resize(out.size() - stream_.avail_out);
        return out;
    }

  private:
    z_stream stream_{};
};

// The Base64 text of bytes, lines as EncodeBytes() makes them.
void AppendBase64(TextBlock& text, const std::string& bytes) {
    const std::size_t at = text.size();
    text.resize(at + EncodedSize(bytes.size()) + 2);
    const std::size_t length = EncodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           bytes.size(), text.data() + at);
    text.resize(at + length);
}

// The ordinary text of a file, read again: the deflated form did not shrink it.
TextBlock StoredText(FileSystem& fs, const std::string& path, const FileStamp* before,
                     std::uint64_t size) {
    std::unique_ptr<ByteSource> in = fs.OpenRead(path);
    if (before && in->Stamp() != *before)
        throw FileError(FileError::Kind::Changed, path);
    TextBlock text = TextBlock::WithCapacity(EncodedSize(size) + 2);
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkBytes]);
    std::uint64_t read = 0;
    for (;;) {
        const std::size_t n = in->Read(chunk.get(), kChunkBytes);
        read += n;
        if (read > size)
            throw FileError(FileError::Kind::Changed, path);
        const std::size_t at = text.size();
        text.resize(at + EncodedSize(n) + 2);
        text.resize(at + EncodeBytes(chunk.get(), n, text.data() + at));
        if (n < kChunkBytes)
            break;
    }
    if (read != size || (before && in->Stamp() != *before))
        throw FileError(FileError::Kind::Changed, path);
    return text;
}

}  // namespace

std::string DeflatePiece(const unsigned char* data, std::size_t n, bool last) {
    Deflater deflater;
    return deflater.Run(data, n, last);
}

DeflatedText DeflateFile(FileSystem& fs, const std::string& path, DeflateForm form,
                         const EncodeProgress& progress, unsigned threads) {
    threads = std::min(threads == 0 ? UsableCpus() : threads, kMaxWorkThreads);
    DeflatedText result;
    std::unique_ptr<ByteSource> in = fs.OpenRead(path);
    result.sourceStamp = in->Stamp();
    DeflatedEntry entry;
    TextBlock text;
    // A batch of pieces read at once and compressed on the threads; a small file is one piece.
    const std::size_t batchPieces = std::max(threads, 1u);
    const std::uint64_t expected = result.sourceStamp ? result.sourceStamp->size : 0;
    const std::size_t fullBatch = std::size_t{batchPieces} * kDeflatePiece;
    // Room for one byte more than the file holds tells a file that grew.
    std::vector<unsigned char> batch(
        result.sourceStamp
            ? static_cast<std::size_t>(std::min<std::uint64_t>(expected + 1, fullBatch))
            : fullBatch);
    std::vector<std::string> compressed;
    bool ended = false;
    while (!ended) {
        // Reads to the end of the batch: a short read is the end of the file.
        std::size_t got = 0;
        while (got < batch.size()) {
            const std::size_t n = in->Read(batch.data() + got, batch.size() - got);
            if (n == 0) {
                ended = true;
                break;
            }
            got += n;
        }
        if (entry.size == 0)
            result.start.assign(reinterpret_cast<const char*>(batch.data()),
                                std::min(got, kOwnFileProbe));
        entry.crc = Crc32(entry.crc, batch.data(), got);
        entry.size += got;
        if (result.sourceStamp && entry.size > expected)
            throw FileError(FileError::Kind::Changed, path);
        // The stream's last piece is known only at the end of the file: after a batch that
        // filled up, an empty one may end the stream.
        const std::size_t pieces = got == 0 ? (form == DeflateForm::OneStream ? 1 : 0)
                                            : (got + kDeflatePiece - 1) / kDeflatePiece;
        compressed.assign(pieces, std::string());
        const auto compress = [&](std::size_t piece) {
            const std::size_t at = piece * kDeflatePiece;
            const std::size_t n = std::min(kDeflatePiece, got - at);
            const bool last = form == DeflateForm::Pieces || (ended && piece + 1 == pieces);
            compressed[piece] = DeflatePiece(batch.data() + at, n, last);
        };
        if (threads > 1 && pieces > 1) {
            RunOnThreads(
                static_cast<unsigned>(std::min<std::size_t>(threads, pieces)),
                [&](unsigned share, const std::atomic<bool>& stop) {
                    for (std::size_t piece = share; piece < pieces && !stop; piece += threads)
                        compress(piece);
                },
                progress ? progress : EncodeProgress([] {}));
        } else {
            for (std::size_t piece = 0; piece < pieces; ++piece)
                compress(piece);
            if (progress)
                progress();
        }
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            if (form == DeflateForm::OneStream) {
                // One text: the pieces' bytes joined first.
                if (piece == 0 && text.capacity() == 0)
                    text = TextBlock::WithCapacity(compressed[piece].size() * 2 + 64);
                text.append(compressed[piece]);
                continue;
            }
            const std::size_t original = std::min(kDeflatePiece, got - piece * kDeflatePiece);
            DeflatedEntry::Piece placed;
            if (!entry.pieces.empty())
                text.append(kCrLf);
            placed.lineAt = text.size();
            const std::string line =
                std::to_string(compressed[piece].size()) + " " + std::to_string(original);
            text.append(line);
            text.append(kCrLf);
            placed.lineLength = line.size();
            placed.textAt = text.size();
            AppendBase64(text, compressed[piece]);
            if (text.view().substr(text.size() - kCrLf.size()) == kCrLf)
                text.resize(text.size() - kCrLf.size());
            placed.textLength = text.size() - placed.textAt;
            entry.pieces.push_back(placed);
        }
    }
    if (result.sourceStamp &&
        (in->Stamp() != result.sourceStamp || entry.size != result.sourceStamp->size))
        throw FileError(FileError::Kind::Changed, path);
    in.reset();

    if (form == DeflateForm::OneStream) {
        const std::string joined(text.view());
        text = TextBlock();
        AppendBase64(text, joined);
    }
    // What the stepped layouts compare: their texts without the last line end.
    std::uint64_t storedText = EncodedSize(entry.size);
    if (form == DeflateForm::Pieces && entry.size % kBlockBytes == 0 && entry.size > 0)
        storedText -= kCrLf.size();
    if (entry.size == 0 || text.size() >= storedText) {
        result.text =
            StoredText(fs, path, result.sourceStamp ? &*result.sourceStamp : nullptr, entry.size);
        return result;
    }
    // Held until the script is written: no room beyond the text.
    result.text =
        text.capacity() > text.size() + text.size() / 8 ? TextBlock(text.view()) : std::move(text);
    result.entry = std::move(entry);
    return result;
}

std::string DeflatedEntryHead(std::string_view relativeName, std::uint64_t size,
                              std::uint32_t crc) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc));
    return "$files['" + QuotedForm(relativeName) + "'] = array(" + std::to_string(size) + ", '" +
           hex + "', '";
}

}  // namespace quillpack::packaging
