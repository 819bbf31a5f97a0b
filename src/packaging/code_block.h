#pragma once

#include <string>
#include <vector>

namespace quillpack::packaging {

// What the installer does with its own file after a run that wrote every file.
enum class AfterInstall {
    DeleteInstaller,  // so that nobody can run it again and revert the site
    KeepInstaller,    // for those who run it again; its closing text asks to delete it
};

// The program that ends every installer script, one entry per line, without line ends and
// untranslated.
const std::vector<std::string>& CodeBlockLines(AfterInstall after = AfterInstall::DeleteInstaller);

}  // namespace quillpack::packaging
