#pragma once

#include <cstdint>

namespace quillpack::packaging {

// PHP's default memory_limit.
inline constexpr std::uint64_t kPhpDefaultMemoryLimit = 128ull * 1024 * 1024;

// How much memory PHP needs to load and run an installer script of this size and number of
// file entries.
std::uint64_t EstimatedPhpPeakBytes(std::uint64_t scriptSize, std::uint64_t entries);
bool ExceedsDefaultPhpMemory(std::uint64_t scriptSize, std::uint64_t entries);

}  // namespace quillpack::packaging
