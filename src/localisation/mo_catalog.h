#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillpack::localisation {

// A GNU gettext MO catalog held in memory, in either byte order. Every offset and length in
// the file is checked before it is used, so no input makes the reader look outside it.
// Entries with a context (a key holding "\x04") and the header entry are left out; of a
// plural entry only the singular key and the first translation count. An empty translation
// counts as none.
class MoCatalog {
  public:
    // The catalog in `bytes`; nullopt, with `problem` saying what is wrong, when the bytes
    // are not an MO file or hold a text that is not UTF-8.
    static std::optional<MoCatalog> Parse(std::string bytes, std::string* problem = nullptr);

    // The translation of `key`, or nullopt.
    std::optional<std::string_view> Find(std::string_view key) const;

    std::size_t size() const { return entries_.size(); }
    // The keys, sorted.
    std::vector<std::string_view> Keys() const;

  private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct Entry {
        Span key;
        Span translation;
    };

    std::string_view View(Span span) const { return {data_.data() + span.offset, span.length}; }

    std::string data_;
    std::vector<Entry> entries_;  // sorted by key, each key once
};

}  // namespace quillpack::localisation
