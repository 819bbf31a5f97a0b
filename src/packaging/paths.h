#pragma once

#include <string>
#include <string_view>

// The path rules every layer shares: how a folder and a name make a path, and what lies in a
// folder. Paths are 8-bit text in the platform's separators.
namespace quillpack::packaging {

class FileSystem;

// The folder followed by one separator; a root folder already ends with it.
std::string FolderPrefix(std::string_view folder, char separator);
// Path of an entry of a folder.
std::string JoinPath(std::string_view folder, std::string_view name, char separator);
// The name under which a file is stored: the folder text and the separator behind it taken
// off its start, every other separator turned into "/". A path outside the folder stays
// whole.
std::string RelativeName(std::string_view path, std::string_view projectDir, char separator);
// Whether a path lies below the folder: it begins with the folder text and a separator,
// compared exactly. The first-file choice and the command line take this one rule.
bool LiesInFolder(std::string_view path, std::string_view projectDir, char separator);
// A first file (an absolute path) in the folder text's form, the one rule of both front ends:
// as given when it lies in the folder; else, where the links on the way to its folder and to
// the project folder lead to the same place below, the same file named from the folder text
// (a project named through a link, a file named the other way). As given where nothing does.
std::string FirstFileInFolder(FileSystem& fs, const std::string& file,
                              const std::string& projectDir);

}  // namespace quillpack::packaging
