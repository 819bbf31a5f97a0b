#pragma once

#include <string>
#include <string_view>

// The path rules every layer shares: how a folder and a name make a path, and what lies in a
// folder. Paths are 8-bit text in the platform's separators.
namespace quillpack::packaging {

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

}  // namespace quillpack::packaging
