/*
 * Parses a message catalog into a sorted index over its own bytes and answers lookups by binary
 * search. Parse checks the header, the tables and each text, drops entries that cannot answer,
 * then sorts and removes duplicates; Find relies on that order. Entries hold offsets rather than
 * views, so they stay valid when the catalog is moved or copied. The views handed out by Find and
 * Keys point into the catalog's data and must not outlive it.
 */
#include "localisation/mo_catalog.h"

#include <algorithm>

#include "platform/utf8.h"

namespace quillpack::localisation {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::size_t kHeaderSize = 28;  // magic, revision, count, two table offsets, hash

class Reader {
  public:
    explicit Reader(std::string_view data) : data_(data) {}

    bool Fits(std::uint64_t offset, std::uint64_t length) const {
        // Written as a subtraction so that no sum can overflow; the first test keeps the
        // subtraction from wrapping. With 100 bytes, offset 90 and length 20 fail because 20 > 10.
        return offset <= data_.size() && length <= data_.size() - offset;
    }

    // Does no range check itself: the header size test and the Fits calls in Parse must come
    // first.
    std::uint32_t Word(std::uint64_t offset) const {
        const auto byte = [&](std::uint64_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(data_[offset + i]));
        };
        if (bigEndian_)
            return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        return byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
    }

    void SetBigEndian(bool big) { bigEndian_ = big; }

  private:
    std::string_view data_;
    bool bigEndian_ = false;
};

void Fail(std::string* problem, std::string text) {
    if (problem != nullptr)
        *problem = std::move(text);
}

bool IsUtf8(std::string_view text) {
    return platform::SanitiseUtf8(text) == text;
}

}  // namespace

std::optional<MoCatalog> MoCatalog::Parse(std::string bytes, std::string* problem) {
    MoCatalog catalog;
    catalog.data_ = std::move(bytes);
    const std::string_view data = catalog.data_;
    Reader reader(data);

    if (data.size() < kHeaderSize) {
        Fail(problem, "too short for a message catalog");
        return std::nullopt;
    }
    if (reader.Word(0) != kMagic) {
        // The magic number is tried in little-endian order first; once switched, the reader stays
        // big-endian for all later words.
        reader.SetBigEndian(true);
        if (reader.Word(0) != kMagic) {
            Fail(problem, "not a message catalog (wrong magic number)");
            return std::nullopt;
        }
    }
    const std::uint32_t revision = reader.Word(4);
    // Only the upper 16 bits decide: 0x00010001 is accepted, 0x00020000 is refused.
    if (revision >> 16 > 1) {
        Fail(problem, "unsupported catalog revision " + std::to_string(revision >> 16));
        return std::nullopt;
    }
    // Held in 64 bits so that count * 8 cannot wrap: 0x20000000 entries would come to 0 in 32 bits
    // and pass the check.
    const std::uint64_t count = reader.Word(8);
    const std::uint64_t originals = reader.Word(12);
    const std::uint64_t translations = reader.Word(16);
    if (!reader.Fits(originals, count * 8) || !reader.Fits(translations, count * 8)) {
        Fail(problem, "string tables lie outside the file");
        return std::nullopt;
    }

    // Each descriptor is a length and an offset; a text ends at the first NUL within it
    // (the singular of a plural entry, or the first of its translations).
    auto span = [&](std::uint64_t descriptor, Span& out) {
        const std::uint64_t length = reader.Word(descriptor);
        const std::uint64_t offset = reader.Word(descriptor + 4);
        if (!reader.Fits(offset, length))
            return false;
        const std::string_view text = data.substr(offset, length);
        // Without a NUL, find returns npos and min picks the full length; "a\0b" is kept with
        // length 1.
        out = Span{static_cast<std::uint32_t>(offset),
                   static_cast<std::uint32_t>(std::min(text.find('\0'), text.size()))};
        return true;
    };

    // The table check above limits count to an eighth of the file size, so a false count cannot
    // ask for a huge reservation.
    catalog.entries_.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        Entry entry{};
        if (!span(originals + i * 8, entry.key) || !span(translations + i * 8, entry.translation)) {
            Fail(problem, "text " + std::to_string(i) + " lies outside the file");
            return std::nullopt;
        }
        const std::string_view key = catalog.View(entry.key);
        const std::string_view translation = catalog.View(entry.translation);
        // Tested before entries are skipped, so bad text in the header or a context entry also
        // rejects the whole catalog.
        if (!IsUtf8(key) || !IsUtf8(translation)) {
            Fail(problem, "text " + std::to_string(i) + " is not UTF-8");
            return std::nullopt;
        }
        // The header, context entries and empty translations never answer a lookup.
        if (key.empty() || translation.empty() || key.find('\x04') != std::string_view::npos)
            continue;
        catalog.entries_.push_back(entry);
    }

    // Stable, so equal keys keep their file order and std::unique leaves the first of them.
    std::stable_sort(
        catalog.entries_.begin(), catalog.entries_.end(),
        [&](const Entry& a, const Entry& b) { return catalog.View(a.key) < catalog.View(b.key); });
    // A key given twice keeps its first translation.
    auto last = std::unique(
        catalog.entries_.begin(), catalog.entries_.end(),
        [&](const Entry& a, const Entry& b) { return catalog.View(a.key) == catalog.View(b.key); });
    catalog.entries_.erase(last, catalog.entries_.end());
    return catalog;
}

std::optional<std::string_view> MoCatalog::Find(std::string_view key) const {
    auto at = std::lower_bound(
        entries_.begin(), entries_.end(), key,
        [&](const Entry& entry, std::string_view k) { return View(entry.key) < k; });
    // lower_bound gives the first key not less than the one sought, which may be a different key.
    if (at == entries_.end() || View(at->key) != key)
        return std::nullopt;
    return View(at->translation);
}

std::vector<std::string_view> MoCatalog::Keys() const {
    std::vector<std::string_view> keys;
    keys.reserve(entries_.size());
    for (const Entry& entry : entries_)
        keys.push_back(View(entry.key));
    return keys;
}

}  // namespace quillpack::localisation
