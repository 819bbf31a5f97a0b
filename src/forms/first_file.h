#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/view.h"

namespace quillpack::forms {

// The file-open dialog's filters from the filter text "label|patterns|label|patterns...":
// patterns split at ";" and trimmed, a filter without patterns left out. A label that ends in
// its own list of the same patterns, "(*.php*;*.htm*)" or "(*.php* *.htm*)", loses that
// list, since the dialog shows the patterns after the label itself. A text that gives no
// filter gives none.
std::vector<FileFilter> ParseFilters(std::string_view filterText);

// The first-file test: whether a chosen file (8-bit, the platform's separators) lies inside
// the project folder, the folder text followed by the separator compared exactly.
bool FirstFileFits(std::string_view file, std::string_view projectDir, char separator);

// What becomes of the first file when another project folder is chosen: it stays when it
// lies inside the new folder, else it is emptied, so the fields never name a first file
// outside the project.
std::string FirstFileAfterFolderChange(const std::string& file, std::string_view newFolder,
                                       char separator);

}  // namespace quillpack::forms
