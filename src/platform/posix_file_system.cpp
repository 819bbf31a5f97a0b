#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sched.h>
#include <sys/vfs.h>
#endif
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "packaging/file_error.h"
#include "platform/native_file_system.h"
#include "platform/system_texts.h"

namespace quillpack::platform {

using namespace packaging;

namespace {

std::uint32_t AttributeWord(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return kAttrDirectory;
    if (S_ISREG(st.st_mode))
        return kAttrArchive;
    return 0;  // FIFOs, sockets, devices and broken links count as neither
}

// Opens a regular file for reading. O_NONBLOCK keeps a FIFO that took a file's place from
// blocking the open; anything but a regular file is refused before a byte is read.
int OpenRegularForRead(int dirFd, const char* name, const std::string& path,
                       std::size_t* size = nullptr) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw SystemFileError(FileError::Kind::CannotOpen, path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const FileError error = SystemFileError(FileError::Kind::CannotOpen, path);
        ::close(fd);
        throw error;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(FileError::Kind::CannotOpen, path);
    }
    if (size != nullptr)
        *size = static_cast<std::size_t>(st.st_size);
    return fd;
}

// Reads in order, or from `offset` on where one is given; after the first read, stops early
// once `enough` bytes are in, where a short read can only mean the end.
std::size_t ReadFully(int fd, char* buffer, std::size_t n, const std::string& path,
                      std::optional<std::uint64_t> offset = std::nullopt,
                      std::size_t enough = static_cast<std::size_t>(-1)) {
    std::size_t done = 0;
    while (done < n && (done == 0 || done < enough)) {
        const ssize_t got =
            offset ? ::pread(fd, buffer + done, n - done, static_cast<off_t>(*offset + done))
                   : ::read(fd, buffer + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw SystemFileError(FileError::Kind::CannotRead, path);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

FileStamp StampFrom(const struct stat& st) {
    return FileStamp{static_cast<std::uint64_t>(st.st_size),
                     std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

// Stores all n bytes, or throws: a short write (a full disk) is never passed over.
void WriteFully(int fd, const char* bytes, std::size_t n, const std::string& path) {
    while (n > 0) {
        const ssize_t put = ::write(fd, bytes, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw SystemFileError(FileError::Kind::CannotWrite, path);
        // Nothing stored, and no error told: the disk has no room left.
        if (put == 0)
            throw FileError::WithReason(FileError::Kind::CannotWrite, path, SystemReason(ENOSPC));
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
}

class FdSource final : public ByteSource {
  public:
    FdSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FdSource() override { ::close(fd_); }
    std::size_t Read(void* buffer, std::size_t n) override {
        return ReadFully(fd_, static_cast<char*>(buffer), n, path_);
    }
    std::optional<FileStamp> Stamp() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            return std::nullopt;
        return StampFrom(st);
    }
    std::optional<FileMeta> Meta() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            return std::nullopt;
        return FileMeta{static_cast<std::uint32_t>(st.st_mode & 07777),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec)};
    }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        return ReadFully(fd_, static_cast<char*>(buffer), n, path_, offset);
    }

  private:
    int fd_;
    std::string path_;
};

// Storage for a text of `size` bytes read from the descriptor; huge pages spare the page
// faults of reading a large text, several times faster.
TextBlock TextFor(int fd, std::size_t size) {
    TextBlock text = TextBlock::WithCapacity(size);
#ifdef MADV_HUGEPAGE
    if (text.capacity() >= TextBlock::kLargeAlignment)
        ::madvise(text.data(), text.capacity(), MADV_HUGEPAGE);
#endif
    if (size >= TextBlock::kLargeAlignment)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return text;
}

// A bus error while bytes are copied to or from a mapped file (the file cut short by another
// program, or a failing disk) ends the copy, which then reports failure, instead of the
// program. Any other bus error takes its course.
thread_local sigjmp_buf* tCopyJump = nullptr;
struct sigaction gEarlierBusAction;

void OnBusError(int, siginfo_t*, void*) {
    if (tCopyJump != nullptr)
        siglongjmp(*tCopyJump, 1);
    // Not a copy of ours: the earlier handling, and the fault comes again on return.
    ::sigaction(SIGBUS, &gEarlierBusAction, nullptr);
}

void InstallBusHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gEarlierBusAction);
    });
}

bool GuardedCopy(char* const target, const std::string_view* texts, std::size_t count) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        tCopyJump = nullptr;
        return false;
    }
    tCopyJump = &jump;
    // Nothing that the jump back could leave stale: the place is worked out afresh each time.
    std::size_t done = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(target + done, texts[i].data(), texts[i].size());
        done += texts[i].size();
    }
    tCopyJump = nullptr;
    return true;
}

// Fills a stretch of a file, of a size set in advance, through one shared mapping: threads
// copy into the file at once, where write() lets one at a time. The room is taken on the disk
// first, so a full disk is told here rather than by a bus error; each range's pages are
// faulted in by one call before the copy, and let go once it is copied, so the mapping holds
// little memory at any time.
class FdPlacer final : public PlacedWriting {
  public:
    // Bytes [start, start + size) of the file, which is grown to hold them.
    static std::unique_ptr<FdPlacer> Open(int fd, const std::string& path, std::uint64_t start,
                                          std::uint64_t size) {
#ifdef __linux__
        const std::uint64_t shift = start % PageSize();
        if (size == 0 || start + size > std::numeric_limits<std::size_t>::max() ||
            ::fallocate(fd, 0, static_cast<off_t>(start), static_cast<off_t>(size)) != 0)
            return nullptr;
        const auto length = static_cast<std::size_t>(shift + size);
        void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                           static_cast<off_t>(start - shift));
        if (map == MAP_FAILED)
            return nullptr;
        InstallBusHandler();
        return std::unique_ptr<FdPlacer>(
            new FdPlacer(static_cast<char*>(map), length, static_cast<std::size_t>(shift), path));
#else
        (void)fd;
        (void)path;
        (void)start;
        (void)size;
        return nullptr;
#endif
    }
    ~FdPlacer() override {
        ::munmap(map_, length_);
    }
    FdPlacer(const FdPlacer&) = delete;
    FdPlacer& operator=(const FdPlacer&) = delete;

    void Place(std::uint64_t offset, const std::string_view* texts, std::size_t count) override {
        std::size_t length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length += texts[i].size();
        const std::size_t room = length_ - shift_;
        if (offset > room || length > room - offset)
            throw FileError(FileError::Kind::CannotWrite, path_);
        const std::size_t at = shift_ + static_cast<std::size_t>(offset);
        const std::size_t page = PageSize();
        const std::size_t below = at / page * page;
        // One call faults the range in: page by page, the faults cost more than the copy.
        // Where it fails, the copy faults them in itself.
        ::madvise(map_ + below, at + length - below, kPopulateWrite);
        if (!GuardedCopy(map_ + at, texts, count))
            throw FileError(FileError::Kind::CannotWrite, path_);
        const std::size_t first = (at + page - 1) / page * page;
        const std::size_t end = (at + length) / page * page;
        if (end > first)
            ::madvise(map_ + first, end - first, MADV_DONTNEED);
    }

  private:
#ifdef MADV_POPULATE_WRITE
    static constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    static constexpr int kPopulateWrite = 23;  // Linux 5.14; older kernels refuse it
#endif

    FdPlacer(char* map, std::size_t length, std::size_t shift, const std::string& path)
        : map_(map), length_(length), shift_(shift), path_(path) {}
    static std::size_t PageSize() {
        static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return page;
    }

    char* map_;
    std::size_t length_;  // of the mapping
    std::size_t shift_;   // from the mapping's start to the stretch's
    const std::string& path_;
};

// Makes the page cache's pages of a long file ahead of its writer, on threads of their own: on
// some systems a fresh page costs more to hand out than to fill, and one writing thread would
// pay for them all. Each stretch ahead of the writer gets its room on the disk, which grows
// the file, and its pages read in through a passing mapping (the room not yet written reads as
// zeros, from no disk); the writer's write() then lands on pages that exist. A failure only
// ends the work ahead: write() is still the writing and tells its own. The file is cut to what
// was written by End().
class PagesAhead {
  public:
    // Throws std::system_error where no thread can be started.
    explicit PagesAhead(int fd) : fd_(fd) {
        try {
            for (unsigned i = 0; i < kThreads; ++i)
                threads_.emplace_back([this] { Run(); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~PagesAhead() { Stop(); }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The writer is at `at`: the work ahead follows from there.
    void WrittenTo(std::uint64_t at) {
        {
            std::lock_guard lock(mutex_);
            written_ = at;
        }
        moved_.notify_all();
    }
    // Stops the work ahead and cuts the file at `at`, where it was grown beyond. False where
    // the cut failed.
    bool End(std::uint64_t at) {
        Stop();
        std::lock_guard lock(mutex_);
        if (grownTo_ <= at)
            return true;
        return ::ftruncate(fd_, static_cast<off_t>(at)) == 0;
    }

    static constexpr unsigned kThreads = 2;

  private:
    static constexpr std::uint64_t kStretch = std::uint64_t{32} << 20;
    // Mapped at once, so that little of the file is in the process's memory at any time.
    static constexpr std::size_t kMapped = std::size_t{4} << 20;
#ifdef MADV_POPULATE_READ
    static constexpr int kPopulateRead = MADV_POPULATE_READ;
#else
    static constexpr int kPopulateRead = 22;   // Linux 5.14; older kernels refuse it
#endif

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            moved_.wait(lock,
                        [&] { return stopping_ || next_ < written_ + kStretch * (kThreads + 1); });
            if (stopping_)
                return;
            const std::uint64_t start = std::max(next_, written_ / kStretch * kStretch);
            next_ = start + kStretch;
            grownTo_ = std::max(grownTo_, next_);
            lock.unlock();
            const bool done = Ahead(start);
            lock.lock();
            if (!done) {
                stopping_ = true;
                moved_.notify_all();
                return;
            }
        }
    }
    // Bytes [start, start + kStretch): room, then pages.
    bool Ahead(std::uint64_t start) {
#ifdef __linux__
        if (::fallocate(fd_, 0, static_cast<off_t>(start), static_cast<off_t>(kStretch)) != 0)
            return false;
        for (std::uint64_t at = start; at < start + kStretch; at += kMapped) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return false;
            }
            void* map =
                ::mmap(nullptr, kMapped, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(at));
            if (map == MAP_FAILED)
                return false;
            const bool read = ::madvise(map, kMapped, kPopulateRead) == 0;
            ::munmap(map, kMapped);
            if (!read)
                return false;
        }
        return true;
#else
        (void)start;
        return false;
#endif
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        moved_.notify_all();
        for (std::thread& thread : threads_) {
            if (thread.joinable())
                thread.join();
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable moved_;
    std::uint64_t written_ = 0;  // guarded by mutex_
    std::uint64_t next_ = 0;     // the first byte not taken by a thread; guarded by mutex_
    std::uint64_t grownTo_ = 0;  // guarded by mutex_
    bool stopping_ = false;      // guarded by mutex_
    std::vector<std::thread> threads_;
};

// The idle time of the CPUs this process may run on, summed over them, in the system's clock
// ticks; none where the system does not tell.
std::optional<std::uint64_t> IdleTicksOfOwnCpus() {
#ifdef __linux__
    cpu_set_t own;
    CPU_ZERO(&own);
    if (::sched_getaffinity(0, sizeof own, &own) != 0)
        return std::nullopt;
    std::ifstream stat("/proc/stat");
    std::uint64_t idle = 0;
    bool seen = false;
    for (std::string line; std::getline(stat, line);) {
        // "cpuN user nice system idle iowait ...": the lines of single CPUs only.
        if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9')
            continue;
        std::istringstream fields(line.substr(3));
        int cpu = -1;
        std::uint64_t user = 0, nice = 0, system = 0, idleTicks = 0, iowait = 0;
        if (!(fields >> cpu >> user >> nice >> system >> idleTicks >> iowait) || cpu < 0 ||
            cpu >= CPU_SETSIZE)
            continue;
        if (CPU_ISSET(cpu, &own)) {
            idle += idleTicks + iowait;
            seen = true;
        }
    }
    if (!seen)
        return std::nullopt;
    return idle;
#else
    return std::nullopt;
#endif
}

// Whether CPUs stood idle while the writing went on: the pages made ahead are zeroed before
// they are written, which only pays where a CPU would otherwise do nothing (measured: on two
// busy cores, or with every CPU taken by other work, writing alone is faster by a tenth).
class IdleCpus {
  public:
    void Start() {
        idle_ = IdleTicksOfOwnCpus();
        start_ = std::chrono::steady_clock::now();
    }
    // True where `wanted` CPUs on average stood idle since Start(), or where that is not known.
    bool AtLeast(unsigned wanted) const {
        const std::optional<std::uint64_t> now = IdleTicksOfOwnCpus();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        // Over less than two ticks the counts say nothing.
        if (!idle_ || !now || *now < *idle_ || ticksPerSecond <= 0 ||
            seconds * static_cast<double>(ticksPerSecond) < 1.5)
            return true;
        const double idleCpus =
            static_cast<double>(*now - *idle_) / (seconds * static_cast<double>(ticksPerSecond));
        return idleCpus >= wanted;
    }

  private:
    std::optional<std::uint64_t> idle_;
    std::chrono::steady_clock::time_point start_;
};

class FdSink final : public ByteSink {
  public:
    FdSink(int fd, std::string path, bool alwaysAhead)
        : fd_(fd), path_(std::move(path)), alwaysAhead_(alwaysAhead) {}
    ~FdSink() override {
        ahead_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }
    void Write(const void* data, std::size_t n) override {
        placer_.reset();
        WriteFully(fd_, static_cast<const char*>(data), n, path_);
        Wrote(n);
    }
    // One writev() for many texts; a short write goes on from where it stopped.
    void WriteGathered(const std::string_view* texts, std::size_t count) override {
        placer_.reset();
        constexpr std::size_t kMostAtOnce = IOV_MAX < 1024 ? IOV_MAX : 1024;
        struct iovec vectors[kMostAtOnce];
        while (count > 0) {
            std::size_t n = 0;
            for (; n < count && n < kMostAtOnce; ++n)
                vectors[n] = {const_cast<char*>(texts[n].data()), texts[n].size()};
            struct iovec* next = vectors;
            std::size_t left = n;
            while (left > 0) {
                const ssize_t put = ::writev(fd_, next, static_cast<int>(left));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0 || (put == 0 && next->iov_len > 0))
                    throw FileError(FileError::Kind::CannotWrite, path_);
                auto done = static_cast<std::size_t>(put);
                while (left > 0 && done >= next->iov_len) {
                    done -= next->iov_len;
                    ++next;
                    --left;
                }
                if (left > 0) {
                    next->iov_base = static_cast<char*>(next->iov_base) + done;
                    next->iov_len -= done;
                }
            }
            std::uint64_t put = 0;
            for (std::size_t i = 0; i < n; ++i)
                put += texts[i].size();
            Wrote(put);
            texts += n;
            count -= n;
        }
    }
    PlacedWriting* PlaceAll(std::uint64_t size) override {
        placer_ = FdPlacer::Open(fd_, path_, 0, size);
        return placer_.get();
    }
    PlacedWriting* PlaceNext(std::uint64_t size) override {
        placer_.reset();
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at < 0)
            return nullptr;
        placer_ = FdPlacer::Open(fd_, path_, static_cast<std::uint64_t>(at), size);
        const off_t after = at + static_cast<off_t>(size);
        if (placer_ && ::lseek(fd_, after, SEEK_SET) == after) {
            Wrote(size);
            return placer_.get();
        }
        // Room taken without a mapping would stay at the end as zeros.
        placer_.reset();
        if (::ftruncate(fd_, at) != 0 || ::lseek(fd_, at, SEEK_SET) != at)
            throw SystemFileError(FileError::Kind::CannotWrite, path_);
        return nullptr;
    }
    void Close() override {
        placer_.reset();
        if (ahead_ && !ahead_->End(written_))
            throw SystemFileError(FileError::Kind::CannotWrite, path_);
        ahead_.reset();
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0)
            throw SystemFileError(FileError::Kind::CannotWrite, path_);
    }

  private:
    // A file this long goes on growing, most likely: its pages are made ahead from here on.
    static constexpr std::uint64_t kLongFile = std::uint64_t{64} << 20;
    // From here to kLongFile the idle CPUs are watched.
    static constexpr std::uint64_t kWatchIdle = std::uint64_t{16} << 20;

    void Wrote(std::uint64_t n) {
        written_ += n;
        if (ahead_) {
            ahead_->WrittenTo(written_);
            return;
        }
        const auto crossed = [&](std::uint64_t mark) {
            return written_ >= mark && written_ - n < mark;
        };
        if (crossed(kWatchIdle))
            idle_.Start();
        if (crossed(kLongFile) && GainsFromPagesAhead() &&
            (alwaysAhead_ || idle_.AtLeast(PagesAhead::kThreads))) {
            try {
                ahead_ = std::make_unique<PagesAhead>(fd_);
            } catch (const std::system_error&) {
                // Written without help.
            }
        }
    }

    // On tmpfs the file's pages are its room: growing it ahead takes the lock that every
    // write() takes, and the writer waits longer than it would take to make its own pages.
    bool GainsFromPagesAhead() const {
#ifdef __linux__
        struct statfs fs;
        return ::fstatfs(fd_, &fs) == 0 && fs.f_type != TMPFS_MAGIC;
#else
        return true;
#endif
    }

    int fd_;
    std::string path_;
    bool alwaysAhead_;
    std::uint64_t written_ = 0;  // the file's length so far
    std::unique_ptr<FdPlacer> placer_;
    IdleCpus idle_;
    std::unique_ptr<PagesAhead> ahead_;
};

// Written through its descriptor, then read back through the same one from the start: the
// name is neither opened nor looked up again.
class FdScratch final : public ScratchFile {
  public:
    FdScratch(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FdScratch() override { ::close(fd_); }
    void Write(const void* data, std::size_t n) override {
        WriteFully(fd_, static_cast<const char*>(data), n, path_);
        written_ += n;
    }
    // The whole size counts as written: what is not placed reads back as the zeros it holds.
    PlacedWriting* PlaceAll(std::uint64_t size) override {
        if (written_ != 0)
            return nullptr;
        placer_ = FdPlacer::Open(fd_, path_, 0, size);
        if (placer_)
            written_ = static_cast<std::size_t>(size);
        return placer_.get();
    }
    void Close() override { placer_.reset(); }
    TextBlock ReadBack() override {
        placer_.reset();
        if (written_ >= kMappedText) {
            if (std::optional<TextBlock> mapped = Mapped())
                return std::move(*mapped);
        }
        // One byte more than was written tells whether the file grew meanwhile. A regular file
        // reads short only at its end, so one call does for a text that is still whole.
        const std::size_t want = written_ + 1;
        TextBlock text = TextFor(fd_, want);
        text.resize(ReadFully(fd_, text.data(), want, path_, 0, written_));
        return text;
    }

  private:
    // A large text is mapped rather than copied: it is read from the file's own pages as the
    // script is written, and needs no fresh memory of its size. The whole file is mapped, so
    // a file grown meanwhile shows as such; nullopt where the system does not map it.
    std::optional<TextBlock> Mapped() {
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) < written_)
            return std::nullopt;
        const auto size = static_cast<std::size_t>(st.st_size);
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (data == MAP_FAILED)
            return std::nullopt;
        ::madvise(data, size, MADV_SEQUENTIAL);
        return TextBlock::Adopt(static_cast<char*>(data), size,
                                [](char* text, std::size_t length) { ::munmap(text, length); });
    }

    static constexpr std::size_t kMappedText = std::size_t{8} << 20;

    int fd_;
    std::string path_;
    std::size_t written_ = 0;
    std::unique_ptr<FdPlacer> placer_;
};

}  // namespace

std::size_t NativeFileSystem::MaxPathLength() const {
    return PATH_MAX - 1;  // PATH_MAX counts the terminating NUL
}

std::size_t NativeFileSystem::MaxNameLength() const {
    return NAME_MAX;
}

bool NativeFileSystem::ListFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                                  std::string* reason) {
    const At at = Locate(folder);
    const int fd = ::openat(at.fd, at.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FailedWith(static_cast<unsigned long>(errno), reason);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return FailedWith(static_cast<unsigned long>(error), reason);
    }
    // readdir() reports a failure only through errno; a listing cut short is no listing.
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
        FolderEntry item;
        item.name = entry->d_name;
        // The listing tells plain files and folders apart by itself; links and file systems
        // that do not say are looked up.
        if (entry->d_type == DT_REG) {
            item.attributes = kAttrArchive;
        } else if (entry->d_type == DT_DIR) {
            item.attributes = kAttrDirectory;
        } else {
            struct stat st;
            item.link = entry->d_type == DT_LNK ||
                        (entry->d_type == DT_UNKNOWN &&
                         ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(st.st_mode));
            if (::fstatat(fd, entry->d_name, &st, 0) == 0)
                item.attributes = AttributeWord(st);
        }
        entries.push_back(std::move(item));
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return error == 0 || FailedWith(static_cast<unsigned long>(error), reason);
}

void NativeFileSystem::SetAttributes(const std::string&, std::uint32_t) {
    // POSIX has no archive bit: there is nothing to set.
}

NativeFileSystem::~NativeFileSystem() {
    if (anchorFd_ >= 0)
        ::close(anchorFd_);
}

bool NativeFileSystem::AnchorAt(const std::string& folder) {
    if (anchorFd_ >= 0)
        ::close(anchorFd_);
    anchorFd_ = -1;
    anchorFolder_.clear();
    anchorPrefix_.clear();
    if (folder.empty())
        return true;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    anchorFd_ = fd;
    anchorFolder_ = folder;
    anchorPrefix_ = folder.back() == '/' ? folder : folder + '/';
    return true;
}

NativeFileSystem::At NativeFileSystem::Locate(const std::string& path) const {
    if (anchorFd_ >= 0) {
        if (path.size() > anchorPrefix_.size() &&
            path.compare(0, anchorPrefix_.size(), anchorPrefix_) == 0)
            return {anchorFd_, path.c_str() + anchorPrefix_.size()};
        if (path == anchorFolder_)
            return {anchorFd_, "."};
    }
    return {AT_FDCWD, path.c_str()};
}

bool NativeFileSystem::IsFile(const std::string& path) {
    const At at = Locate(path);
    struct stat st;
    return ::fstatat(at.fd, at.name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool NativeFileSystem::IsFolder(const std::string& path) {
    const At at = Locate(path);
    struct stat st;
    return ::fstatat(at.fd, at.name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool NativeFileSystem::Exists(const std::string& path) {
    const At at = Locate(path);
    struct stat st;
    return ::fstatat(at.fd, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::string> NativeFileSystem::FolderIdentity(const std::string& path) {
    const At at = Locate(path);
    struct stat st;
    if (::fstatat(at.fd, at.name, &st, 0) != 0)
        return std::nullopt;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::optional<std::string> NativeFileSystem::LinkText(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

std::optional<std::string> NativeFileSystem::RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return std::nullopt;
        throw SystemFileError(FileError::Kind::CannotOpen, path);
    }
    return std::string(real.get());
}

std::unique_ptr<ByteSource> NativeFileSystem::OpenRead(const std::string& path) {
    const At at = Locate(path);
    return std::make_unique<FdSource>(OpenRegularForRead(at.fd, at.name, path), path);
}

namespace {

constexpr mode_t kPrivateMode = 0600;

// The process's umask, read without changing it where the system tells it (Linux); elsewhere
// set and set back once, before any file of a run is made.
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            unsigned value = 0;
            bool found = false;
            while (!found && std::fgets(line, sizeof line, status))
                found = std::sscanf(line, "Umask: %o", &value) == 1;
            std::fclose(status);
            if (found)
                return static_cast<mode_t>(value & 0777);
        }
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

int CreateAt(int dirFd, const char* name, const std::string& path, CreateMode mode) {
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY;
    flags |= mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC;
    // Private from the start: a project folder is often one a web server serves, and a
    // temporary holds a file's source in Base64.
    const int fd = ::openat(dirFd, name, flags, kPrivateMode);
    if (fd < 0)
        throw SystemFileError(FileError::Kind::CannotCreate, path);
    // O_EXCL made a new regular file; an existing name may be anything else.
    struct stat st;
    if (mode == CreateMode::Replace && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        throw FileError(FileError::Kind::CannotCreate, path);
    }
    return fd;
}

}  // namespace

std::unique_ptr<ByteSink> NativeFileSystem::Create(const std::string& path, CreateMode mode) {
    const At at = Locate(path);
    return std::make_unique<FdSink>(CreateAt(at.fd, at.name, path, mode), path,
                                    workAhead_ == WorkAhead::Always);
}

std::unique_ptr<ScratchFile> NativeFileSystem::CreateScratch(const std::string& path,
                                                             CreateMode mode) {
    const At at = Locate(path);
    return std::make_unique<FdScratch>(CreateAt(at.fd, at.name, path, mode), path);
}

std::optional<FileStamp> NativeFileSystem::StampOf(const std::string& path) {
    const At at = Locate(path);
    struct stat st;
    if (::fstatat(at.fd, at.name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampFrom(st);
}

TextBlock NativeFileSystem::ReadAll(const std::string& path) {
    std::size_t expected = 0;
    const At where = Locate(path);
    int fd = OpenRegularForRead(where.fd, where.name, path, &expected);
    TextBlock text;
    try {
        text = TextFor(fd, expected + 1);
        // One byte more than expected tells whether the file grew since fstat.
        const std::size_t got = ReadFully(fd, text.data(), expected + 1, path);
        text.resize(got);
        constexpr std::size_t kChunk = 1 << 20;
        for (bool more = got > expected; more;) {
            const std::size_t at = text.size();
            text.resize(at + kChunk);
            const std::size_t added = ReadFully(fd, text.data() + at, kChunk, path);
            text.resize(at + added);
            more = added == kChunk;
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return text;
}

bool NativeFileSystem::Remove(const std::string& path) {
    const At at = Locate(path);
    return ::unlinkat(at.fd, at.name, 0) == 0;
}

bool NativeFileSystem::Rename(const std::string& from, const std::string& to, std::string* reason) {
    const At source = Locate(from);
    const At target = Locate(to);
    // The finished file is the user's, with the access any new file of theirs gets.
    if (::fchmodat(source.fd, source.name, 0666 & ~ProcessUmask(), 0) != 0 ||
        ::renameat(source.fd, source.name, target.fd, target.name) != 0)
        return FailedWith(static_cast<unsigned long>(errno), reason);
    return true;
}

}  // namespace quillpack::platform
