#include "script_buffer.h"

#include <algorithm>

namespace quillpack {

namespace {
// Small appends join the last piece up to this size; larger texts stand alone.
constexpr std::size_t kPieceSize = 1 << 16;
}  // namespace

void ScriptBuffer::Clear() {
    pieces_.clear();
    size_ = 0;
}

void ScriptBuffer::SetText(std::string text) {
    Clear();
    Append(std::move(text));
}

void ScriptBuffer::Append(std::string_view text) {
    if (text.empty())
        return;
    if (pieces_.empty() || pieces_.back().size() + text.size() > kPieceSize) {
        pieces_.emplace_back();
        pieces_.back().reserve(std::max(text.size(), kPieceSize));
    }
    pieces_.back().append(text);
    size_ += text.size();
}

void ScriptBuffer::Append(std::string&& text) {
    if (text.size() < kPieceSize) {
        Append(std::string_view(text));
        return;
    }
    size_ += text.size();
    pieces_.push_back(std::move(text));
}

std::string ScriptBuffer::Text() const {
    std::string text;
    text.reserve(size_);
    for (const std::string& piece : pieces_)
        text += piece;
    return text;
}

}  // namespace quillpack
