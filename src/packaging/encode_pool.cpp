#include "packaging/encode_pool.h"

#include <algorithm>
#include <string_view>

#ifdef __linux__
#include <sched.h>
#endif

namespace quillpack::packaging {

namespace {

// How many files a worker takes at once, and how far the workers may run ahead of the loop.
// The files ahead are held in memory until they are appended, but each of them is part of
// the script anyway.
constexpr std::size_t kBatchFiles = 32;
constexpr std::size_t kWindowFiles = 512;
constexpr unsigned kMaxWorkers = 8;

}  // namespace

unsigned UsableCpus() {
#ifdef __linux__
    // The CPUs this process may run on: under taskset or a container's cpuset they are fewer
    // than the machine has, and threads beyond them only take turns.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned EncodePool::DefaultWorkers() {
    return std::min(UsableCpus(), kMaxWorkers);
}

EncodePool::EncodePool(std::vector<std::size_t> folderOf, unsigned workers, Prepare prepare)
    : folderOf_(std::move(folderOf)),
      prepare_(std::move(prepare)),
      files_(folderOf_.size()),
      ready_(folderOf_.size(), 0) {
    const std::size_t count = std::min<std::size_t>(std::max(workers, 1u), folderOf_.size());
    workers_.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i)
            workers_.emplace_back([this] { Work(); });
    } catch (...) {
        Finish();
        throw;
    }
}

EncodePool::~EncodePool() {
    Finish();
}

void EncodePool::Work() {
    const auto check = [this] {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            throw Cancelled{};
    };
    for (;;) {
        std::size_t begin = 0;
        std::size_t end = 0;
        {
            std::unique_lock lock(mutex_);
            windowMoved_.wait(lock, [&] {
                return cancelled_ || next_ >= files_.size() || next_ < taken_ + kWindowFiles;
            });
            if (cancelled_ || next_ >= files_.size())
                return;
            begin = next_;
            end = begin + 1;
            while (end < files_.size() && end - begin < kBatchFiles &&
                   folderOf_[end] == folderOf_[begin])
                ++end;
            next_ = end;
        }
        for (std::size_t index = begin; index < end; ++index) {
            PreparedFile& file = files_[index];
            bool cancelled = false;
            try {
                check();
                prepare_(index, file, check);
            } catch (const Cancelled&) {
                cancelled = true;
            } catch (...) {
                file.failure = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            ready_[index] = 1;
            readyChanged_.notify_all();
            if (cancelled)
                break;
        }
    }
}

PreparedFile& EncodePool::Take(std::size_t index, const std::function<void()>& whileWaiting,
                               std::chrono::steady_clock::time_point& lastCall,
                               std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    taken_ = index;
    windowMoved_.notify_all();
    while (!ready_[index]) {
        const auto due = lastCall + interval;
        if (readyChanged_.wait_until(lock, due) == std::cv_status::timeout && !ready_[index]) {
            lock.unlock();
            lastCall = std::chrono::steady_clock::now();
            whileWaiting();
            lock.lock();
        }
    }
    return files_[index];
}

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

std::vector<std::string> EncodePool::Temporaries() const {
    std::vector<std::string> names;
    for (const PreparedFile& file : files_)
        names.insert(names.end(), file.temporaries.begin(), file.temporaries.end());
    return names;
}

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
