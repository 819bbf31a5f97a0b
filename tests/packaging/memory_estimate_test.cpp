/*
 * Checks the estimate of the memory PHP needs to load an installer, and the warning and advice
 * built on it. The first test compares estimates with measured limits for each layout, then
 * repeats the ordinary layout's projects without OPcache. The second fixes the wording, and the
 * sizes on either side of the points where the advice changes. Changing the estimate's formula can
 * therefore break both tests.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "packaging/memory_estimate.h"

namespace quillpack::packaging {
namespace {

// The limits bench/calibrate_memory.sh found by bisection (PHP 8.2, `php -S`, OPcache on):
// the estimate is to stay within 10 % of each. (The two-file layout's program with small files
// only loads under 2M: the estimate of 4 MiB is the larger files' need.)
TEST(MemoryEstimate, WithinATenthOfTheLimitsFoundByBisection) {
    struct Case {
        const char* project;
        ScriptLayoutKind layout;
        std::uint64_t scriptBytes;
        std::uint64_t entries;
        std::uint64_t foundMiB;
    };
    const Case cases[] = {
        {"one file of 40 MiB", ScriptLayoutKind::Ordinary, 57418572, 2, 112},
        {"4,000 files of 1 to 16 KiB", ScriptLayoutKind::Ordinary, 48018930, 4001, 104},
        {"a CMS of 3,000 files", ScriptLayoutKind::Ordinary, 47993638, 3001, 100},
        {"one file of 200 MiB", ScriptLayoutKind::Large, 287016763, 2, 276},
        {"20,000 files", ScriptLayoutKind::Large, 239481226, 20001, 231},
        {"a CMS of 3,000 files", ScriptLayoutKind::Large, 48063910, 3001, 48},
        {"one file of 200 MiB", ScriptLayoutKind::DataFile, 37959, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        // The estimate comes in bytes and is converted to MiB as a double, so no fraction is lost
        // before the comparison. For a found limit of 112 it has to lie between 100.8 and 123.2;
        // for 4, between 3.6 and 4.4.
        const double estimate =
            static_cast<double>(EstimatedPhpNeed(c.scriptBytes, c.entries, c.layout)) / (1 << 20);
        EXPECT_GE(estimate, 0.9 * static_cast<double>(c.foundMiB));
        EXPECT_LE(estimate, 1.1 * static_cast<double>(c.foundMiB));
    }
    // Without OPcache (OPCACHE=0 bench/calibrate_memory.sh).
    const Case without[] = {
        {"one file of 40 MiB", ScriptLayoutKind::Ordinary, 57418572, 2, 167},
        {"4,000 files of 1 to 16 KiB", ScriptLayoutKind::Ordinary, 48018930, 4001, 158},
        {"a CMS of 3,000 files", ScriptLayoutKind::Ordinary, 47993638, 3001, 150},
    };
    // The same three scripts need about half as much again here: 167 MiB against 112 for the file
    // of 40 MiB.
    for (const Case& c : without) {
        SCOPED_TRACE(c.project);
        const double estimate =
            static_cast<double>(EstimatedPhpPeakBytesWithoutOpcache(c.scriptBytes, c.entries)) /
            (1 << 20);
        EXPECT_GE(estimate, 0.9 * static_cast<double>(c.foundMiB));
        EXPECT_LE(estimate, 1.1 * static_cast<double>(c.foundMiB));
    }
}

// The warning's advice names the next layout.
TEST(MemoryEstimate, TheAdviceNamesTheNextLayout) {
    // Stands in for a translator and returns each text unchanged, so the expected strings are the
    // English ones.
    const auto english = [](std::string_view text) { return std::string(text); };
    EXPECT_EQ(MemoryLimitWarning(50ull << 20, 100, ScriptLayoutKind::Ordinary, english), "");
    EXPECT_EQ(MemoryLimitAdvice(50ull << 20, 100, ScriptLayoutKind::Ordinary, english), "");
    EXPECT_EQ(MemoryLimitAdvice(80ull << 20, 100, ScriptLayoutKind::Ordinary, english),
              "Or pack with --large, whose installer needs about 83 MiB.");
    const std::string dataFile =
        "Or pack with --data-file, whose installer program loads in a few MiB whatever the size "
        "of the project.";
    // At 200 MiB the advice passes over --large and goes straight to --data-file, the same text a
    // script already in the large layout gets.
    EXPECT_EQ(MemoryLimitAdvice(200ull << 20, 100, ScriptLayoutKind::Ordinary, english), dataFile);
    EXPECT_EQ(MemoryLimitAdvice(200ull << 20, 100, ScriptLayoutKind::Large, english), dataFile);
    // Even 100000 entries bring no warning in this layout, where the script itself is just 40000
    // bytes.
    EXPECT_EQ(MemoryLimitWarning(40000, 100000, ScriptLayoutKind::DataFile, english), "");
}

}  // namespace
}  // namespace quillpack::packaging
