#include "packaging/script_buffer.h"

#include <algorithm>
#include <cstring>

#include "packaging/script_stream.h"

namespace quillpack::packaging {

namespace {
// Small appends join the last piece while it has room; larger texts stand alone.
constexpr std::size_t kPieceSize = 1 << 16;
}  // namespace

void ScriptBuffer::Clear() {
    stream_ = nullptr;
    pieces_.clear();
    size_ = 0;
}

void ScriptBuffer::SetText(std::string_view text) {
    Clear();
    Append(text);
}

void ScriptBuffer::Append(std::string_view text) {
    if (text.empty())
        return;
    size_ += text.size();
    if (stream_ != nullptr) {
        stream_->Copy(text);
        return;
    }
    if (text.size() > kPieceSize) {
        pieces_.push_back(TextBlock::WithCapacity(text.size()));
        pieces_.back().append(text);
        return;
    }
    // A small text fills the last piece to its end and runs on into the next: left unused,
    // the ends of the pieces would add up to a tenth of a script of many small files.
    if (!pieces_.empty()) {
        TextBlock& last = pieces_.back();
        const std::size_t room = last.capacity() - last.size();
        const std::size_t first = text.size() < room ? text.size() : room;
        last.append(text.substr(0, first));
        text.remove_prefix(first);
    }
    if (!text.empty()) {
        pieces_.push_back(TextBlock::WithCapacity(kPieceSize));
        pieces_.back().append(text);
    }
}

void ScriptBuffer::Append(TextBlock&& text) {
    if (stream_ != nullptr) {
        size_ += text.size();
        stream_->Keep(std::move(text));
        return;
    }
    if (text.size() < kPieceSize) {
        Append(text.view());
        text.clear();
        return;
    }
    size_ += text.size();
    pieces_.push_back(std::move(text));
}

bool ScriptBuffer::AppendPlaced(std::uint64_t size,
                                const std::function<void(PlacedWriting&)>& fill) {
    if (stream_ == nullptr || !stream_->Place(size, fill))
        return false;
    size_ += size;
    return true;
}

void ScriptBuffer::StreamTo(ScriptStream* stream) {
    stream_ = stream;
    if (stream_ == nullptr)
        return;
    for (TextBlock& piece : pieces_)
        stream_->Keep(std::move(piece));
    pieces_.clear();
}

void ScriptBuffer::Overwrite(std::uint64_t at, std::string_view text) {
    for (TextBlock& piece : pieces_) {
        if (text.empty())
            return;
        if (at >= piece.size()) {
            at -= piece.size();
            continue;
        }
        const std::size_t n = std::min<std::size_t>(text.size(), piece.size() - at);
        std::memcpy(piece.data() + at, text.data(), n);
        text.remove_prefix(n);
        at = 0;
    }
}

std::string ScriptBuffer::Text() const {
    std::string text;
    text.reserve(size_);
    for (const TextBlock& piece : pieces_)
        text += piece.view();
    return text;
}

}  // namespace quillpack::packaging
