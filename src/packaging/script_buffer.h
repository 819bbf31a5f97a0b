#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/file_system.h"
#include "packaging/text_block.h"

namespace quillpack::packaging {

class ScriptStream;

// The installer script being assembled. Large texts are taken over as pieces rather than
// copied, so a project of a few GiB is held once, not twice.
class ScriptBuffer {
  public:
    void Clear();
    void SetText(std::string_view text);
    void Append(std::string_view text);
    void Append(TextBlock&& text);
    // Bytes stored straight into the script's file by `fill` (see ScriptStream::Place), while
    // it is streamed there; false, with nothing appended, where they cannot be.
    bool AppendPlaced(std::uint64_t size, const std::function<void(PlacedWriting&)>& fill);
    // Puts `text` in place of the bytes from `at` on, which must all be there already: a line
    // whose contents are known only once the rest is written.
    void Overwrite(std::uint64_t at, std::string_view text);

    std::uint64_t Size() const { return size_; }
    std::string Text() const;
    const std::vector<TextBlock>& Pieces() const { return pieces_; }

    // From now on everything appended, and what the pieces hold, goes on to `stream` instead
    // of being kept; Size() still counts it all. nullptr, or Clear(), keeps texts again.
    void StreamTo(ScriptStream* stream);

  private:
    std::vector<TextBlock> pieces_;
    std::uint64_t size_ = 0;
    ScriptStream* stream_ = nullptr;
};

}  // namespace quillpack::packaging
