#pragma once

#include <cstdio>
#include <string>

namespace quillpack::packaging {

// A time left as the progress of a run shows it: "1:05", or "1:02:03" from an hour on.
inline std::string DurationText(double seconds) {
    const auto whole = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace quillpack::packaging
