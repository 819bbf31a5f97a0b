#pragma once

#include <string>
#include <string_view>

namespace quillpack::platform {

// Between UTF-8 and the UTF-16 of the wide Windows calls. Bytes that are no UTF-8 become
// U+FFFD, and so do lone surrogates on the way back.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace quillpack::platform
