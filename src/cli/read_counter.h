#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "packaging/forwarding_file_system.h"

namespace quillpack::cli {

// The file system a run reads through, counting the bytes read from the files it watches,
// from any thread: so that progress moves within a large file, not only from file to file.
class ReadCounter final : public packaging::WatchingFileSystem {
  public:
    using WatchingFileSystem::WatchingFileSystem;

    // From now on the reads of these paths are counted, each from 0 whenever it is opened
    // again. Called once, before any of them is opened.
    void Watch(const std::vector<std::string>& paths);
    // The bytes read of the i-th path given to Watch() since it was last opened.
    std::uint64_t BytesRead(std::size_t i) const;

    std::unique_ptr<packaging::ByteSource> OpenRead(const std::string& path) override;

  private:
    std::unordered_map<std::string, std::size_t> watched_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;
};

}  // namespace quillpack::cli
