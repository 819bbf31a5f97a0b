#include "packaging/memory_estimate.h"

#include <algorithm>

#include "packaging/fill_in.h"
#include "packaging/run_texts.h"

namespace quillpack::packaging {

namespace {
constexpr std::uint64_t kMiB = 1024 * 1024;
// The smallest memory_limit under which the installer loads, found by bisection with Debian's
// PHP 8.2 behind `php -S` (bench/calibrate_memory.sh): with OPcache, as web servers run PHP,
// the compiled literals live in its shared memory, and the ordinary layout needs about 2.0
// bytes per script byte for one large file and 2.3 for thousands of small ones, each entry
// adding about 2.5 KiB. Without OPcache it needs about 1.5 times that.
constexpr double kPeakPerScriptByte = 2.05;
constexpr std::uint64_t kPeakPerEntry = 2560;
constexpr std::uint64_t kBaseBytes = 2 * kMiB;
// Without OPcache, PHP holds the source and the compiled literals at once: 3.05 bytes a script
// byte for one file of 40 MiB (167M), 3.3 for thousands of small files, about 6 KiB an entry.
constexpr double kPeakPerScriptByteWithoutOpcache = 3.0;
constexpr std::uint64_t kPeakPerEntryWithoutOpcache = 6 * 1024;
// The stepped layout: the script whole, read before it runs, and a few MiB (273 MiB of script
// loads at 276M).
constexpr std::uint64_t kLargeBaseBytes = 3 * kMiB;
// The two-file layout's program loads under 2M whatever the size of its data; a step that
// checks a file of a MiB or more holds a MiB of it and its copy (4M).
constexpr std::uint64_t kDataFileBaseBytes = 3993 * 1024;
// A compressed ordinary installer, once loaded, inflates one file at a time: gzinflate holds
// the file's bytes twice while it grows its buffer, and the run holds them twice more while it
// checks and writes the file; 4.1 bytes a byte of the largest file beside a few MiB (20, 40 and
// 80 MiB of text: 85M, 166M and 330M). Without OPcache the script's literals stay in the
// request's memory too.
constexpr double kInflatingPerByte = 4.1;
constexpr std::uint64_t kInflatingBaseBytes = 3 * kMiB + kMiB / 2;
constexpr std::uint64_t kSteppedInflatingBytes = 3 * kMiB + kMiB / 2;

std::uint64_t InflatingBytes(std::uint64_t largestDeflated, std::uint64_t held = 0) {
    if (largestDeflated == 0)
        return 0;
    return kInflatingBaseBytes + held +
           static_cast<std::uint64_t>(static_cast<double>(largestDeflated) * kInflatingPerByte);
}
}  // namespace

std::uint64_t EstimatedPhpPeakBytes(std::uint64_t scriptSize, std::uint64_t entries,
                                    std::uint64_t largestDeflated) {
    const std::uint64_t load =
        kBaseBytes + entries * kPeakPerEntry +
        static_cast<std::uint64_t>(static_cast<double>(scriptSize) * kPeakPerScriptByte);
    return std::max(load, InflatingBytes(largestDeflated));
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

std::uint64_t EstimatedPhpPeakBytesWithoutOpcache(std::uint64_t scriptSize, std::uint64_t entries,
                                                  std::uint64_t largestDeflated) {
    const std::uint64_t load = kBaseBytes + entries * kPeakPerEntryWithoutOpcache +
                               static_cast<std::uint64_t>(static_cast<double>(scriptSize) *
                                                          kPeakPerScriptByteWithoutOpcache);
    return std::max(load, InflatingBytes(largestDeflated, scriptSize));
}

std::uint64_t EstimatedPhpNeed(std::uint64_t scriptSize, std::uint64_t entries,
                               ScriptLayoutKind layout, std::uint64_t largestDeflated) {
    if (layout == ScriptLayoutKind::Ordinary)
        return EstimatedPhpPeakBytes(scriptSize, entries, largestDeflated);
    // A step that inflates pieces takes a few MiB more: the inflater's buffers beside a piece
    // and its text (WordPress: 23M; 200 MiB of text: 140M; the program alone: 6M).
    const std::uint64_t inflating = largestDeflated > 0 ? kSteppedInflatingBytes : 0;
    if (layout == ScriptLayoutKind::DataFile)
        return kDataFileBaseBytes + inflating + scriptSize;
    return EstimatedLargePhpPeakBytes(scriptSize) + inflating;
}

std::string MemoryLimitWarning(std::uint64_t scriptSize, std::uint64_t entries,
                               ScriptLayoutKind layout,
                               const std::function<std::string(std::string_view)>& translate,
                               std::uint64_t largestDeflated) {
    const std::uint64_t needed = EstimatedPhpNeed(scriptSize, entries, layout, largestDeflated);
    if (needed <= kPhpDefaultMemoryLimit)
        return {};
    if (layout != ScriptLayoutKind::Ordinary) {
        return FillInBoth(translate(texts::kLargeMemoryLimitWarning),
                          std::to_string(scriptSize / kMiB), std::to_string(needed / kMiB));
    }
    return FillInBoth(translate(texts::kMemoryLimitWarning), std::to_string(scriptSize / kMiB),
                      std::to_string(needed / kMiB)) +
           " " +
           FillIn(translate(texts::kMemoryLimitWithoutOpcache),
                  std::to_string(
                      EstimatedPhpPeakBytesWithoutOpcache(scriptSize, entries, largestDeflated) /
                      kMiB));
}

std::string MemoryLimitAdvice(std::uint64_t scriptSize, std::uint64_t entries,
                              ScriptLayoutKind layout,
                              const std::function<std::string(std::string_view)>& translate,
                              std::uint64_t largestDeflated) {
    if (EstimatedPhpNeed(scriptSize, entries, layout, largestDeflated) <= kPhpDefaultMemoryLimit)
        return {};
    // The stepped script is about the size of the ordinary one.
    const std::uint64_t stepped = EstimatedLargePhpPeakBytes(scriptSize);
    if (layout == ScriptLayoutKind::Ordinary && stepped <= kPhpDefaultMemoryLimit)
        return FillIn(translate(texts::kMemoryLimitTryLarge), std::to_string(stepped / kMiB));
    return translate(texts::kMemoryLimitTryDataFile);
}

}  // namespace quillpack::packaging
