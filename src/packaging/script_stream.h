#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "packaging/file_system.h"
#include "packaging/text_block.h"

namespace quillpack::packaging {

// Writes a script into its file while it is being assembled, on a thread of its own: the
// texts are handed over in file order, so each one's place follows from the sizes before it,
// and the thread that assembles copies none of them. Batches of about a megabyte go out in
// one gathered write; a text handed over is let go once written. At most a bounded amount
// waits, so memory stays small whatever the script's size.
class ScriptStream {
  public:
    explicit ScriptStream(ByteSink& sink);
    // Stops the writing; what was not written yet is dropped.
    ~ScriptStream();
    ScriptStream(const ScriptStream&) = delete;
    ScriptStream& operator=(const ScriptStream&) = delete;

    void Copy(std::string_view bytes);  // small texts, copied
    void Keep(TextBlock&& text);        // taken over
    std::uint64_t Size() const { return size_; }
    // Bytes whose size is known before they are made, stored where they go by `fill`, from as
    // many threads as it likes: the writing first catches up, and nothing else is written
    // meanwhile. False, with nothing stored, where the sink cannot place bytes or the writing
    // failed before. A failure of the placing is kept and told by Finish(), as the writing's
    // is; what else `fill` throws comes through, and the script is then of no use.
    bool Place(std::uint64_t size, const std::function<void(PlacedWriting&)>& fill);

    // Writes what is left and waits for it. Throws the first failure of the writing, after
    // which nothing more was written.
    void Finish();

  private:
    struct Part {
        TextBlock text;  // empty: bytes [at, at + size) of the batch
        std::size_t at = 0;
        std::size_t size = 0;
    };
    struct Batch {
        std::string bytes;
        std::vector<Part> parts;
        std::size_t size = 0;
    };

    void HandOver();
    void Run();
    void Stop();

    ByteSink& sink_;
    Batch filling_;  // the assembling thread's own
    std::uint64_t size_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queued_;     // guarded by mutex_
    std::vector<Batch> spare_;     // written batches, for their storage; guarded by mutex_
    std::size_t queuedBytes_ = 0;  // guarded by mutex_
    bool ending_ = false;          // guarded by mutex_
    std::exception_ptr failure_;   // guarded by mutex_
    std::thread thread_;
};

}  // namespace quillpack::packaging
