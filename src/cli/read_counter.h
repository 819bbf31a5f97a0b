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
class ReadCounter final : public packaging::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    // From now on the reads of these paths are counted, each from 0 whenever it is opened
    // again. Called once, before any of them is opened.
    void Watch(const std::vector<std::string>& paths);
    // The bytes read of the i-th path given to Watch() since it was last opened.
    std::uint64_t BytesRead(std::size_t i) const;

    std::unique_ptr<packaging::ByteSource> OpenRead(const std::string& path) override;
    // The fast paths of the file system below, which the forwarding defaults would replace
    // by their plain forms.
    std::unique_ptr<packaging::ScratchFile> CreateScratch(const std::string& path,
                                                          packaging::CreateMode mode) override {
        return inner_.CreateScratch(path, mode);
    }
    std::optional<packaging::FileStamp> StampOf(const std::string& path) override {
        return inner_.StampOf(path);
    }
    bool PrepareScratchJobs(packaging::ScratchJob* jobs, std::size_t count, std::size_t largest,
                            packaging::SmallEncoder encode,
                            std::uint64_t (*textRoom)(std::uint64_t n)) override {
        return inner_.PrepareScratchJobs(jobs, count, largest, encode, textRoom);
    }

  private:
    std::unordered_map<std::string, std::size_t> watched_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;
};

}  // namespace quillpack::cli
