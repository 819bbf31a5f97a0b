/*
 * Builds the quoted text byte by byte, starting with the opening quote and adding the closing one
 * on return.
 */
#include "platform/c_quoted.h"

#include <cstdio>

namespace quillpack::platform {

std::string CQuoted(std::string_view text, ControlEscape style) {
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up neither compare as negative nor reach snprintf
    // sign-extended.
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (IsControlByte(c)) {
                    // Four characters and the NUL: 0x1B gives \033 or \x1B.
                    char escape[5];
                    std::snprintf(escape, sizeof escape,
                                  style == ControlEscape::Octal ? "\\%03o" : "\\x%02X", c);
                    out += escape;
                } else {
                    // Bytes of UTF-8 sequences pass through unchanged.
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace quillpack::platform
