#pragma once

#include <string>
#include <string_view>

namespace quillpack::platform {

// Copies valid UTF-8 unchanged and puts U+FFFD for each byte that starts no valid sequence.
std::string SanitiseUtf8(std::string_view text);

}  // namespace quillpack::platform
