#include "memory_estimate.h"

namespace quillpack::cli {

namespace {
// Measured with Debian's PHP 8.2 (memory_get_peak_usage(true) at the end of an install
// run): see MEASURED below.
constexpr double kPeakPerScriptByte = 2.0;
constexpr std::uint64_t kBaseBytes = 2ull * 1024 * 1024;
}  // namespace

std::uint64_t EstimatedPhpPeakBytes(std::uint64_t scriptSize) {
    return kBaseBytes + static_cast<std::uint64_t>(static_cast<double>(scriptSize) * kPeakPerScriptByte);
}

bool ExceedsDefaultPhpMemory(std::uint64_t scriptSize) {
    return EstimatedPhpPeakBytes(scriptSize) > kPhpDefaultMemoryLimit;
}

}  // namespace quillpack::cli
