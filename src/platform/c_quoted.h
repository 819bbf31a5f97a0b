#pragma once

#include <string>
#include <string_view>

namespace quillpack::platform {

// How a control character without a short escape is written.
enum class ControlEscape {
    Octal,  // \ooo, as gettext's PO files have it
    Hex     // \xHH
};

inline bool IsControlByte(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The text between double quotes, C style: \\ \" \n \r \t and the control escape.
std::string CQuoted(std::string_view text, ControlEscape style);

}  // namespace quillpack::platform
