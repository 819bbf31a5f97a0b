#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillpack::packaging {

// The files an installer holds, one by one, whatever its layout, and the project's names.
class EntryReader {
  public:
    virtual ~EntryReader() = default;
    // Moves to the next file, reading and checking what is left of the current one; false
    // once the last has been read.
    virtual bool NextEntry() = 0;
    virtual const std::string& EntryName() const = 0;
    // Whether the entry is an empty folder, which holds no bytes.
    virtual bool EntryIsFolder() const = 0;
    // The next decoded bytes of the current file, valid until the next call; empty once it
    // has ended and been checked.
    virtual std::string_view ReadPiece() = 0;
    // The bytes decoded so far; the file's size once ReadPiece gave empty.
    virtual std::uint64_t EntrySize() const = 0;
    // Whether the file is deflated (a compressed installer's), and the bytes it takes as
    // stored: its deflated size, or else its size, once ReadPiece gave empty.
    virtual bool EntryDeflated() const = 0;
    virtual std::uint64_t EntryStoredSize() const = 0;
    virtual const std::string& ProjectName() const = 0;
    virtual const std::string& FirstFile() const = 0;
};

}  // namespace quillpack::packaging
