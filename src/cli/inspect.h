#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillpack::cli {

// Prints one line per entry of an installer script (its size in bytes and its relative name),
// then the project name and the first file. Returns 0, 1 when the script cannot be read, or 2
// when it is missing, not one of ours or damaged (the line and the fault go to `err`).
int ListInstaller(const std::string& installer, std::ostream& out, std::ostream& err);

// Decodes every entry and checks its layout; with a project folder, compares each entry with
// the file of that name byte for byte and looks for files on either side only. Files that the
// patterns leave out are not expected in the installer. Returns 0 when all agree, 1 with the
// differences listed on `out`, 2 as ListInstaller does.
int VerifyInstaller(const std::string& installer, const std::optional<std::string>& projectDir,
                    const std::vector<std::string>& excludePatterns, std::ostream& out,
                    std::ostream& err);

}  // namespace quillpack::cli
