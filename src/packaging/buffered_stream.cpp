/*
 * Holds bytes in one fixed buffer and passes them to the target in the order written; the last
 * ones arrive only through Flush() or Close().
 */
#include "packaging/buffered_stream.h"

#include <cstring>

namespace quillpack::packaging {

BufferedSink::BufferedSink(ByteSink& target, std::size_t capacity)
    : target_(target), capacity_(capacity), own_(new char[capacity]), buffer_(own_.get()) {}

void BufferedSink::Write(const void* data, std::size_t n) {
    const char* bytes = static_cast<const char*>(data);
    if (used_ + n > capacity_) {
        Flush();
        // Earlier bytes have just been flushed, so passing a large write straight through keeps
        // the order.
        if (n >= capacity_) {
            target_.Write(bytes, n);
            return;
        }
    }
    std::memcpy(buffer_ + used_, bytes, n);
    used_ += n;
}

void BufferedSink::Flush() {
    if (used_ == 0)
        return;
    target_.Write(buffer_, used_);
    used_ = 0;
}

void BufferedSink::Close() {
    Flush();
    target_.Close();
}

}  // namespace quillpack::packaging
