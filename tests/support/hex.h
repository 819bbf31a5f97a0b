#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillpack::test {

// Lower-case hex of bytes, as digests and test vectors are written.
inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

template <std::size_t N>
std::string Hex(const std::array<unsigned char, N>& bytes) {
    return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

}  // namespace quillpack::test
