#include "packaging/script_buffer.h"

namespace quillpack::packaging {

namespace {
// Small appends join the last piece while it has room; larger texts stand alone.
constexpr std::size_t kPieceSize = 1 << 16;
}  // namespace

void ScriptBuffer::Clear() {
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
    if (pieces_.empty() || pieces_.back().size() + text.size() > pieces_.back().capacity()) {
        pieces_.push_back(
            TextBlock::WithCapacity(text.size() > kPieceSize ? text.size() : kPieceSize));
    }
    pieces_.back().append(text);
    size_ += text.size();
}

void ScriptBuffer::Append(TextBlock&& text) {
    if (text.size() < kPieceSize) {
        Append(text.view());
        text.clear();
        return;
    }
    size_ += text.size();
    pieces_.push_back(std::move(text));
}

std::string ScriptBuffer::Text() const {
    std::string text;
    text.reserve(size_);
    for (const TextBlock& piece : pieces_)
        text += piece.view();
    return text;
}

}  // namespace quillpack::packaging
