// Small files prepared many at once through io_uring: a few submissions for a batch instead of
// a dozen system calls for each file. Where the kernel has no io_uring or refuses it (an old
// kernel, a container's seccomp profile), every job is left to the ordinary calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef QUILLPACK_HAVE_URING
#include <liburing.h>
#endif

#include "platform/native_file_system.h"
#include "platform/system_texts.h"

namespace quillpack::platform {

using namespace packaging;

namespace {

// Refused by the kernel once: then for the whole run.
std::atomic<bool> gRingRefused{false};

}  // namespace

#ifdef QUILLPACK_HAVE_URING

namespace {

// Jobs taken in one pass: four requests each fill the ring once.
constexpr unsigned kPassJobs = 64;
constexpr unsigned kRingEntries = 4 * kPassJobs;

enum Step : unsigned {
    kOpen,
    kStat,
    kRead,
    kStatAfter,
    kClose,
    kCreate,
    kWrite,
    kReadBack,
    kSteps
};

// One ring for each thread that prepares files, with a table of fixed descriptors for the
// temporaries, which pass from one request to the next without coming back to the program.
class Ring {
  public:
    // This thread's ring; nullptr where none can be had.
    static Ring* ForThisThread() {
        thread_local std::unique_ptr<Ring> ring;
        thread_local bool tried = false;
        if (!tried && !gRingRefused.load(std::memory_order_relaxed)) {
            tried = true;
            auto made = std::unique_ptr<Ring>(new Ring());
            if (made->ok_) {
                ring = std::move(made);
            } else {
                gRingRefused = true;
            }
        }
        return ring && ring->ok_ ? ring.get() : nullptr;
    }
    ~Ring() { Shut(); }
    // Ends the ring once the kernel has finished or cancelled every request in it; the thread
    // does without it from now on.
    void Shut() {
        if (ok_)
            io_uring_queue_exit(&ring_);
        ok_ = false;
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    // Queues a request that `prepare` fills in; its result goes to `job` and `step`.
    template <class Prepare>
    void Queue(unsigned job, Step step, unsigned char flags, Prepare prepare) {
        io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
        // The ring holds a whole pass: a missing entry is a fault of this file's.
        if (sqe == nullptr)
            std::abort();
        prepare(sqe);
        // After the preparation, which clears them.
        io_uring_sqe_set_flags(sqe, flags);
        io_uring_sqe_set_data64(sqe, std::uint64_t{job} * kSteps + step);
        ++pending_;
    }
    // Submits what was queued and waits for all of it, each result to results[job * kSteps +
    // step]. False when the kernel took none of it.
    bool Run(int* results) {
        while (pending_ > 0) {
            const int submitted = io_uring_submit_and_wait(&ring_, 1);
            if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY)
                return false;
            io_uring_cqe* cqe = nullptr;
            unsigned head = 0;
            unsigned seen = 0;
            io_uring_for_each_cqe(&ring_, head, cqe) {
                results[io_uring_cqe_get_data64(cqe)] = cqe->res;
                ++seen;
            }
            io_uring_cq_advance(&ring_, seen);
            pending_ -= seen;
        }
        return true;
    }

  private:
    Ring() {
        io_uring_params params{};
        params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
        int status = io_uring_queue_init_params(kRingEntries, &ring_, &params);
        if (status == -EINVAL) {  // a kernel without those two
            params = io_uring_params{};
            status = io_uring_queue_init_params(kRingEntries, &ring_, &params);
        }
        if (status != 0)
            return;
        if (io_uring_register_files_sparse(&ring_, kPassJobs) != 0) {
            io_uring_queue_exit(&ring_);
            return;
        }
        // One kernel worker for each ring: the requests of a batch, all in one folder, would
        // otherwise wait for each other on the folder's lock, measured slower than in turn.
        unsigned kernelWorkers[2] = {1, 1};
        io_uring_register_iowq_max_workers(&ring_, kernelWorkers);
        ok_ = true;
    }

    io_uring ring_{};
    bool ok_ = false;
    unsigned pending_ = 0;
};

// Room kept from pass to pass on each thread: buffers of a megabyte allocated and freed for
// every batch measured tens of megabytes more at the peak, the allocator keeping them.
class Room {
  public:
    char* Take(std::size_t size) {
        if (size > size_) {
            data_.reset(new char[size]);
            size_ = size;
        }
        return data_.get();
    }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

FileStamp StampOf(const struct statx& st) {
    return FileStamp{st.stx_size,
                     std::int64_t{st.stx_mtime.tv_sec} * 1000000000 + st.stx_mtime.tv_nsec};
}

}  // namespace

// One pass of up to kPassJobs jobs through a ring.
class BatchPass {
  public:
    BatchPass(NativeFileSystem& fs, Ring& ring) : fs_(fs), ring_(ring) {}
    // False when the kernel broke the pass off: the ring is shut, nothing of the jobs is made
    // (a source's descriptor may stay open).
    bool Run(ScratchJob* jobs, unsigned n, std::size_t largest, SmallEncoder encode,
             std::uint64_t (*textRoom)(std::uint64_t n));

  private:
    NativeFileSystem& fs_;
    Ring& ring_;
};

bool NativeFileSystem::PrepareScratchJobs(ScratchJob* jobs, std::size_t count, std::size_t largest,
                                          SmallEncoder encode,
                                          std::uint64_t (*textRoom)(std::uint64_t n)) {
    // A refusal, real or taken as given, leaves every job to the ordinary calls.
    if (batching_ != Batching::Ring)
        return false;
    Ring* ring = Ring::ForThisThread();
    if (ring == nullptr)
        return false;
    BatchPass pass(*this, *ring);
    for (std::size_t first = 0; first < count; first += kPassJobs) {
        const auto n = static_cast<unsigned>(std::min<std::size_t>(kPassJobs, count - first));
        if (!pass.Run(jobs + first, n, largest, encode, textRoom))
            return first > 0;
    }
    return true;
}

bool BatchPass::Run(ScratchJob* jobs, unsigned n, std::size_t largest, SmallEncoder encode,
                    std::uint64_t (*textRoom)(std::uint64_t n)) {
    Ring& ring = ring_;
    std::vector<int> results(std::size_t{n} * kSteps, -ECANCELED);
    const auto result = [&](unsigned job, Step step) -> int& {
        return results[std::size_t{job} * kSteps + step];
    };
    std::vector<struct statx> before(n);
    std::vector<struct statx> after(n);
    // A pass the kernel broke off: which sources it closed is not known, so none is closed
    // here, where another thread may already have the same number.
    const auto closeSources = [&] { ring.Shut(); };

    for (unsigned j = 0; j < n; ++j) {
        const NativeFileSystem::At at = fs_.Locate(*jobs[j].source);
        ring.Queue(j, kOpen, 0, [&](io_uring_sqe* sqe) {
            io_uring_prep_openat(sqe, at.fd, at.name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                                 0);
        });
    }
    if (!ring.Run(results.data())) {
        closeSources();
        return false;
    }
    for (unsigned j = 0; j < n; ++j) {
        if (result(j, kOpen) >= 0)
            ring.Queue(j, kStat, 0, [&](io_uring_sqe* sqe) {
                io_uring_prep_statx(sqe, result(j, kOpen), "", AT_EMPTY_PATH,
                                    STATX_TYPE | STATX_SIZE | STATX_MTIME, &before[j]);
            });
    }
    if (!ring.Run(results.data())) {
        closeSources();
        return false;
    }
    // Only regular files small enough are read; each gets one byte more than its size, which
    // tells that it grew.
    std::size_t inputRoom = 0;
    std::vector<char> wanted(n, 0);
    for (unsigned j = 0; j < n; ++j) {
        wanted[j] = result(j, kOpen) >= 0 && result(j, kStat) == 0 && S_ISREG(before[j].stx_mode) &&
                    before[j].stx_size <= largest;
        if (wanted[j])
            inputRoom += before[j].stx_size + 1;
    }
    thread_local Room inputs;
    thread_local Room textRooms;
    auto* input = reinterpret_cast<unsigned char*>(inputs.Take(inputRoom + 1));
    std::vector<std::size_t> inputAt(n, 0);
    std::size_t at = 0;
    for (unsigned j = 0; j < n; ++j) {
        if (result(j, kOpen) < 0)
            continue;
        const int fd = result(j, kOpen);
        if (wanted[j]) {
            inputAt[j] = at;
            const auto size = static_cast<unsigned>(before[j].stx_size);
            // Hard links: each request runs whatever the one before gave.
            ring.Queue(j, kRead, IOSQE_IO_HARDLINK, [&](io_uring_sqe* sqe) {
                io_uring_prep_read(sqe, fd, input + at, size + 1, 0);
            });
            ring.Queue(j, kStatAfter, IOSQE_IO_HARDLINK, [&](io_uring_sqe* sqe) {
                io_uring_prep_statx(sqe, fd, "", AT_EMPTY_PATH,
                                    STATX_TYPE | STATX_SIZE | STATX_MTIME, &after[j]);
            });
            at += size + 1;
        }
        ring.Queue(j, kClose, 0, [&](io_uring_sqe* sqe) { io_uring_prep_close(sqe, fd); });
    }
    if (!ring.Run(results.data())) {
        closeSources();
        return false;
    }

    // The sources read whole and unchanged are encoded here.
    std::size_t textRoomTotal = 0;
    for (unsigned j = 0; j < n; ++j) {
        wanted[j] = wanted[j] && result(j, kRead) == static_cast<int>(before[j].stx_size) &&
                    result(j, kStatAfter) == 0 && StampOf(after[j]) == StampOf(before[j]);
        if (wanted[j])
            textRoomTotal += textRoom(before[j].stx_size);
    }
    char* texts = textRooms.Take(textRoomTotal + 1);
    std::vector<std::size_t> textAt(n, 0);
    at = 0;
    for (unsigned j = 0; j < n; ++j) {
        if (!wanted[j])
            continue;
        textAt[j] = at;
        jobs[j].length = encode(input + inputAt[j], before[j].stx_size, texts + at);
        jobs[j].text = TextBlock::WithCapacity(jobs[j].length + 1);
        at += textRoom(before[j].stx_size);
    }

    // Each temporary made, written, read back and closed by one chain of requests through
    // the fixed descriptor of its job.
    for (unsigned j = 0; j < n; ++j) {
        if (!wanted[j])
            continue;
        const NativeFileSystem::At where = fs_.Locate(jobs[j].temporary);
        ring.Queue(j, kCreate, IOSQE_IO_HARDLINK, [&](io_uring_sqe* sqe) {
            // A fixed descriptor is never inherited: O_CLOEXEC is refused with it.
            io_uring_prep_openat_direct(sqe, where.fd, where.name,
                                        O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, 0600, j);
        });
        ring.Queue(j, kWrite, IOSQE_IO_HARDLINK | IOSQE_FIXED_FILE, [&](io_uring_sqe* sqe) {
            io_uring_prep_write(sqe, j, texts + textAt[j], static_cast<unsigned>(jobs[j].length),
                                0);
        });
        ring.Queue(j, kReadBack, IOSQE_IO_HARDLINK | IOSQE_FIXED_FILE, [&](io_uring_sqe* sqe) {
            io_uring_prep_read(sqe, j, jobs[j].text.data(),
                               static_cast<unsigned>(jobs[j].length + 1), 0);
        });
        ring.Queue(j, kClose, 0, [&](io_uring_sqe* sqe) { io_uring_prep_close_direct(sqe, j); });
    }
    if (!ring.Run(results.data())) {
        // Nothing of the chains is known: once the kernel is done with them, what they may
        // have made goes again.
        ring.Shut();
        for (unsigned j = 0; j < n; ++j) {
            if (wanted[j])
                fs_.Remove(jobs[j].temporary);
            jobs[j].text = TextBlock();
        }
        return false;
    }
    for (unsigned j = 0; j < n; ++j) {
        ScratchJob& job = jobs[j];
        if (!wanted[j] || result(j, kCreate) < 0) {
            job.text = TextBlock();
            continue;  // a name taken or refused: the ordinary calls say which
        }
        job.sourceStamp = StampOf(before[j]);
        if (result(j, kWrite) != static_cast<int>(job.length)) {
            job.state = ScratchJob::State::Failed;
            job.failure = FileError::Kind::CannotWrite;
            // A write stored short, without an error, on a disk without room.
            job.reason = SystemReason(
                static_cast<unsigned long>(result(j, kWrite) < 0 ? -result(j, kWrite) : ENOSPC));
        } else if (result(j, kReadBack) < 0) {
            job.state = ScratchJob::State::Failed;
            job.failure = FileError::Kind::CannotRead;
            job.reason = SystemReason(static_cast<unsigned long>(-result(j, kReadBack)));
            job.failedReadingBack = true;
        } else {
            job.text.resize(static_cast<std::size_t>(result(j, kReadBack)));
            job.state = ScratchJob::State::Done;
            fs_.batchedFiles_.fetch_add(1, std::memory_order_relaxed);
        }
        if (job.state == ScratchJob::State::Failed)
            job.text = TextBlock();
    }
    return true;
}

#else

bool NativeFileSystem::PrepareScratchJobs(ScratchJob*, std::size_t, std::size_t, SmallEncoder,
                                          std::uint64_t (*)(std::uint64_t)) {
    return false;
}

#endif

NativeFileSystem::Batching NativeFileSystem::DefaultBatching() {
    const char* asked = std::getenv("QUILLPACK_IO_URING");
    return asked != nullptr && std::strcmp(asked, "1") == 0 ? Batching::Ring : Batching::Off;
}

void NativeFileSystem::SetBatching(Batching batching) {
    batching_ = batching;
}

std::size_t NativeFileSystem::BatchedFiles() const {
    return batchedFiles_.load(std::memory_order_relaxed);
}

}  // namespace quillpack::platform
