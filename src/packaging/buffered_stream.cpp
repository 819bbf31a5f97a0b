#include "packaging/buffered_stream.h"

#include <algorithm>
#include <cstring>

namespace quillpack::packaging {

BufferedSink::BufferedSink(ByteSink& target, std::size_t capacity)
    : target_(target), capacity_(capacity), own_(new char[capacity]), buffer_(own_.get()) {}

BufferedSink::BufferedSink(ByteSink& target, char* buffer, std::size_t capacity)
    : target_(target), capacity_(capacity), buffer_(buffer) {}

void BufferedSink::Write(const void* data, std::size_t n) {
    const char* bytes = static_cast<const char*>(data);
    if (used_ + n > capacity_) {
        Flush();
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

BufferedSource::BufferedSource(ByteSource& source, std::size_t capacity)
    : source_(source), capacity_(capacity), own_(new char[capacity]), buffer_(own_.get()) {}

BufferedSource::BufferedSource(ByteSource& source, char* buffer, std::size_t capacity)
    : source_(source), capacity_(capacity), buffer_(buffer) {}

std::size_t BufferedSource::Read(void* buffer, std::size_t n) {
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        if (begin_ == end_) {
            if (atEnd_)
                break;
            if (n - done >= capacity_) {
                // A large request goes straight through, without a copy.
                const std::size_t want = n - done;
                const std::size_t got = source_.Read(out + done, want);
                done += got;
                if (got < want)
                    atEnd_ = true;
                break;
            }
            begin_ = 0;
            end_ = source_.Read(buffer_, capacity_);
            if (end_ < capacity_)
                atEnd_ = true;
            if (end_ == 0)
                break;
        }
        std::size_t take = std::min(n - done, end_ - begin_);
        std::memcpy(out + done, buffer_ + begin_, take);
        begin_ += take;
        done += take;
    }
    return done;
}

}  // namespace quillpack::packaging
