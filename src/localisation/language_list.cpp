/*
 * Turns the bytes of a language list into UTF-8 entries. ReadLanguageList loads a file and hands
 * its bytes to ParseLanguageList, which has DecodeText bring the whole text to UTF-8 before it
 * splits it into lines, so the search for line ends deals with a single encoding. LanguageListPath
 * builds a path but reads nothing.
 */
#include "localisation/language_list.h"

#include <cstdint>

#include "localisation/data_folder.h"
#include "localisation/system_locale.h"
#include "packaging/file_error.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"
#include "platform/utf8.h"

namespace quillpack::localisation {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The value decides the number of bytes: U+20AC takes the three-byte branch and becomes E2 82 AC.
// Surrogates must not get here; Utf16ToUtf8 replaces or combines them first.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8, up to the first NUL. A lone surrogate or an odd last byte is U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    auto unit = [&](std::size_t at) -> char16_t {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string out;
    std::size_t at = 0;
    // Needs both bytes of a unit, so an odd last byte is left over for the check after the loop.
    for (; at + 1 < bytes.size(); at += 2) {
        const char16_t u = unit(at);
        if (u == 0)
            return out;
        if (u >= 0xD800 && u <= 0xDBFF && at + 3 < bytes.size()) {
            const char16_t low = unit(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // U+1F600. The extra step of 2 below then skips the low half.
                AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : char32_t(u));
    }
    if (at < bytes.size())
        AppendUtf8(out, kReplacement);
    return out;
}

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The whole text as UTF-8, without its mark and without what follows a NUL.
std::string DecodeText(std::string_view bytes) {
    // UTF-16 is passed on uncut, because a zero byte is half of every ASCII character there;
    // Utf16ToUtf8 stops at a zero unit instead.
    if (bytes.starts_with("\xFF\xFE"))
        return Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return Utf16ToUtf8(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return platform::SanitiseUtf8(UpToNul(bytes.substr(3)));
    return platform::SystemTextToUtf8(UpToNul(bytes));
}

}  // namespace

std::vector<std::string> ParseLanguageList(std::string_view bytes) {
    const std::string text = DecodeText(bytes);
    constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";  // U+2028
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        // Stays in force for a last line without a break, which ends the outer loop.
        std::size_t next = text.size();
        for (; end < text.size(); ++end) {
            if (text[end] == '\n') {
                next = end + 1;
                break;
            }
            if (text[end] == '\r') {
                // CR LF is taken as one break: in "a\r\nb" end is 1 and next is 3. Stepping by one
                // would add an empty entry between the two.
                next = end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
                break;
            }
            // Near the end of the text compare uses the shorter remainder, which cannot match, so
            // nothing past the end is read.
            if (text.compare(end, kLineSeparator.size(), kLineSeparator) == 0) {
                next = end + kLineSeparator.size();
                break;
            }
        }
        entries.push_back(text.substr(start, end - start));
        start = next;
    }
    return entries;
}

std::string LanguageListPath() {
    platform::NativeFileSystem fs;
    std::string folder = ProgramDataFolder();
    if (folder.empty())
        folder = ".";
    // back() needs a non-empty string, which the "." above ensures.
    if (folder.back() != fs.Separator())
        folder += fs.Separator();
    return folder + "lang.lst";
}

std::vector<std::string> ReadLanguageList(const std::string& path) {
    try {
        platform::NativeFileSystem fs;
        const packaging::TextBlock bytes = fs.ReadAll(path);
        return ParseLanguageList(bytes.view());
    } catch (const packaging::FileError&) {
        // A file that opens but cannot be read is reported like a missing one.
        throw packaging::FileError(packaging::FileError::Kind::CannotOpen, path);
    }
}

}  // namespace quillpack::localisation
