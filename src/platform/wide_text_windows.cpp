/*
 * Converts between UTF-8 and UTF-16 with a pair of system calls each way, the first to measure and
 * the second to fill.
 */
#include <windows.h>

#include <climits>
#include <stdexcept>

#include "platform/wide_text.h"

namespace quillpack::platform {

namespace {

int Length(std::size_t size) {
    // The calls take an int count; a larger size would turn negative in the cast, and -1 means
    // null-terminated text.
    if (size > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("text too long");
    return static_cast<int>(size);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    // The call fails on a zero length, so empty text returns early.
    if (utf8.empty())
        return {};
    const int size = Length(utf8.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), wide);
    return result;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size = Length(wide.size());
    const int narrow =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, result.data(), narrow, nullptr, nullptr);
    return result;
}

}  // namespace quillpack::platform
