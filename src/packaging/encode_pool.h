#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "packaging/file_system.h"
#include "packaging/text_block.h"

namespace quillpack::packaging {

// One file encoded into its temporary file and read back, or how that failed.
struct PreparedFile {
    std::vector<std::string> temporaries;  // the temporary file, once it exists
    TextBlock text;
    std::uint64_t length = 0;              // of the text as it was written
    std::optional<FileStamp> sourceStamp;  // the source as it was opened
    std::exception_ptr failure;
    bool failedReadingBack = false;  // the failure came after the text was written
};

// Workers prepare the files of a list ahead of the loop that takes them in file order. Each
// worker takes a run of files of one folder at a time, so that few threads create files in
// the same folder at once; no worker runs further ahead of the taking than a window of files.
class EncodePool {
  public:
    // Thrown through `prepare` when the pool is finished early; a file it stops stays as
    // far as it got, its temporaries noted.
    struct Cancelled {};
    using Prepare = std::function<void(std::size_t index, PreparedFile& file,
                                       const std::function<void()>& check)>;

    // The workers the process can use: as many as the CPUs it may run on, at most 8.
    static unsigned DefaultWorkers();

    // `folderOf` gives the index of each file's folder: a run of equal values is one batch.
    EncodePool(std::vector<std::size_t> folderOf, unsigned workers, Prepare prepare);
    ~EncodePool();
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    // Waits until the file is prepared, calling `whileWaiting` each time `interval` has passed
    // since `lastCall` (which it moves on). Files are taken in order, each once.
    PreparedFile& Take(std::size_t index, const std::function<void()>& whileWaiting,
                       std::chrono::steady_clock::time_point& lastCall,
                       std::chrono::milliseconds interval);

    // Stops the workers (files being prepared stop at their next check) and waits for them.
    void Finish();

    // After Finish(): every temporary file that was made, in file order.
    std::vector<std::string> Temporaries() const;

  private:
    void Work();

    std::vector<std::size_t> folderOf_;
    Prepare prepare_;
    std::vector<PreparedFile> files_;
    std::vector<char> ready_;  // guarded by mutex_
    std::size_t next_ = 0;     // the first file no worker has taken
    std::size_t taken_ = 0;    // the files the loop has taken
    bool cancelled_ = false;
    std::mutex mutex_;
    std::condition_variable readyChanged_;
    std::condition_variable windowMoved_;
    std::vector<std::thread> workers_;
};

// The CPUs the process may run on, at least 1.
unsigned UsableCpus();

// For each path, the index of its folder among the folders in the list.
std::vector<std::size_t> FolderIndices(const std::vector<std::string>& paths, char separator);

}  // namespace quillpack::packaging
