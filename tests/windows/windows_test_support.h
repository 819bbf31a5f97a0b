#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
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

// A file's access list in the system's text form ("D:P(A;;FA;;;S-1-5-...)"), as the system
// reads it back; "<...>" when it cannot be read.
inline std::string AccessListOf(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = Native(path);
    if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "<no access list for " + path + ">";
    wchar_t* text = nullptr;
    const bool told = ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    ::LocalFree(descriptor);
    const std::string result = told ? Utf8(text) : "<unreadable access list>";
    if (text != nullptr)
        ::LocalFree(text);
    return result;
}

// The trustees other than the current user and the system that a file's access list lets at
// the file, each with its access in hexadecimal ("S-1-1-0 0x1200a9"); "<...>" when the list
// cannot be read or holds an entry other than an allowing one.
inline std::vector<std::string> OthersWithAccess(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL list = nullptr;
    std::wstring name = Native(path);
    if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return {"<no access list for " + path + ">"};
    std::vector<std::string> others;
    if (list == nullptr)
        others.push_back("<no access list: everyone>");
    HANDLE token = nullptr;
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    const bool read = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) &&
                      ::GetTokenInformation(token, TokenUser, user.data(),
                                            static_cast<DWORD>(user.size()), &size);
    if (token != nullptr)
        ::CloseHandle(token);
    for (DWORD i = 0; read && list != nullptr && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(list, i, &entry) ||
            static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            others.push_back("<an entry other than an allowing one>");
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID trustee = &allowed->SidStart;
        if (::EqualSid(trustee, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) ||
            ::IsWellKnownSid(trustee, WinLocalSystemSid))
            continue;
        wchar_t* text = nullptr;
        ::ConvertSidToStringSidW(trustee, &text);
        char mask[16];
        std::snprintf(mask, sizeof mask, " 0x%lx", static_cast<unsigned long>(allowed->Mask));
        others.push_back((text != nullptr ? Utf8(text) : "<unnamed>") + mask);
        if (text != nullptr)
            ::LocalFree(text);
    }
    if (!read)
        others.push_back("<no user>");
    ::LocalFree(descriptor);
    return others;
}

// The current user's identity in the system's text form ("S-1-5-21-...").
inline std::string CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return "<no token>";
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    const bool read = ::GetTokenInformation(token, TokenUser, user.data(),
                                            static_cast<DWORD>(user.size()), &size);
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    if (!read ||
        !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
        return "<no user>";
    const std::string result = Utf8(text);
    ::LocalFree(text);
    return result;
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
