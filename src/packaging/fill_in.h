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

}  // namespace quillpack::packaging
