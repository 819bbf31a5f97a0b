// The drives and their current folders, through the wide calls.
#include <windows.h>

#include <cwctype>

#include "platform/drives.h"
#include "platform/wide_text.h"

namespace quillpack::platform {

namespace {

// "=D:", the environment entry in which the command prompt and the C runtime keep a drive's
// current folder; GetFullPathName reads it for a bare "D:".
std::wstring DriveVariable(wchar_t letter) {
    return std::wstring{L'=', static_cast<wchar_t>(std::towupper(letter)), L':'};
}

bool IsDriveLetterPath(std::wstring_view path) {
    return path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]);
}

// No "There is no disk in the drive" box for a drive without a medium.
class QuietErrors {
  public:
    QuietErrors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &before_); }
    ~QuietErrors() { ::SetThreadErrorMode(before_, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

  private:
    DWORD before_ = 0;
};

}  // namespace

std::vector<DriveVolume> ListDrives() {
    std::vector<DriveVolume> drives;
    std::wstring roots(::GetLogicalDriveStringsW(0, nullptr), L'\0');
    const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
    if (length == 0 || length > roots.size())
        return drives;
    roots.resize(length);
    QuietErrors quiet;
    for (std::size_t start = 0; start < roots.size();) {
        const std::size_t end = roots.find(L'\0', start);
        const std::wstring root = roots.substr(start, end - start);
        start = end == std::wstring::npos ? roots.size() : end + 1;
        if (root.empty())
            continue;
        wchar_t name[MAX_PATH + 1] = {};
        const bool named = ::GetVolumeInformationW(root.c_str(), name, MAX_PATH + 1, nullptr,
                                                   nullptr, nullptr, nullptr, 0);
        drives.push_back({Utf8FromWide(root), named ? Utf8FromWide(name) : std::string()});
    }
    return drives;
}

std::string DriveCurrentFolder(const std::string& root) {
    const std::wstring wide = WideFromUtf8(root);
    if (!IsDriveLetterPath(wide))
        return root;
    const wchar_t drive[] = {wide[0], L':', L'\0'};
    std::wstring folder(::GetFullPathNameW(drive, 0, nullptr, nullptr), L'\0');
    const DWORD got =
        ::GetFullPathNameW(drive, static_cast<DWORD>(folder.size()), folder.data(), nullptr);
    if (got == 0 || got >= folder.size())
        return root;
    folder.resize(got);
    // The system's form of a folder other than the root has no trailing separator.
    if (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    // A folder that has gone since leaves the drive at its root.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return root;
    return Utf8FromWide(folder);
}

bool EnterCurrentFolder(const std::string& folder) {
    const std::wstring wide = WideFromUtf8(folder);
    QuietErrors quiet;
    if (wide.empty() || !::SetCurrentDirectoryW(wide.c_str()))
        return false;
    if (IsDriveLetterPath(wide))
        ::SetEnvironmentVariableW(DriveVariable(wide[0]).c_str(), wide.c_str());
    return true;
}

std::string CurrentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(size, folder.data());
    folder.resize(got < size ? got : 0);
    return Utf8FromWide(folder);
}

}  // namespace quillpack::platform
