#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillpack::platform {

// Names and paths reach the core as the file-name bytes on POSIX (UTF-8 in practice) and as the
// wide names of the Win32 calls in UTF-8 on Windows, so a tree gives the same bytes on both.

// Native text to UTF-8 for display; bytes that are not valid text become U+FFFD.
std::string NativeToUtf8(std::string_view native);
// UTF-8 to native text: the same bytes, since the native text is UTF-8.
std::string Utf8ToNative(std::string_view utf8);
// A text file's 8-bit text without a mark to UTF-8: the ANSI code page on Windows, UTF-8 on
// POSIX. Names never take this route.
std::string SystemTextToUtf8(std::string_view text);

// The folder text of a path as the folder chooser gives it: absolute, the platform's
// separators, no trailing separator except at the root. Empty when the folder is missing.
std::string FolderText(const std::string& path);
// An absolute form of `path`, relative paths taken against `base`, "." and ".." removed.
std::string AbsolutePath(const std::string& path, const std::string& base);

// An environment variable's value in UTF-8; nullopt when it is not set.
std::optional<std::string> EnvironmentText(const char* name);

struct PathParts {
    std::string folder;  // empty when the path names no folder
    std::string name;
};
// A path's folder and last name, as std::filesystem splits them.
PathParts SplitPath(const std::string& path);

// A native path as std::filesystem takes it, and back: on Windows std::filesystem reads and
// gives a narrow path in the ANSI code page, which holds few names, not as UTF-8.
std::filesystem::path FileSystemPath(const std::string& native);
std::string NativePath(const std::filesystem::path& path);

#ifdef _WIN32
// The one route between the core's UTF-8 and the UTF-16 of the Win32 calls. Bytes that are
// not valid UTF-8, and unpaired surrogates, become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// A path for the wide file calls: as given while the plain form takes it, else its full form
// behind "\\?\", which lifts the MAX_PATH bound.
std::wstring SystemPath(const std::string& path);
// The wide limit on a full path: 32,767 UTF-16 units with the terminator, less what the
// "\\?\UNC\" prefix adds to "\\server". A UTF-8 path never has fewer bytes than UTF-16 units,
// so a path within this many bytes always fits.
inline constexpr std::size_t kMaxWidePathLength = 32767 - 1 - 6;
#endif

}  // namespace quillpack::platform
