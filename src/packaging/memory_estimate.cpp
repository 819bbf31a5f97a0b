#include "packaging/memory_estimate.h"

#include "packaging/fill_in.h"
#include "packaging/run_texts.h"

namespace quillpack::packaging {

namespace {
constexpr std::uint64_t kMiB = 1024 * 1024;
// Measured with Debian's PHP 8.2 (memory_get_peak_usage(true) after including an installer
// and decoding every entry): PHP holds the source and the compiled literals at once, about
// 3.08 bytes per script byte for one 27 MB entry, and 4.18 for 3,000 entries of 5.4 KB,
// where each entry adds about 6 KiB of its own. This model overestimates both by 2 to 4 %.
constexpr double kPeakPerScriptByte = 3.1;
constexpr std::uint64_t kPeakPerEntry = 6 * 1024;
constexpr std::uint64_t kBaseBytes = 2ull * 1024 * 1024;
// Measured with PHP 8.2: a 410,550,134-byte script peaks at 412,647,424 bytes.
constexpr std::uint64_t kLargeBaseBytes = 3ull * 1024 * 1024;
}  // namespace

std::uint64_t EstimatedPhpPeakBytes(std::uint64_t scriptSize, std::uint64_t entries) {
    return kBaseBytes + entries * kPeakPerEntry +
           static_cast<std::uint64_t>(static_cast<double>(scriptSize) * kPeakPerScriptByte);
}

bool ExceedsDefaultPhpMemory(std::uint64_t scriptSize, std::uint64_t entries) {
    return EstimatedPhpPeakBytes(scriptSize, entries) > kPhpDefaultMemoryLimit;
}

std::uint64_t EstimatedLargePhpPeakBytes(std::uint64_t scriptSize) {
    return kLargeBaseBytes + scriptSize;
}

bool ExceedsDefaultPhpMemoryLarge(std::uint64_t scriptSize) {
    return EstimatedLargePhpPeakBytes(scriptSize) > kPhpDefaultMemoryLimit;
}

std::uint64_t EstimatedPhpNeed(std::uint64_t scriptSize, std::uint64_t entries,
                               ScriptLayoutKind layout) {
    if (layout == ScriptLayoutKind::Ordinary)
        return EstimatedPhpPeakBytes(scriptSize, entries);
    return EstimatedLargePhpPeakBytes(scriptSize);
}

std::string MemoryLimitWarning(std::uint64_t scriptSize, std::uint64_t entries,
                               ScriptLayoutKind layout,
                               const std::function<std::string(std::string_view)>& translate) {
    const std::uint64_t needed = EstimatedPhpNeed(scriptSize, entries, layout);
    if (needed <= kPhpDefaultMemoryLimit)
        return {};
    const bool large = layout != ScriptLayoutKind::Ordinary;
    return FillIn(translate(large ? texts::kLargeMemoryLimitWarning : texts::kMemoryLimitWarning),
                  std::to_string(scriptSize / kMiB), std::to_string(needed / kMiB));
}

std::string MemoryLimitAdvice(std::uint64_t scriptSize, std::uint64_t entries,
                              ScriptLayoutKind layout,
                              const std::function<std::string(std::string_view)>& translate) {
    if (EstimatedPhpNeed(scriptSize, entries, layout) <= kPhpDefaultMemoryLimit)
        return {};
    // The stepped script is about the size of the ordinary one.
    const std::uint64_t stepped = EstimatedLargePhpPeakBytes(scriptSize);
    if (layout == ScriptLayoutKind::Ordinary && stepped <= kPhpDefaultMemoryLimit)
        return FillIn(translate(texts::kMemoryLimitTryLarge), std::to_string(stepped / kMiB));
    return translate(texts::kMemoryLimitTryDataFile);
}

}  // namespace quillpack::packaging
