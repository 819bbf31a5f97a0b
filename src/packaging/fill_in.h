#pragma once

#include <string>
#include <string_view>

namespace quillpack::packaging {

// A message template with its first placeholder ("%s", or "%d" for a number) filled in.
// Messages are looked up as templates and filled in afterwards, so a translation that drops
// the placeholder shows no value.
inline std::string FillIn(std::string text, std::string_view value,
                          std::string_view placeholder = "%s") {
    if (auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace quillpack::packaging
