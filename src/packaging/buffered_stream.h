#pragma once

#include <cstddef>
#include <memory>

#include "packaging/file_system.h"

namespace quillpack::packaging {

// Gathers small writes so that the system sees few large ones.
class BufferedSink final : public ByteSink {
  public:
    explicit BufferedSink(ByteSink& target, std::size_t capacity = 1 << 20);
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

}  // namespace quillpack::packaging
