#include "packaging/script_stream.h"

#include <utility>

#include "packaging/file_error.h"

namespace quillpack::packaging {

namespace {

// A batch goes out once it holds this much, or this many texts.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kBatchParts = 1024;
// Texts shorter than this join the batch's own bytes: a copy costs less than a part.
constexpr std::size_t kCopiedText = 1024;
// The assembling thread waits while this much is handed over and not written.
constexpr std::size_t kMostQueued = std::size_t{32} << 20;
// Written batches kept for their storage.
constexpr std::size_t kSpareBatches = 4;

// Thrown through a filling once its placing failed: the failure is the stream's from then on.
struct PlacingFailed {};

// Keeps the first failure of the placing, as the writing thread keeps its own.
class KeptFailure final : public PlacedWriting {
  public:
    explicit KeptFailure(PlacedWriting& inner) : inner_(inner) {}
    void Place(std::uint64_t offset, const std::string_view* texts, std::size_t count) override {
        try {
            inner_.Place(offset, texts, count);
        } catch (const FileError&) {
            std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            throw PlacingFailed{};
        }
    }
    std::exception_ptr Failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    PlacedWriting& inner_;
    std::mutex mutex_;
    std::exception_ptr failure_;
};

}  // namespace

ScriptStream::ScriptStream(ByteSink& sink) : sink_(sink), thread_([this] { Run(); }) {}

ScriptStream::~ScriptStream() {
    Stop();
}

void ScriptStream::Copy(std::string_view bytes) {
    if (bytes.empty())
        return;
    size_ += bytes.size();
    Batch& batch = filling_;
    if (!batch.parts.empty() && batch.parts.back().text.empty() &&
        batch.parts.back().at + batch.parts.back().size == batch.bytes.size()) {
        batch.parts.back().size += bytes.size();
    } else {
        batch.parts.push_back(Part{TextBlock(), batch.bytes.size(), bytes.size()});
    }
    batch.bytes.append(bytes);
    batch.size += bytes.size();
    if (batch.size >= kBatchBytes || batch.parts.size() >= kBatchParts)
        HandOver();
}

void ScriptStream::Keep(TextBlock&& text) {
    if (text.size() < kCopiedText) {
        Copy(text.view());
        text.clear();
        return;
    }
    size_ += text.size();
    filling_.size += text.size();
    filling_.parts.push_back(Part{std::move(text), 0, 0});
    if (filling_.size >= kBatchBytes || filling_.parts.size() >= kBatchParts)
        HandOver();
}

bool ScriptStream::Place(std::uint64_t size, const std::function<void(PlacedWriting&)>& fill) {
    HandOver();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queuedBytes_ == 0; });
        if (failure_)
            return false;
    }
    // The writing thread waits for the next batch: the sink is this thread's until then.
    PlacedWriting* placed = nullptr;
    try {
        placed = sink_.PlaceNext(size);
    } catch (const FileError&) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    if (placed == nullptr)
        return false;
    // A failure of the placing is told where the writing's would be, once the script is
    // assembled; what the filling reads fails at once.
    KeptFailure kept(*placed);
    try {
        fill(kept);
    } catch (const PlacingFailed&) {
        std::lock_guard lock(mutex_);
        failure_ = kept.Failure();
    }
    size_ += size;
    return true;
}

void ScriptStream::HandOver() {
    if (filling_.parts.empty())
        return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queuedBytes_ < kMostQueued || queued_.empty(); });
    queuedBytes_ += filling_.size;
    queued_.push_back(std::move(filling_));
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        filling_ = Batch{};
    }
    changed_.notify_all();
}

void ScriptStream::Run() {
    std::vector<std::string_view> views;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return ending_ || !queued_.empty(); });
        if (queued_.empty())
            return;
        Batch batch = std::move(queued_.front());
        queued_.pop_front();
        const bool failed = failure_ != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!failed) {
            views.clear();
            for (const Part& part : batch.parts) {
                views.push_back(part.text.empty()
                                    ? std::string_view(batch.bytes).substr(part.at, part.size)
                                    : part.text.view());
            }
            try {
                sink_.WriteGathered(views.data(), views.size());
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The texts go here, as soon as they are written.
        batch.parts.clear();
        batch.bytes.clear();
        const std::size_t size = std::exchange(batch.size, 0);
        lock.lock();
        queuedBytes_ -= size;
        if (failure && !failure_)
            failure_ = failure;
        if (spare_.size() < kSpareBatches)
            spare_.push_back(std::move(batch));
        changed_.notify_all();
    }
}

void ScriptStream::Finish() {
    HandOver();
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (failure_)
        std::rethrow_exception(failure_);
}

void ScriptStream::Stop() {
    std::deque<Batch> dropped;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        dropped.swap(queued_);
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace quillpack::packaging
