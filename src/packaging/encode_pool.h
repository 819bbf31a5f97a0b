#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "packaging/cpus.h"
#include "packaging/deflate_text.h"
#include "packaging/file_system.h"
#include "packaging/text_block.h"

namespace quillpack::packaging {

// One file encoded into its temporary file and read back, or how that failed.
struct PreparedFile {
    int temporaryTry = -1;  // which of the names tried its temporary file took, once it exists
    TextBlock text;
    std::uint64_t length = 0;              // of the text as it was written
    std::optional<FileStamp> sourceStamp;  // the source as it was opened
    std::exception_ptr failure;
    bool failedReadingBack = false;         // the failure came after the text was written
    std::optional<DeflatedEntry> deflated;  // compressed installers: the text is deflated
    std::string start;                      // with a deflated text: the file's first bytes
};

// Workers prepare the files of a list ahead of the loop that takes them in file order. Each
// worker takes a run of files of one folder at a time, so that few threads create files in
// the same folder at once; no worker runs further ahead of the taking than a window of files,
// and the pool holds that window alone, whatever the length of the list.
class EncodePool {
  public:
    // Thrown through `prepare` when the pool is finished early; a file it stops stays as
    // far as it got, its temporaries noted.
    struct Cancelled {};
    using Prepare = std::function<void(std::size_t index, PreparedFile& file,
                                       const std::function<void()>& check)>;
    // Prepares what it can of the files from `begin` on, files[i] being file begin + i, and
    // sets done[i] for each it prepared; `prepare` takes the others.
    using PrepareMany = std::function<void(std::size_t begin, std::size_t count,
                                           PreparedFile* const* files, char* done)>;

    // The workers the process can use: as many as the CPUs it may run on, at most 8.
    static unsigned DefaultWorkers();

    // `folderOf` gives the index of each file's folder: a run of equal values is one batch.
    EncodePool(std::vector<std::size_t> folderOf, unsigned workers, Prepare prepare,
               PrepareMany prepareMany = {});
    ~EncodePool();
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    // Waits until the file is prepared, calling `whileWaiting` each time `interval` has passed
    // since `lastCall` (which it moves on). Files are taken in order, each once; the file
    // stays valid until the next is taken.
    PreparedFile& Take(std::size_t index, const std::function<void()>& whileWaiting,
                       std::chrono::steady_clock::time_point& lastCall,
                       std::chrono::milliseconds interval);

    // Stops the workers (files being prepared stop at their next check) and waits for them.
    void Finish();

    // After Finish(): each file that a worker prepared, or began to, and that was not taken,
    // in file order.
    void ForEachUntaken(const std::function<void(std::size_t index, PreparedFile& file)>& visit);

  private:
    void Work();

    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

    PreparedFile& SlotOf(std::size_t index) { return slots_[index % slots_.size()]; }
    bool Ready(std::size_t index) const {
        return readyIndex_[index % slots_.size()].load(std::memory_order_acquire) == index + 1;
    }

    std::vector<std::size_t> folderOf_;
    Prepare prepare_;
    PrepareMany prepareMany_;
    // File i in slot i % size; a slot is used again only once its file has been taken.
    std::vector<PreparedFile> slots_;
    // Readiness and the cancelling are flags of their own: a lock taken for each file, and a
    // wake-up of every thread for each, cost more than many small files themselves. A slot's
    // value is one more than the index of the file prepared in it, 0 for none yet.
    std::unique_ptr<std::atomic<std::size_t>[]> readyIndex_;
    std::size_t handedOut_ = 0;  // files returned by Take(); the taking thread's own
    std::atomic<bool> cancelled_{false};
    std::atomic<std::size_t> waitingFor_{kNobody};  // the file the loop sleeps for
    std::atomic<std::size_t> taken_{0};             // the files the loop has taken
    std::atomic<unsigned> windowWaiters_{0};        // workers that wait for the window to move
    std::size_t next_ = 0;  // the first file no worker has taken; guarded by mutex_
    std::mutex mutex_;
    std::condition_variable readyChanged_;
    std::condition_variable windowMoved_;
    std::vector<std::thread> workers_;
};

// Removes the files, a few folders at a time on worker threads (one folder on one thread, so
// that they do not wait for each other's folder), calling `whileWaiting` on this thread about
// every `interval` until all are gone. Returns, in order, the indices of the files that could
// not be removed and are still files; one gone, or replaced by a folder, counts as removed.
std::vector<std::size_t> RemoveFiles(FileSystem& fs, const std::vector<std::string>& paths,
                                     unsigned workers, const std::function<void()>& whileWaiting,
                                     std::chrono::milliseconds interval);
// The same for `count` files whose paths are made when they are removed: file i is
// `pathOf(i)`, in the folder numbered `folderOf(i)` (equal for neighbours in one folder).
std::vector<std::size_t> RemoveFiles(FileSystem& fs, std::size_t count,
                                     const std::function<std::string(std::size_t)>& pathOf,
                                     const std::function<std::size_t(std::size_t)>& folderOf,
                                     unsigned workers, const std::function<void()>& whileWaiting,
                                     std::chrono::milliseconds interval);

// For each path, the index of its folder among the folders in the list.
std::vector<std::size_t> FolderIndices(const std::vector<std::string>& paths, char separator);

}  // namespace quillpack::packaging
