#include <windows.h>

#include <climits>
#include <filesystem>
#include <stdexcept>

#include "platform/text_encoding.h"

namespace quillpack::platform {

namespace {

int Length(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("text too long");
    return static_cast<int>(size);
}

std::wstring Widen(UINT codePage, std::string_view text) {
    if (text.empty())
        return {};
    const int size = Length(text.size());
    // Without MB_ERR_INVALID_CHARS a byte that starts no character becomes U+FFFD.
    const int wide = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), size, result.data(), wide);
    return result;
}

// The plain form of a path takes fewer than MAX_PATH units; folders take 12 fewer, to leave
// room for an 8.3 name below them.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

// "\\?\" and "\\.\" paths reach the system as they stand, free of the plain form's bound.
bool IsDevicePath(std::wstring_view path) {
    const std::wstring_view start = path.substr(0, 4);
    return start == L"\\\\?\\" || start == L"\\\\.\\";
}

// The system's full form of a path, ".", ".." and "/" resolved. Empty when the call fails.
std::wstring FullPath(const std::wstring& path) {
    if (path.empty())
        return {};
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    while (size != 0) {
        std::wstring full(size, L'\0');
        const DWORD got = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        if (got == 0)
            return {};
        if (got < size) {
            full.resize(got);
            return full;
        }
        size = got;  // the folder changed meanwhile; try with the size now needed
    }
    return {};
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of the root part of an absolute path: "C:\" or "\\server\share\".
std::size_t RootLength(const std::string& path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) {
        return 3;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // "\\server\share\": two names after the leading pair.
        std::size_t at = 2;
        for (int names = 0; names < 2 && at < path.size(); ++names) {
            while (at < path.size() && !IsSeparator(path[at]))
                ++at;
            if (at < path.size())
                ++at;
        }
        return at;
    }
    return 0;
}

// No trailing separator, except the one of a drive root.
std::string WithoutTrailingSeparator(std::string path) {
    const bool driveRoot = RootLength(path) == 3;
    const std::size_t keep = driveRoot ? 3 : 1;
    while (path.size() > keep && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> EnvironmentText(const char* name) {
    // The 8-bit environment holds each value in the ANSI code page.
    const std::wstring wideName = WideFromUtf8(name);
    ::SetLastError(ERROR_SUCCESS);
    DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    while (size != 0) {
        std::wstring value(size, L'\0');
        const DWORD got = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
        if (got < size) {
            value.resize(got);
            return Utf8FromWide(value);
        }
        size = got;  // changed meanwhile
    }
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    return std::string();
}

std::string SystemTextToUtf8(std::string_view text) {
    return Utf8FromWide(Widen(CP_ACP, text));
}

std::wstring WideFromUtf8(std::string_view utf8) {
    return Widen(CP_UTF8, utf8);
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size = Length(wide.size());
    const int narrow =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, result.data(), narrow, nullptr, nullptr);
    return result;
}

std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    if (IsDevicePath(wide) || (RootLength(path) != 0 && wide.size() < kPlainPathLimit))
        return wide;
    // The bound holds for the full path, a relative one joined to the current folder; the
    // prefixed form is taken as it stands, so it must be full and use "\" only.
    std::wstring full = FullPath(wide);
    if (full.empty() || full.size() < kPlainPathLimit)
        return wide;
    if (IsDevicePath(full))
        return full;
    if (full.substr(0, 2) == L"\\\\")
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string FolderText(const std::string& path) {
    const std::string full = Utf8FromWide(FullPath(WideFromUtf8(path)));
    if (full.empty())
        return {};
    const DWORD attributes = ::GetFileAttributesW(SystemPath(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {};
    }
    return WithoutTrailingSeparator(full);
}

std::filesystem::path FileSystemPath(const std::string& native) {
    return std::filesystem::path(WideFromUtf8(native));
}

std::string NativePath(const std::filesystem::path& path) {
    return Utf8FromWide(path.native());
}

PathParts SplitPath(const std::string& path) {
    const std::filesystem::path p = FileSystemPath(path);
    return {Utf8FromWide(p.parent_path().native()), Utf8FromWide(p.filename().native())};
}

std::string AbsolutePath(const std::string& path, const std::string& base) {
    std::string combined;
    if (RootLength(path) != 0) {
        combined = path;  // fully qualified
    } else if (!path.empty() && IsSeparator(path[0])) {
        // Rooted on the base's drive or share.
        combined = base.substr(0, RootLength(base));
        while (!combined.empty() && IsSeparator(combined.back()))
            combined.pop_back();
        combined += path;
    } else if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        // "X:name" is relative to the base only when the base lies on drive X.
        const bool sameDrive =
            base.size() >= 2 && base[1] == ':' && (base[0] | 0x20) == (path[0] | 0x20);
        combined = sameDrive ? base + '\\' + path.substr(2) : path;
    } else {
        combined = base + '\\' + path;
    }
    std::string full = Utf8FromWide(FullPath(WideFromUtf8(combined)));
    if (full.empty())
        full = combined;
    return WithoutTrailingSeparator(full);
}

}  // namespace quillpack::platform
