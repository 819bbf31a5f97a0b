#include "packaging/paths.h"

#include <optional>

#include "packaging/file_error.h"
#include "packaging/file_system.h"

namespace quillpack::packaging {

std::string FolderPrefix(std::string_view folder, char separator) {
    std::string prefix(folder);
    if (prefix.empty() || prefix.back() != separator)
        prefix += separator;
    return prefix;
}

std::string JoinPath(std::string_view folder, std::string_view name, char separator) {
    std::string path = FolderPrefix(folder, separator);
    path += name;
    return path;
}

std::string RelativeName(std::string_view path, std::string_view projectDir, char separator) {
    std::string name(path);
    // Only a leading folder text is the project's: the same text further in is a path of
    // its own, which stays whole.
    if (LiesInFolder(path, projectDir, separator))
        name.erase(0, FolderPrefix(projectDir, separator).size());
    if (separator != '/') {
        for (char& c : name) {
            if (c == separator)
                c = '/';
        }
    }
    return name;
}

bool LiesInFolder(std::string_view path, std::string_view projectDir, char separator) {
    const std::string prefix = FolderPrefix(projectDir, separator);
    return path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix;
}

namespace {

// The path with every link resolved; nullopt where the system cannot tell or may not follow.
std::optional<std::string> Resolved(FileSystem& fs, const std::string& path) {
    try {
        return fs.RealPath(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string FirstFileInFolder(FileSystem& fs, const std::string& file,
                              const std::string& projectDir) {
    const char separator = fs.Separator();
    if (LiesInFolder(file, projectDir, separator))
        return file;
    const std::size_t cut = file.rfind(separator);
    if (cut == std::string::npos)
        return file;
    const std::optional<std::string> folder = Resolved(fs, file.substr(0, cut == 0 ? 1 : cut));
    const std::optional<std::string> project = Resolved(fs, projectDir);
    if (!folder || !project)
        return file;
    const std::string real = JoinPath(*folder, file.substr(cut + 1), separator);
    if (!LiesInFolder(real, *project, separator))
        return file;
    return FolderPrefix(projectDir, separator) +
           real.substr(FolderPrefix(*project, separator).size());
}

}  // namespace quillpack::packaging
