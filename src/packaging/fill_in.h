#pragma once

#include <string>
#include <string_view>

namespace quillpack::packaging {

// A message template with its first "%s" filled in. Messages are looked up as templates and
// filled in afterwards, so a translation that drops "%s" shows no value.
inline std::string FillIn(std::string text, std::string_view value) {
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The same with the first two "%s" filled in, each value taken as it stands.
inline std::string FillIn(std::string text, std::string_view first, std::string_view second) {
    const std::size_t at = text.find("%s");
    if (at == std::string::npos)
        return text;
    if (const std::size_t next = text.find("%s", at + 2); next != std::string::npos)
        text.replace(next, 2, second);
    text.replace(at, 2, first);
    return text;
}

}  // namespace quillpack::packaging
