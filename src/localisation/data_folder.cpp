/*
 * Finds the data folder by probing two candidates in order, the first also being the fallback. The
 * parent needed for the second is worked out from the path's text alone, without asking the file
 * system.
 */
#include "localisation/data_folder.h"

#include "localisation/system_locale.h"
#include "packaging/paths.h"
#include "platform/native_file_system.h"

namespace quillpack::localisation {

namespace {

bool HoldsData(const std::string& folder, packaging::FileSystem& fs) {
    const char separator = fs.Separator();
    return fs.IsFolder(packaging::JoinPath(folder, "locale", separator)) ||
           fs.IsFile(packaging::JoinPath(folder, "lang.lst", separator));
}

// The folder above `folder`; a root is its own parent.
std::string Parent(const std::string& folder, char separator) {
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == separator)
        trimmed.pop_back();
    // On Windows a bare "C:" means the drive's current folder, so the separator trimmed above is
    // put back.
    if (trimmed.size() == 2 && trimmed[1] == ':')
        return trimmed + separator;
    const auto at = trimmed.find_last_of(separator);
    if (at == std::string::npos)
        return packaging::JoinPath(trimmed, "..", separator);
    // A root keeps its separator: "/bin" gives "/" and "C:\bin" gives "C:\", while "/usr/bin"
    // gives "/usr".
    const bool root = at == 0 || (at == 2 && trimmed[1] == ':');
    return trimmed.substr(0, root ? at + 1 : at);
}

}  // namespace

std::string DataFolderFor(const std::string& executableFolder, packaging::FileSystem& fs) {
    // An empty folder becomes ".", so the paths probed stay relative and the fallback is not an
    // empty string.
    const std::string beside = executableFolder.empty() ? "." : executableFolder;
    if (HoldsData(beside, fs))
        return beside;
    const char separator = fs.Separator();
    const std::string installed = packaging::JoinPath(
        packaging::JoinPath(Parent(beside, separator), "share", separator), "quillpack", separator);
    if (HoldsData(installed, fs))
        return installed;
    return beside;
}

std::string ProgramDataFolder() {
    platform::NativeFileSystem fs;
    return DataFolderFor(ExecutableFolder(), fs);
}

}  // namespace quillpack::localisation
