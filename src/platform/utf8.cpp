/*
 * Turns arbitrary bytes into well-formed UTF-8 in one forward pass, where a helper measures the
 * sequence at the current position and the loop copies it whole or replaces a single byte; the
 * opposite direction copies bytes untouched.
 */
#include "platform/utf8.h"

#include "platform/text_encoding.h"

namespace quillpack::platform {

namespace {

// Length of the valid sequence at `at`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    // Only the second byte's range depends on the lead: E0 and F0 narrow it to shut out overlong
    // forms, F4 to stay within U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(at + i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

}  // namespace

std::string SanitiseUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Step one byte only, so a valid character after a broken lead survives: E2 41 gives
            // U+FFFD, then "A".
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string NativeToUtf8(std::string_view native) {
    return SanitiseUtf8(native);
}

std::string Utf8ToNative(std::string_view utf8) {
    return std::string(utf8);
}

}  // namespace quillpack::platform
