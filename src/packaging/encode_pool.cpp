#include "packaging/encode_pool.h"

#include <algorithm>
#include <string_view>

#include "packaging/cpus.h"
#include "packaging/parallel_work.h"

namespace quillpack::packaging {

namespace {

// How many files a worker takes at once, and how far the workers may run ahead of the loop.
// The files ahead are held in memory until they are appended, but each of them is part of
// the script anyway.
constexpr std::size_t kBatchFiles = 64;
constexpr std::size_t kWindowFiles = 512;

}  // namespace

unsigned EncodePool::DefaultWorkers() {
    return std::min(UsableCpus(), kMaxWorkThreads);
}

// At least one slot exists even for an empty list, so the modulo in SlotOf() never divides by
// zero; such a list starts no thread. A list shorter than the window gets one slot a file and
// never reuses any.
EncodePool::EncodePool(std::vector<std::size_t> folderOf, unsigned workers, Prepare prepare,
                       PrepareMany prepareMany)
    : folderOf_(std::move(folderOf)),
      prepare_(std::move(prepare)),
      prepareMany_(std::move(prepareMany)),
      slots_(std::max<std::size_t>(std::min(kWindowFiles, folderOf_.size()), 1)),
      readyIndex_(new std::atomic<std::size_t>[slots_.size()]) {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        readyIndex_[i].store(0, std::memory_order_relaxed);
    const std::size_t count = std::min<std::size_t>(std::max(workers, 1u), folderOf_.size());
    workers_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i)
            workers_.emplace_back([this] { Work(); });
    } catch (...) {
        // A constructor that throws runs no destructor, so the threads already started are joined
        // here; destroying a joinable thread would end the process.
        Finish();
        throw;
    }
}

EncodePool::~EncodePool() {
    Finish();
}

void EncodePool::Work() {
    const auto check = [this] {
        if (cancelled_.load(std::memory_order_relaxed))
            throw Cancelled{};
    };
    for (;;) {
        std::size_t begin = 0;
        std::size_t end = 0;
        {
            std::unique_lock lock(mutex_);
            const auto mayTake = [&] {
                // Room for a whole batch, so that a moving window wakes the workers seldom.
                return cancelled_ || next_ >= folderOf_.size() ||
                       next_ + kBatchFiles <= taken_ + kWindowFiles;
            };
            // Counted before looking, so that the loop, which moves the window before it
            // looks for waiters, never leaves one asleep.
            ++windowWaiters_;
            windowMoved_.wait(lock, mayTake);
            --windowWaiters_;
            if (cancelled_ || next_ >= folderOf_.size()) {
                windowMoved_.notify_one();  // the next waiter ends too
                return;
            }
            begin = next_;
            end = begin + 1;
            while (end < folderOf_.size() && end - begin < kBatchFiles &&
                   folderOf_[end] == folderOf_[begin])
                ++end;
            next_ = end;
            // One worker is woken for each move of the window; where it left room for more
            // than this batch, it wakes the next.
            if (windowWaiters_.load() > 0 && mayTake())
                windowMoved_.notify_one();
        }
        // The files that had these slots have been taken: the window keeps workers behind.
        std::vector<PreparedFile*> files;
        files.reserve(end - begin);
        for (std::size_t index = begin; index < end; ++index) {
            SlotOf(index) = PreparedFile{};
            files.push_back(&SlotOf(index));
        }
        std::vector<char> done(end - begin, 0);
        if (prepareMany_ && end - begin > 1 && !cancelled_.load(std::memory_order_relaxed)) {
            try {
                prepareMany_(begin, end - begin, files.data(), done.data());
            } catch (...) {
                // What it left undone is prepared one file at a time.
            }
        }
        // Once cancelled, the files left are still handed over, so that what the batch made
        // for them is seen.
        bool cancelled = false;
        for (std::size_t index = begin; index < end; ++index) {
            PreparedFile& file = SlotOf(index);
            if (!done[index - begin] && !cancelled) {
                try {
                    check();
                    prepare_(index, file, check);
                } catch (const Cancelled&) {
                    cancelled = true;
                } catch (...) {
                    file.failure = std::current_exception();
                }
            }
            // The loop either sees the flag, or has said it waits for this file before
            // looking: then it is woken under the lock it waits with.
            readyIndex_[index % slots_.size()].store(index + 1);
            if (waitingFor_.load() == index) {
                std::lock_guard lock(mutex_);
                readyChanged_.notify_one();
            }
        }
        if (cancelled)
            return;
    }
}

PreparedFile& EncodePool::Take(std::size_t index, const std::function<void()>& whileWaiting,
                               std::chrono::steady_clock::time_point& lastCall,
                               std::chrono::milliseconds interval) {
    taken_.store(index);
    if (index % kBatchFiles == 0 && windowWaiters_.load() > 0) {
        std::lock_guard lock(mutex_);
        windowMoved_.notify_one();
    }
    if (!Ready(index)) {
        waitingFor_.store(index);
        std::unique_lock lock(mutex_);
        while (!Ready(index)) {
            const auto due = lastCall + interval;
            if (!readyChanged_.wait_until(lock, due, [&] { return Ready(index); })) {
                lock.unlock();
                lastCall = std::chrono::steady_clock::now();
                whileWaiting();
                lock.lock();
            }
        }
        waitingFor_.store(kNobody);
    }
    handedOut_ = index + 1;
    return SlotOf(index);
}

// May be called again, as the destructor does after an explicit call: joined threads are skipped.
// The flag is set under the mutex so that a worker cannot miss it between testing its condition
// and falling asleep.
void EncodePool::Finish() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    windowMoved_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
}

std::vector<std::size_t> RemoveFiles(FileSystem& fs, std::size_t count,
                                     const std::function<std::string(std::size_t)>& pathOf,
                                     const std::function<std::size_t(std::size_t)>& folderOf,
                                     unsigned workers, const std::function<void()>& whileWaiting,
                                     std::chrono::milliseconds interval) {
    // One flag a file: each is written by the one thread that removes that file.
    std::vector<char> stays(count, 0);
    // The flags are chars rather than a vector<bool>, whose packed bits would make threads write
    // to the same memory. With several threads pathOf runs on them at once, folderOf only under
    // the mutex.
    const auto remove = [&](std::size_t i) {
        const std::string path = pathOf(i);
        if (!fs.Remove(path) && fs.IsFile(path))
            stays[i] = 1;
    };
    // Each thread must have 64 files to be worth starting: 200 files use at most 3, and fewer than
    // 128 are removed on the calling thread, which then calls whileWaiting before each file and
    // ignores the interval.
    const std::size_t threads = std::min<std::size_t>(workers, count / kBatchFiles);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            whileWaiting();
            remove(i);
        }
    } else {
        std::mutex mutex;
        std::size_t next = 0;
        RunOnThreads(
            static_cast<unsigned>(threads),
            [&](unsigned, const std::atomic<bool>&) {
                for (;;) {
                    std::size_t begin = 0;
                    std::size_t end = 0;
                    {
                        std::lock_guard lock(mutex);
                        begin = end = next;
                        while (end < count && (end == begin || folderOf(end) == folderOf(begin)))
                            ++end;
                        next = end;
                    }
                    if (begin == end)
                        return;
                    for (std::size_t i = begin; i < end; ++i)
                        remove(i);
                }
            },
            whileWaiting, interval);
    }
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < count; ++i) {
        if (stays[i])
            left.push_back(i);
    }
    return left;
}

std::vector<std::size_t> RemoveFiles(FileSystem& fs, const std::vector<std::string>& paths,
                                     unsigned workers, const std::function<void()>& whileWaiting,
                                     std::chrono::milliseconds interval) {
    // Folder numbers are worked out from 128 files on, the same bound that lets the other overload
    // use threads; below it they are never read, so zeros do.
    const std::vector<std::size_t> folders = paths.size() / kBatchFiles > 1
                                                 ? FolderIndices(paths, fs.Separator())
                                                 : std::vector<std::size_t>(paths.size());
    return RemoveFiles(
        fs, paths.size(), [&](std::size_t i) { return paths[i]; },
        [&](std::size_t i) { return folders[i]; }, workers, whileWaiting, interval);
}

void EncodePool::ForEachUntaken(
    const std::function<void(std::size_t index, PreparedFile& file)>& visit) {
    std::vector<std::size_t> untaken;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        const std::size_t ready = readyIndex_[slot].load();
        // A slot's value is its file index plus one: with 5 files handed out, value 5 is file 4,
        // already taken, and 6 is file 5, still untaken. Zero, an unused slot, never passes.
        if (ready > handedOut_)
            untaken.push_back(ready - 1);
    }
    // Slot order is not file order once the ring has wrapped: file 515 sits in slot 3, before file
    // 510.
    std::sort(untaken.begin(), untaken.end());
    for (std::size_t index : untaken)
        visit(index, SlotOf(index));
}

// Counts changes of parent between neighbours: a/x, a/y, b/z, a/w give 0, 0, 1, 2, so a folder met
// again later gets a new number. That is enough where equal numbers only mark a run. A path
// without a separator has an empty parent.
std::vector<std::size_t> FolderIndices(const std::vector<std::string>& paths, char separator) {
    std::vector<std::size_t> indices;
    indices.reserve(paths.size());
    std::string_view previous;
    std::size_t folder = 0;
    for (const std::string& path : paths) {
        const std::size_t cut = path.rfind(separator);
        const std::string_view parent =
            std::string_view(path).substr(0, cut == std::string::npos ? 0 : cut);
        if (!indices.empty() && parent != previous)
            ++folder;
        previous = parent;
        indices.push_back(folder);
    }
    return indices;
}

}  // namespace quillpack::packaging
