#include "packaging/paths.h"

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

}  // namespace quillpack::packaging
