#include "packaging/base64_lines.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "packaging/cpus.h"
#include "packaging/file_error.h"
#include "packaging/parallel_work.h"

namespace quillpack::packaging {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The characters of every pair of 6-bit values, taken from the alphabet: one lookup turns
// 12 bits into two characters, which halves the lookups of a line.
struct PairTable {
    std::array<std::uint16_t, 4096> pairs;
    PairTable() {
        for (std::size_t value = 0; value < pairs.size(); ++value) {
            const char chars[2] = {kAlphabet[value >> 6], kAlphabet[value & 63]};
            std::memcpy(&pairs[value], chars, 2);
        }
    }
};
const PairTable kPairs;

inline std::uint64_t LoadBigEndian64(const unsigned char* in) {
#if defined(__GNUC__)
    std::uint64_t value;
    std::memcpy(&value, in, 8);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    return value;
#else
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
#endif
}

inline void EncodeGroup(const unsigned char* in, char* out) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
}

// One line of 57 bytes: nine double groups read eight bytes at a time (never past byte 56),
// then the last group.
inline void EncodeLine(const unsigned char* in, char* out) {
    const auto& pairs = kPairs.pairs;
    for (std::size_t twoGroups = 0; twoGroups < 9; ++twoGroups) {
        const std::uint64_t w = LoadBigEndian64(in + twoGroups * 6);
        const std::uint16_t chars[4] = {pairs[(w >> 52) & 4095], pairs[(w >> 40) & 4095],
                                        pairs[(w >> 28) & 4095], pairs[(w >> 16) & 4095]};
        std::memcpy(out + twoGroups * 8, chars, 8);
    }
    EncodeGroup(in + 54, out + 72);
}

}  // namespace

std::uint32_t EncodedTextLength(std::uint32_t n) {
    if (n == 0)
        return 0;
    return (n + 2) / 3 * 4 + (n - 1) / 57 * 2;
}

std::uint64_t EncodedSize(std::uint64_t n) {
    return n / kBlockBytes * kBlockOutput +
           EncodedTextLength(static_cast<std::uint32_t>(n % kBlockBytes));
}

void EncodeWholeLines(const unsigned char* input, std::size_t n, char* output) {
    const std::size_t lines = n / kLineBytes;
    for (std::size_t line = 0; line < lines; ++line) {
        char* out = output + line * kLineOutput;
        EncodeLine(input + line * kLineBytes, out);
        out[kLineChars] = '\r';
        out[kLineChars + 1] = '\n';
    }
}

void EncodeTail(const unsigned char* input, std::size_t n, char* output) {
    const std::size_t whole = n / 3;
    for (std::size_t group = 0; group < whole; ++group) {
        EncodeGroup(input + group * 3, output + group * 4);
    }
    const unsigned char* in = input + whole * 3;
    char* out = output + whole * 4;
    switch (n % 3) {
        case 1: {
            const std::uint32_t v = std::uint32_t{in[0]} * 16;
            out[0] = kAlphabet[(v >> 6) & 63];
            out[1] = kAlphabet[v & 63];
            out[2] = '=';
            out[3] = '=';
            break;
        }
        case 2: {
            const std::uint32_t v = (std::uint32_t{in[0]} * 256 + in[1]) * 4;
            out[0] = kAlphabet[(v >> 12) & 63];
            out[1] = kAlphabet[(v >> 6) & 63];
            out[2] = kAlphabet[v & 63];
            out[3] = '=';
            break;
        }
        default:
            break;
    }
}

std::uint64_t EncodeStreamToStream(ByteSource& source, ByteSink& target,
                                   const EncodeProgress& progress) {
    constexpr unsigned kBlocksPerProgress = 128;  // 350 KB of input
    std::array<unsigned char, kBlockBytes> input;
    std::array<char, kBlockOutput> output;
    std::uint64_t written = 0;
    unsigned blocks = 0;

    std::size_t n = source.Read(input.data(), kBlockBytes);
    while (n == kBlockBytes) {
        EncodeWholeLines(input.data(), n, output.data());
        target.Write(output.data(), kBlockOutput);
        written += kBlockOutput;
        if (progress && ++blocks == kBlocksPerProgress) {
            blocks = 0;
            progress();
        }
        n = source.Read(input.data(), kBlockBytes);
    }
    EncodeWholeLines(input.data(), n, output.data());
    EncodeTail(input.data() + n / kLineBytes * kLineBytes, n % kLineBytes,
               output.data() + n / kLineBytes * kLineOutput);
    const std::uint32_t last = EncodedTextLength(static_cast<std::uint32_t>(n));
    if (last > 0)
        target.Write(output.data(), last);
    return written + last;
}

std::size_t EncodeBytes(const unsigned char* in, std::size_t n, char* out) {
    const std::size_t whole = n / kBlockBytes * kBlockBytes;
    EncodeWholeLines(in, whole, out);
    const std::size_t rest = n - whole;
    char* tail = out + whole / kBlockBytes * kBlockOutput;
    EncodeWholeLines(in + whole, rest, tail);
    EncodeTail(in + whole + rest / kLineBytes * kLineBytes, rest % kLineBytes,
               tail + rest / kLineBytes * kLineOutput);
    return whole / kBlockBytes * kBlockOutput + EncodedTextLength(static_cast<std::uint32_t>(rest));
}

namespace {

// Counts what passes, so the encoder can tell whether it read the whole file.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(ByteSource& source) : source_(source) {}
    std::size_t Read(void* buffer, std::size_t n) override {
        const std::size_t got = source_.Read(buffer, n);
        count_ += got;
        return got;
    }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        const std::optional<std::size_t> got = source_.ReadAt(offset, buffer, n);
        if (got)
            count_ += *got;
        return got;
    }
    std::uint64_t count() const { return count_; }

  private:
    ByteSource& source_;
    std::atomic<std::uint64_t> count_{0};
};

// A chunk of whole blocks, about 1 MiB of input: read straight into one buffer and encoded
// straight into another, with no copy between.
constexpr std::size_t kChunkBlocks = kChunkBytes / kBlockBytes;
constexpr std::size_t kChunkOutput = kChunkBlocks * kBlockOutput;

struct IoBuffers {
    std::unique_ptr<unsigned char[]> in{new unsigned char[kChunkBytes]};
    std::unique_ptr<char[]> out[2] = {std::unique_ptr<char[]>(new char[kChunkOutput]),
                                      std::unique_ptr<char[]>(new char[kChunkOutput])};
};

// Buffer sets kept from file to file: fresh large buffers for each of many small files cost
// more than the files themselves. Lent out rather than kept in thread_local sets, whose
// destructors mingw-w64's runtime runs after it has freed the thread's storage (a double free
// in every worker that ends). Once nobody encodes, and nobody keeps them, one set stays.
class BufferPool {
  public:
    std::unique_ptr<IoBuffers> Take() {
        {
            std::lock_guard lock(mutex_);
            ++lent_;
            if (!idle_.empty()) {
                std::unique_ptr<IoBuffers> set = std::move(idle_.back());
                idle_.pop_back();
                return set;
            }
        }
        try {
            return std::make_unique<IoBuffers>();
        } catch (...) {
            std::lock_guard lock(mutex_);
            --lent_;
            throw;
        }
    }
    void Give(std::unique_ptr<IoBuffers> set) {
        std::vector<std::unique_ptr<IoBuffers>> spare;  // freed once the lock is released
        std::lock_guard lock(mutex_);
        --lent_;
        idle_.push_back(std::move(set));
        Trim(spare);
    }
    void Keep() {
        std::lock_guard lock(mutex_);
        ++keepers_;
    }
    void StopKeeping() {
        std::vector<std::unique_ptr<IoBuffers>> spare;
        std::lock_guard lock(mutex_);
        --keepers_;
        Trim(spare);
    }

  private:
    void Trim(std::vector<std::unique_ptr<IoBuffers>>& spare) {
        if (lent_ == 0 && keepers_ == 0 && idle_.size() > 1) {
            spare.assign(std::make_move_iterator(idle_.begin() + 1),
                         std::make_move_iterator(idle_.end()));
            idle_.resize(1);
        }
    }

    std::mutex mutex_;
    std::size_t lent_ = 0;
    std::size_t keepers_ = 0;
    std::vector<std::unique_ptr<IoBuffers>> idle_;
};

BufferPool& Buffers() {
    static BufferPool pool;
    return pool;
}

// One set for as long as it lives.
class LentBuffers {
  public:
    LentBuffers() : set_(Buffers().Take()) {}
    ~LentBuffers() { Buffers().Give(std::move(set_)); }
    LentBuffers(const LentBuffers&) = delete;
    LentBuffers& operator=(const LentBuffers&) = delete;
    IoBuffers& operator*() const { return *set_; }

  private:
    std::unique_ptr<IoBuffers> set_;
};

// Encodes one chunk read from the source; returns the length of its text, and whether it
// was the last.
std::size_t EncodeChunk(ByteSource& source, unsigned char* in, char* out, bool& last) {
    const std::size_t n = source.Read(in, kChunkBytes);
    last = n < kChunkBytes;
    return EncodeBytes(in, n, out);
}

// The text of a large source is written by a second thread while this one reads and encodes
// the next chunk: the two take about as long, and the writing cannot itself be shared.
constexpr std::uint64_t kOverlappedSource = std::uint64_t{16} << 20;

class ChunkWriter {
  public:
    explicit ChunkWriter(ByteSink& target) : target_(target), thread_([this] { Run(); }) {}
    ~ChunkWriter() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // Hands a chunk over once the one before has been written; rethrows that one's failure.
    void Hand(const char* data, std::size_t n) {
        Drain();
        std::lock_guard lock(mutex_);
        data_ = data;
        size_ = n;
        changed_.notify_all();
    }
    // Waits until the last chunk handed over is written.
    void Drain() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return data_ == nullptr; });
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return ending_ || data_ != nullptr; });
            if (data_ == nullptr)
                return;
            lock.unlock();
            std::exception_ptr failure;
            try {
                target_.Write(data_, size_);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failure_ = failure;
            data_ = nullptr;
            changed_.notify_all();
        }
    }

    ByteSink& target_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const char* data_ = nullptr;  // the chunk being written; guarded by mutex_
    std::size_t size_ = 0;
    bool ending_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The threads that share the encoding of a source of `size` bytes, where it can be read at
// any offset; 0 or 1 where it is not shared.
unsigned SharingThreads(ByteSource& source, std::uint64_t size, unsigned threads) {
    // A thread for every 16 MiB at most: on less, starting it costs more than it saves.
    threads = std::min({threads == 0 ? UsableCpus() : threads, kMaxWorkThreads,
                        static_cast<unsigned>(
                            std::min<std::uint64_t>(size / kOverlappedSource, kMaxWorkThreads))});
    unsigned char probe = 0;
    if (threads < 2 || !source.ReadAt(0, &probe, 0))
        return 0;
    return threads;
}

// Threads each encode one stretch of the source, a chunk at a time: into `direct` at the
// chunk's place where it is given (room for the text and 2 bytes more), else through `placed`
// from `at` on. `start`, where given, gets the first start->size() bytes that were encoded.
void EncodeStretches(ByteSource& source, const EncodeProgress& progress, std::uint64_t size,
                     unsigned threads, char* direct, PlacedWriting* placed, std::uint64_t at = 0,
                     std::string* start = nullptr) {
    const std::uint64_t chunks = (size + kChunkBytes - 1) / kChunkBytes;
    const auto shares = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));
    const std::uint64_t perShare = (chunks + shares - 1) / shares;
    RunOnThreads(
        shares,
        [&](unsigned share, const std::atomic<bool>& stop) {
            const std::unique_ptr<unsigned char[]> in(new unsigned char[kChunkBytes]);
            const std::unique_ptr<char[]> out(direct ? nullptr : new char[kChunkOutput]);
            const std::uint64_t end = std::min(chunks, (share + 1) * perShare);
            for (std::uint64_t chunk = share * perShare; chunk < end && !stop; ++chunk) {
                const std::uint64_t offset = chunk * kChunkBytes;
                const auto want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size - offset));
                // A file cut short meanwhile reads short: the count of bytes read tells.
                if (source.ReadAt(offset, in.get(), want).value_or(0) < want)
                    return;
                if (chunk == 0 && start != nullptr)
                    start->assign(reinterpret_cast<const char*>(in.get()),
                                  std::min(start->size(), want));
                if (direct != nullptr) {
                    EncodeBytes(in.get(), want, direct + chunk * kChunkOutput);
                    continue;
                }
                const std::string_view text(out.get(), EncodeBytes(in.get(), want, out.get()));
                placed->Place(at + chunk * kChunkOutput, &text, 1);
            }
        },
        progress ? progress : EncodeProgress([] {}));
    // A file grown meanwhile reads on past its size: that byte is counted too.
    unsigned char probe = 0;
    source.ReadAt(size, &probe, 1);
}

// A large source that can be read at any offset, into a target that can be filled in any
// order: threads each encode one stretch of the source straight into its place, which
// measured several times faster than one thread writing. nullopt where either side cannot.
std::optional<std::uint64_t> EncodeInParallel(ByteSource& source, ByteSink& target,
                                              const EncodeProgress& progress, std::uint64_t size,
                                              unsigned threads) {
    threads = SharingThreads(source, size, threads);
    if (threads < 2)
        return std::nullopt;
    PlacedWriting* placed = target.PlaceAll(EncodedSize(size));
    if (placed == nullptr)
        return std::nullopt;
    EncodeStretches(source, progress, size, threads, nullptr, placed);
    return EncodedSize(size);
}

// Reads the source to its end and writes its text to the target, a chunk at a time.
std::uint64_t EncodeInChunks(ByteSource& source, ByteSink& target, const EncodeProgress& progress,
                             std::uint64_t expectedSize, unsigned threads) {
    if (const std::optional<std::uint64_t> done =
            EncodeInParallel(source, target, progress, expectedSize, threads))
        return *done;
    const LentBuffers lent;
    IoBuffers& buffers = *lent;
    std::optional<ChunkWriter> writer;
    if (expectedSize >= kOverlappedSource && threads != 1 && UsableCpus() >= 2)
        writer.emplace(target);
    std::uint64_t written = 0;
    bool last = false;
    // With a writing thread, the two output buffers take turns.
    for (int turn = 0; !last; turn ^= writer ? 1 : 0) {
        char* out = buffers.out[turn].get();
        const std::size_t n = EncodeChunk(source, buffers.in.get(), out, last);
        if (n > 0) {
            if (writer) {
                writer->Hand(out, n);
            } else {
                target.Write(out, n);
            }
        }
        written += n;
        if (progress && !last)
            progress();
    }
    if (writer)
        writer->Drain();
    return written;
}

// Opens the source before the target is made, so that a source that cannot be opened leaves
// no file behind.
template <class MakeTarget>
std::uint64_t EncodeInto(FileSystem& fs, const std::string& source, MakeTarget makeTarget,
                         const EncodeProgress& progress, std::optional<FileStamp>& before,
                         unsigned threads = 0) {
    std::unique_ptr<ByteSource> in = fs.OpenRead(source);
    before = in->Stamp();
    ByteSink& out = makeTarget();
    CountingSource counted(*in);
    const std::uint64_t written =
        EncodeInChunks(counted, out, progress, before ? before->size : 0, threads);
    out.Close();
    // A file cut short or grown while it was read would be packed half, or mixed.
    if (before && (in->Stamp() != before || counted.count() != before->size))
        throw FileError(FileError::Kind::Changed, source);
    return written;
}

}  // namespace

std::uint64_t EncodeFileToFile(FileSystem& fs, const std::string& source, const std::string& target,
                               CreateMode mode, const EncodeProgress& progress) {
    std::unique_ptr<ByteSink> out;
    std::optional<FileStamp> before;
    return EncodeInto(
        fs, source,
        [&]() -> ByteSink& {
            out = fs.Create(target, mode);
            return *out;
        },
        progress, before);
}

EncodedText EncodeFileToText(FileSystem& fs, const std::string& source,
                             const EncodeProgress& progress, unsigned threads) {
    // EncodeBytes() may write the line end behind a last whole line that the text leaves out.
    constexpr std::size_t kOverrun = 2;
    EncodedText encoded;
    std::unique_ptr<ByteSource> in = fs.OpenRead(source);
    encoded.sourceStamp = in->Stamp();
    CountingSource counted(*in);
    const std::optional<FileStamp>& before = encoded.sourceStamp;
    const std::uint64_t expected = before ? before->size : 0;
    TextBlock& text = encoded.text;
    text = TextBlock::WithCapacity(static_cast<std::size_t>(EncodedSize(expected)) + kOverrun);
    if (const unsigned shared = SharingThreads(counted, expected, threads); shared >= 2) {
        EncodeStretches(counted, progress, expected, shared, text.data(), nullptr);
        text.resize(static_cast<std::size_t>(EncodedSize(expected)));
    } else {
        const LentBuffers lent;
        IoBuffers& buffers = *lent;
        for (bool last = false; !last;) {
            // Never more than the size told at opening and one byte: a file grown meanwhile
            // is told by that byte, and its text never outgrows the room.
            std::size_t want = kChunkBytes;
            if (before)
                want = static_cast<std::size_t>(std::min<std::uint64_t>(
                    want, expected - std::min(expected, counted.count()) + 1));
            const std::size_t n = counted.Read(buffers.in.get(), want);
            last = n < kChunkBytes;
            if (before && counted.count() > expected)
                break;
            const std::size_t at = text.size();
            if (!before) {
                // Without a size told, the room grows with the text.
                text.resize(at + static_cast<std::size_t>(EncodedSize(n)) + kOverrun);
                text.resize(at);
            }
            text.resize(at + EncodeBytes(buffers.in.get(), n, text.data() + at));
            if (progress && !last)
                progress();
        }
    }
    // A file cut short or grown while it was read would be packed half, or mixed.
    if (before && (in->Stamp() != before || counted.count() != before->size))
        throw FileError(FileError::Kind::Changed, source);
    return encoded;
}

EncodeBuffersKept::EncodeBuffersKept() {
    Buffers().Keep();
}

EncodeBuffersKept::~EncodeBuffersKept() {
    Buffers().StopKeeping();
}

std::optional<PlacedEncoding> PlacedEncoding::Open(FileSystem& fs, const std::string& source,
                                                   unsigned threads) {
    constexpr std::size_t kStartBytes = 20 * kLineBytes;
    std::unique_ptr<ByteSource> in = fs.OpenRead(source);
    const std::optional<FileStamp> stamp = in->Stamp();
    if (!stamp || stamp->size < kStartBytes)
        return std::nullopt;
    threads = SharingThreads(*in, stamp->size, threads);
    if (threads < 2)
        return std::nullopt;
    std::string start(kStartBytes, '\0');
    if (in->ReadAt(0, start.data(), start.size()).value_or(0) < start.size())
        return std::nullopt;
    PlacedEncoding placed(source, std::move(in), *stamp, threads);
    placed.startText_.resize(EncodedSize(kStartBytes) + 2);
    placed.startText_.resize(EncodeBytes(reinterpret_cast<const unsigned char*>(start.data()),
                                         start.size(), placed.startText_.data()));
    placed.startBytes_ = std::move(start);
    return placed;
}

void PlacedEncoding::EncodeInto(PlacedWriting& target, std::uint64_t at,
                                const EncodeProgress& progress) {
    CountingSource counted(*in_);
    std::string start(startBytes_.size(), '\0');
    EncodeStretches(counted, progress, stamp_.size, threads_, nullptr, &target, at, &start);
    // A file cut short or grown while it was read would be packed half, or mixed; its start
    // was looked at before it was encoded.
    if (in_->Stamp() != stamp_ || counted.count() != stamp_.size || start != startBytes_)
        throw FileError(FileError::Kind::Changed, source_);
}

EncodedScratch EncodeFileToScratch(FileSystem& fs, const std::string& source,
                                   const std::string& target, CreateMode mode,
                                   const EncodeProgress& progress, unsigned threads) {
    EncodedScratch encoded;
    encoded.length = EncodeInto(
        fs, source,
        [&]() -> ByteSink& {
            encoded.file = fs.CreateScratch(target, mode);
            return *encoded.file;
        },
        progress, encoded.sourceStamp, threads);
    return encoded;
}

std::optional<DataLineFault> DecodeDataLine(const char* line, std::size_t bytes, char* out) {
    const std::size_t chars = (bytes + 2) / 3 * 4;
    for (std::size_t group = 0; group < chars; group += 4) {
        const std::size_t inGroup = bytes - group / 4 * 3 < 3 ? bytes - group / 4 * 3 : 3;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const unsigned char value = kBase64Values[static_cast<unsigned char>(line[group + i])];
            if (i > inGroup ? line[group + i] != '=' : value == kNotBase64)
                return DataLineFault{DataLineFault::Kind::NotBase64, group + i};
            bits = (bits << 6) | (i > inGroup ? 0 : value);
        }
        if (inGroup < 3 && (bits & (inGroup == 1 ? 0xFFFF : 0xFF)) != 0)
            return DataLineFault{DataLineFault::Kind::BitsBeyondData, group};
        *out++ = static_cast<char>(bits >> 16);
        if (inGroup > 1)
            *out++ = static_cast<char>(bits >> 8);
        if (inGroup > 2)
            *out++ = static_cast<char>(bits);
    }
    return std::nullopt;
}

}  // namespace quillpack::packaging
