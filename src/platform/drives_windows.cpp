// The system's drives and volumes, through the wide calls.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "platform/drives.h"
#include "platform/text_encoding.h"

namespace quillpack::platform {

namespace {

// No "There is no disk in the drive" box for a drive without a medium.
class QuietErrors {
  public:
    // Changes the mode for this thread alone and keeps the earlier one, which the destructor puts
    // back on every way out of the scope.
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
    // Called without a buffer, it returns the room needed, final NUL included.
    std::wstring roots(::GetLogicalDriveStringsW(0, nullptr), L'\0');
    const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
    // Zero is a failure; more than the buffer holds means the list grew between the two calls.
    // Either way the result is empty.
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
        // The call fails for a drive without a medium, which is then listed with an empty label.
        const bool named = ::GetVolumeInformationW(root.c_str(), name, MAX_PATH + 1, nullptr,
                                                   nullptr, nullptr, nullptr, 0);
        drives.push_back({Utf8FromWide(root), named ? Utf8FromWide(name) : std::string()});
    }
    return drives;
}

std::string VolumeRootOf(const std::string& folder) {
    const std::wstring wide = WideFromUtf8(folder);
    if (wide.empty())
        return {};
    // Room for the path with a separator and a NUL added, and never less than MAX_PATH + 1.
    std::wstring root(std::max<std::size_t>(wide.size() + 2, MAX_PATH + 1), L'\0');
    QuietErrors quiet;
    if (!::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return {};
    // Cuts the buffer at the NUL, or the unused zeros would stay part of the string.
    root.resize(std::wcslen(root.c_str()));
    return Utf8FromWide(root);
}

void KeepAsDriveFolder(const std::string& folder) {
    const std::wstring wide = WideFromUtf8(folder);
    // Network paths and relative ones have no drive letter to file the folder under, so they are
    // passed over.
    if (wide.size() < 2 || wide[1] != L':' || !std::iswalpha(wide[0]))
        return;
    // The letter is put in upper case, so d:\work and D:\work set the same entry, =D:.
    const wchar_t name[] = {L'=', static_cast<wchar_t>(std::towupper(wide[0])), L':', L'\0'};
    ::SetEnvironmentVariableW(name, wide.c_str());
}

}  // namespace quillpack::platform
