#include "packaging/deflate_text.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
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

// Each piece is deflated by a fresh stream, in memory kept from the last one: the k-th table a
// stream asks for takes the k-th block. A fresh stream clears what it reads before it reads
// it, so old bytes in the blocks never change its output; a reset one keeps the last input's
// bytes where its matcher looks past the end.
class Deflater {
  public:
    Deflater() : out_(new unsigned char[kRoom]) {}
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string Run(const unsigned char* data, std::size_t n, bool last) {
        z_stream stream{};
        stream.zalloc = &Deflater::Allocate;
        stream.zfree = &Deflater::Free;
        stream.opaque = this;
        taken_ = 0;
        const int started = deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, kWindowBits, kMemLevel,
                                         Z_DEFAULT_STRATEGY);
        if (started != Z_OK)
            throw std::bad_alloc();
        if (deflateTune(&stream, kDeflateTuning.goodLength, kDeflateTuning.maxLazy,
                        kDeflateTuning.niceLength, kDeflateTuning.maxChain) != Z_OK)
            throw std::logic_error("deflate cannot be tuned");
        // A piece's worst case fits in the kept room; more input than a piece, in its own.
        const std::size_t room =
            std::max<std::size_t>(deflateBound(&stream, static_cast<uLong>(n)) + 16, kRoom);
        std::unique_ptr<unsigned char[]> bigger(room > kRoom ? new unsigned char[room] : nullptr);
        unsigned char* out = bigger ? bigger.get() : out_.get();
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(n);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(room);
        // A sync flush ends the piece on a byte boundary with every byte of it given out.
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool whole = stream.avail_in == 0;
        const std::size_t length = room - stream.avail_out;
        deflateEnd(&stream);
        if ((last && result != Z_STREAM_END) || (!last && result != Z_OK) || !whole)
            throw std::logic_error("deflate left input behind");
        return std::string(reinterpret_cast<const char*>(out), length);
    }

  private:
    static voidpf Allocate(voidpf opaque, uInt items, uInt size) {
        Deflater& self = *static_cast<Deflater*>(opaque);
        const std::size_t n = std::size_t{items} * size;
        // Called from zlib's C code: a failure is told by Z_NULL, never by an exception.
        if (self.taken_ == self.blocks_.size()) {
            try {
                self.blocks_.emplace_back();
            } catch (const std::bad_alloc&) {
                return Z_NULL;
            }
        }
        Block& block = self.blocks_[self.taken_];
        if (block.size < n) {
            block.bytes.reset(new (std::nothrow) unsigned char[n]);
            block.size = block.bytes ? n : 0;
            if (!block.bytes)
                return Z_NULL;
        }
        ++self.taken_;
        return block.bytes.get();
    }
    // The blocks stay for the next stream.
    static void Free(voidpf, voidpf) {}

    // More than zlib's worst case for a whole piece.
    static constexpr std::size_t kRoom = kDeflatePiece + kDeflatePiece / 8 + 1024;
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
    };
    std::vector<Block> blocks_;
    std::size_t taken_ = 0;
    std::unique_ptr<unsigned char[]> out_;
};

// Deflaters kept for the next piece. Without them each file's stream would allocate a quarter
// MiB of tables, which the allocator gives back to the system after the file and the kernel
// then hands out again a page fault at a time.
class DeflaterShelf {
  public:
    std::unique_ptr<Deflater> Take() {
        {
            std::lock_guard lock(mutex_);
            if (!kept_.empty()) {
                std::unique_ptr<Deflater> deflater = std::move(kept_.back());
                kept_.pop_back();
                return deflater;
            }
        }
        return std::make_unique<Deflater>();
    }
    void Put(std::unique_ptr<Deflater> deflater) {
        std::lock_guard lock(mutex_);
        // As many as a run has workers; a few more at once are made and let go.
        if (kept_.size() < kMaxWorkThreads)
            kept_.push_back(std::move(deflater));
    }

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Deflater>> kept_;
};

DeflaterShelf& Shelf() {
    static DeflaterShelf shelf;
    return shelf;
}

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
    std::unique_ptr<Deflater> deflater = Shelf().Take();
    std::string out = deflater->Run(data, n, last);
    Shelf().Put(std::move(deflater));
    return out;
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
