/*
 * Holds a text in one block of raw storage that is either its own, from aligned operator new, or
 * adopted with a function that gives it back. Growth goes from append() through resize() to
 * Reallocate(), which moves the bytes into storage of its own and lets the old block go. Release()
 * picks the way of freeing by release_ and leaves the fields stale, so its callers overwrite them
 * at once.
 */
#include "packaging/text_block.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace quillpack::packaging {

namespace {

std::size_t AlignmentFor(std::size_t capacity) {
    return capacity >= TextBlock::kLargeAlignment ? TextBlock::kLargeAlignment
                                                  : alignof(std::max_align_t);
}

std::size_t RoundedCapacity(std::size_t capacity) {
    const std::size_t alignment = AlignmentFor(capacity);
    // Rounds up to a multiple of the alignment: 3 MiB becomes 4 MiB.
    return (capacity + alignment - 1) / alignment * alignment;
}

}  // namespace

TextBlock::TextBlock(std::string_view text) {
    append(text);
}

TextBlock::~TextBlock() {
    Release();
}

TextBlock::TextBlock(TextBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      release_(std::exchange(other.release_, nullptr)) {}

TextBlock& TextBlock::operator=(TextBlock&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
}

TextBlock TextBlock::WithCapacity(std::size_t capacity) {
    TextBlock block;
    block.Reallocate(capacity);
    return block;
}

TextBlock TextBlock::Adopt(char* data, std::size_t size, Releaser release) {
    TextBlock block;
    block.data_ = data;
    // With no spare capacity, the first growth must go through Reallocate(), which never writes
    // into the adopted bytes.
    block.size_ = block.capacity_ = size;
    block.release_ = release;
    return block;
}

void TextBlock::resize(std::size_t size) {
    // Doubling keeps repeated appends cheap: a full block of 112 bytes asked for 113 gets 224.
    // Shrinking keeps the storage.
    if (size > capacity_)
        Reallocate(std::max(size, capacity_ * 2));
    size_ = size;
}

void TextBlock::append(std::string_view text) {
    if (text.empty())
        return;
    const std::size_t at = size_;
    resize(size_ + text.size());
    std::memcpy(data_ + at, text.data(), text.size());
}

void TextBlock::clear() {
    Release();
    data_ = nullptr;
    size_ = capacity_ = 0;
    release_ = nullptr;
}

void TextBlock::Reallocate(std::size_t capacity) {
    // The alignment is taken again from the rounded size, because Release() works it out from
    // capacity_: 2 MiB less one byte rounds up to 2 MiB and so moves to the large alignment.
    const std::size_t rounded = RoundedCapacity(std::max<std::size_t>(capacity, 1));
    char* fresh =
        static_cast<char*>(::operator new (rounded, std::align_val_t{AlignmentFor(rounded)}));
    if (size_ > 0)
        std::memcpy(fresh, data_, size_);
    Release();
    data_ = fresh;
    capacity_ = rounded;
    release_ = nullptr;
}

void TextBlock::Release() {
    if (data_ == nullptr)
        return;
    if (release_ != nullptr) {
        release_(data_, capacity_);
    } else {
        ::operator delete (data_, std::align_val_t{AlignmentFor(capacity_)});
    }
}

}  // namespace quillpack::packaging
