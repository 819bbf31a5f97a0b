#pragma once

#include <string>
#include <string_view>

namespace quillpack::platform {

// 8-bit text in the platform's narrow encoding (file-name bytes on POSIX, the ANSI code page
// on Windows) to UTF-8 for display; bytes that are not valid text become U+FFFD.
std::string NativeToUtf8(std::string_view native);
// UTF-8 to the narrow encoding; characters the code page lacks become "?".
std::string Utf8ToNative(std::string_view utf8);

// The folder text of a path as the folder chooser gives it: absolute, the platform's
// separators, no trailing separator except at the root. Empty when the folder is missing.
std::string FolderText(const std::string& path);
// An absolute form of `path`, relative paths taken against `base`, "." and ".." removed.
std::string AbsolutePath(const std::string& path, const std::string& base);

}  // namespace quillpack::platform
