#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "packaging/deflate_text.h"
#include "packaging/script_buffer.h"
#include "packaging/text_block.h"

namespace quillpack::packaging {

// What a compile run writes after the script header: the ordinary layout of file entries,
// project variables and code block, or another one a caller gives.
class ScriptLayout {
  public:
    virtual ~ScriptLayout() = default;
    // One file's entry: its Base64 text as the encoder made it, and the path it was read from.
    virtual void AppendEntry(ScriptBuffer& script, std::string_view relativeName,
                             const std::string& path, TextBlock&& text) = 0;
    // The entry of a file that a compressed installer carries deflated, in the form
    // DeflatesInPieces() asks for.
    virtual void AppendDeflatedEntry(ScriptBuffer& script, std::string_view relativeName,
                                     const std::string& path, TextBlock&& text,
                                     const DeflatedEntry& entry) {
        (void)script, (void)relativeName, (void)path, (void)text, (void)entry;
        throw std::logic_error("this layout takes no deflated entries");
    }
    virtual bool DeflatesInPieces() const { return false; }
    // An empty folder's entry, at its place among the files' (relativeName without "/" at
    // the end).
    virtual void AppendFolder(ScriptBuffer& script, std::string_view relativeName) = 0;
    // What follows the last of `entries` entries, files' and folders' together.
    virtual void AppendEnd(ScriptBuffer& script, std::size_t entries) = 0;

    // Files written beside the script, before it, once the end is appended; their names
    // follow from the script's path.
    struct SideFile {
        std::string path;
        const ScriptBuffer* text;
    };
    virtual std::vector<SideFile> SideFiles(const std::string& scriptPath) const {
        (void)scriptPath;
        return {};
    }
};

}  // namespace quillpack::packaging
