/*
 * Handles environment text and paths on POSIX, where native text passes through as plain bytes and
 * SystemTextToUtf8 alone repairs it. FolderText asks the file system, while SplitPath and
 * AbsolutePath work on the text alone.
 */
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/text_encoding.h"
#include "platform/utf8.h"

namespace quillpack::platform {

std::optional<std::string> EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::string SystemTextToUtf8(std::string_view text) {
    return SanitiseUtf8(text);
}

std::string FolderText(const std::string& path) {
    // The physical path, as a process's current folder reports it.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string text = resolved;
    // realpath allocated this with malloc, so it is freed once copied.
    std::free(resolved);
    std::error_code error;
    // realpath resolves plain files too; with the error argument a failed check gives false
    // instead of throwing.
    if (!std::filesystem::is_directory(text, error))
        return {};
    return text;
}

std::filesystem::path FileSystemPath(const std::string& native) {
    return std::filesystem::path(native);
}

std::string NativePath(const std::filesystem::path& path) {
    return path.string();
}

PathParts SplitPath(const std::string& path) {
    const std::filesystem::path p(path);
    return {p.parent_path().string(), p.filename().string()};
}

std::string AbsolutePath(const std::string& path, const std::string& base) {
    std::filesystem::path p(path);
    if (p.is_relative())
        p = std::filesystem::path(base) / p;
    // "../x" against "/a/b" becomes "/a/x"; links are not followed.
    std::string text = p.lexically_normal().string();
    // "/a/b/." normalises to "/a/b/", which loses its slash here; the size check keeps the root
    // "/".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace quillpack::platform
