#pragma once

#include <cstddef>
#include <memory>

#include "packaging/file_system.h"

namespace quillpack::packaging {

// Gathers small writes so that the system sees few large ones.
class BufferedSink final : public ByteSink {
  public:
    explicit BufferedSink(ByteSink& target, std::size_t capacity = 1 << 20);
    // Uses `buffer` (of `capacity` bytes, owned by the caller) instead of an own one.
    BufferedSink(ByteSink& target, char* buffer, std::size_t capacity);
    void Write(const void* data, std::size_t n) override;
    void Close() override;  // flushes, then closes the target
    void Flush();

  private:
    ByteSink& target_;
    std::size_t capacity_;
    std::unique_ptr<char[]> own_;  // not filled in advance: small files touch little of it
    char* buffer_;
    std::size_t used_ = 0;
};

// Reads ahead in large pieces and hands them out in the sizes asked for.
class BufferedSource final : public ByteSource {
  public:
    explicit BufferedSource(ByteSource& source, std::size_t capacity = 1 << 20);
    BufferedSource(ByteSource& source, char* buffer, std::size_t capacity);
    std::size_t Read(void* buffer, std::size_t n) override;

  private:
    ByteSource& source_;
    std::size_t capacity_;
    std::unique_ptr<char[]> own_;
    char* buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

}  // namespace quillpack::packaging
