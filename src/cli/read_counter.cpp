/*
 * Adds up the bytes read from watched files in one atomic counter per path, which another thread
 * can poll during the run. Watch() sets up the counters, OpenRead() wraps a watched path's source
 * so that its reads reach the counter, and BytesRead() looks it up by index.
 */
#include "cli/read_counter.h"

namespace quillpack::cli {

using packaging::ByteSource;

namespace {

class CountedSource final : public ByteSource {
  public:
    CountedSource(std::unique_ptr<ByteSource> source, std::atomic<std::uint64_t>& count)
        : source_(std::move(source)), count_(count) {
        count_.store(0, std::memory_order_relaxed);
    }
    std::size_t Read(void* buffer, std::size_t n) override {
        const std::size_t got = source_->Read(buffer, n);
        // Relaxed order is enough: the count is a figure to show, and no other data is published
        // through it.
        count_.fetch_add(got, std::memory_order_relaxed);
        return got;
    }
    std::optional<packaging::FileStamp> Stamp() override { return source_->Stamp(); }
    std::optional<packaging::FileMeta> Meta() override { return source_->Meta(); }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        const std::optional<std::size_t> got = source_->ReadAt(offset, buffer, n);
        if (got)
            count_.fetch_add(*got, std::memory_order_relaxed);
        return got;
    }

  private:
    std::unique_ptr<ByteSource> source_;
    std::atomic<std::uint64_t>& count_;
};

}  // namespace

// Open sources hold references into counts_, so replacing the array would leave them dangling. A
// path listed twice keeps its first index; the later slot stays 0.
void ReadCounter::Watch(const std::vector<std::string>& paths) {
    counts_.reset(new std::atomic<std::uint64_t>[paths.size()]);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        counts_[i].store(0, std::memory_order_relaxed);
        watched_.emplace(paths[i], i);
    }
}

// Needs Watch() first and an index within its list; neither is checked.
std::uint64_t ReadCounter::BytesRead(std::size_t i) const {
    return counts_[i].load(std::memory_order_relaxed);
}

std::unique_ptr<ByteSource> ReadCounter::OpenRead(const std::string& path) {
    std::unique_ptr<ByteSource> source = inner_.OpenRead(path);
    const auto found = watched_.find(path);
    if (found == watched_.end())
        return source;
    return std::make_unique<CountedSource>(std::move(source), counts_[found->second]);
}

}  // namespace quillpack::cli
