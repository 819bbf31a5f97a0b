#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillpack::packaging {

// PHP's default memory_limit.
inline constexpr std::uint64_t kPhpDefaultMemoryLimit = 128ull * 1024 * 1024;

// How much memory PHP needs to load and run an installer script of this size and number of
// file entries; for a compressed installer `largestDeflated` is the size of the largest file
// it inflates, which it holds inflated and in pieces at once.
std::uint64_t EstimatedPhpPeakBytes(std::uint64_t scriptSize, std::uint64_t entries,
                                    std::uint64_t largestDeflated = 0);
bool ExceedsDefaultPhpMemory(std::uint64_t scriptSize, std::uint64_t entries);
// The same on a server that runs PHP without OPcache.
std::uint64_t EstimatedPhpPeakBytesWithoutOpcache(std::uint64_t scriptSize, std::uint64_t entries,
                                                  std::uint64_t largestDeflated = 0);

// The same for the large layout. PHP from 7.4 on reads the whole script into memory before
// it compiles it, data after __halt_compiler() included; the steps themselves need little.
std::uint64_t EstimatedLargePhpPeakBytes(std::uint64_t scriptSize);
bool ExceedsDefaultPhpMemoryLarge(std::uint64_t scriptSize);

enum class ScriptLayoutKind { Ordinary, Large, DataFile };

// What memory_limit the layout's installer needs to load and run; for the two-file layout
// scriptSize is the program's. The stepped layouts inflate a piece of 256 KiB at a time,
// whatever `largestDeflated`.
std::uint64_t EstimatedPhpNeed(std::uint64_t scriptSize, std::uint64_t entries,
                               ScriptLayoutKind layout, std::uint64_t largestDeflated = 0);

// The warning line for a script that PHP cannot load under its default memory_limit,
// translated and filled in with the sizes in MiB; empty when PHP can.
std::string MemoryLimitWarning(std::uint64_t scriptSize, std::uint64_t entries,
                               ScriptLayoutKind layout,
                               const std::function<std::string(std::string_view)>& translate,
                               std::uint64_t largestDeflated = 0);

// The command line's advice after that warning, the next layout; empty without a warning.
std::string MemoryLimitAdvice(std::uint64_t scriptSize, std::uint64_t entries,
                              ScriptLayoutKind layout,
                              const std::function<std::string(std::string_view)>& translate,
                              std::uint64_t largestDeflated = 0);

}  // namespace quillpack::packaging
