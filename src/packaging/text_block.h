#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillpack::packaging {

// Bytes in one allocation that is not filled in advance: reading a 1 GiB text into it costs
// the read alone. Large blocks are aligned to 2 MiB so the system can back them with huge
// pages.
class TextBlock {
  public:
    static constexpr std::size_t kLargeAlignment = std::size_t{2} << 20;

    TextBlock() = default;
    explicit TextBlock(std::string_view text);
    ~TextBlock();
    TextBlock(TextBlock&& other) noexcept;
    TextBlock& operator=(TextBlock&& other) noexcept;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Storage for `capacity` bytes, size 0, contents undefined.
    static TextBlock WithCapacity(std::size_t capacity);
    // Takes over `size` bytes of storage that `release` gives back, such as a mapped file.
    // The block holds no room beyond them: growing it moves the text into storage of its own.
    using Releaser = void (*)(char* data, std::size_t size);
    static TextBlock Adopt(char* data, std::size_t size, Releaser release);

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_, size_}; }

    // Sets the size; bytes beyond the old size are undefined until written.
    void resize(std::size_t size);
    void append(std::string_view text);
    void clear();  // gives the storage back

  private:
    void Reallocate(std::size_t capacity);
    void Release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    Releaser release_ = nullptr;  // null for storage of our own
};

}  // namespace quillpack::packaging
