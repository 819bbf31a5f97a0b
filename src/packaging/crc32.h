#pragma once

#include <cstddef>
#include <cstdint>

namespace quillpack::packaging {

// CRC-32 as zlib and PHP's crc32() compute it. Feed the result of one call into the next to
// checksum data that comes in pieces; start from 0.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n);

}  // namespace quillpack::packaging
