#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quillpack::wintest {

// Paths here are UTF-8 and reach the wide calls through conversions of their own, apart from
// the code under test; a full path beyond what the plain form takes goes behind "\\?\".

inline std::wstring Wide(const std::string& utf8) {
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string Utf8(const std::wstring& wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

inline std::wstring Native(const std::string& path) {
    const std::wstring wide = Wide(path);
    return wide.size() < 240 ? wide : L"\\\\?\\" + wide;
}

inline DWORD AttributesOf(const std::string& path) {
    return ::GetFileAttributesW(Native(path).c_str());
}

inline bool MakeFolder(const std::string& path) {
    return ::CreateDirectoryW(Native(path).c_str(), nullptr);
}

inline bool PutFile(const std::string& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(Native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const bool ok =
        bytes.empty() ||
        (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
         put == bytes.size());
    return ::CloseHandle(file) && ok;
}

inline std::string FileBytes(const std::string& path) {
    HANDLE file = ::CreateFileW(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open " + path + ">";
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    ::CloseHandle(file);
    return bytes;
}

// Entry names of a folder, "." and ".." left out.
inline std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(Native(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = Utf8(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// Removes a tree whatever attributes its entries carry.
inline void RemoveTree(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    ::SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        for (const std::string& name : NamesIn(path))
            RemoveTree(path + "\\" + name);
        ::RemoveDirectoryW(Native(path).c_str());
    } else {
        ::DeleteFileW(Native(path).c_str());
    }
}

// One entry of a tree a test builds: a file holding its own name, or a folder.
struct TreeEntry {
    std::string name;  // below the tree's folder, "\\" between names
    DWORD attributes;  // set once everything exists, 0 for none
    bool folder;
};

// Builds the entries in order, then marks them: a read-only folder is filled before it is marked.
inline bool MakeTree(const std::string& folder, const std::vector<TreeEntry>& entries) {
    for (const TreeEntry& entry : entries) {
        const std::string path = folder + "\\" + entry.name;
        if (!(entry.folder ? MakeFolder(path) : PutFile(path, entry.name)))
            return false;
    }
    for (const TreeEntry& entry : entries) {
        const std::string path = folder + "\\" + entry.name;
        if (entry.attributes && !::SetFileAttributesW(Native(path).c_str(), entry.attributes))
            return false;
    }
    return true;
}

// A fresh folder below the user's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        wchar_t base[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
        std::string prefix = Utf8(std::wstring(base, length));
        if (!prefix.empty() && prefix.back() == '\\')
            prefix.pop_back();
        for (unsigned attempt = ::GetTickCount() ^ ::GetCurrentProcessId();; ++attempt) {
            path_ = prefix + "\\quillpack-win-" + std::to_string(attempt);
            if (MakeFolder(path_))
                break;
        }
    }
    ~TempFolder() { RemoveTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

}  // namespace quillpack::wintest
