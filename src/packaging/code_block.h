#pragma once

#include <string>
#include <vector>

namespace quillpack::packaging {

// What the installer does with its own file after a run that wrote every file.
enum class AfterInstall {
    DeleteInstaller,  // so that nobody can run it again and revert the site
    KeepInstaller,    // for those who run it again; its closing text asks to delete it
};

// Whether the installer asks for a password before it writes anything.
enum class Protection {
    None,     // anyone who opens its page installs
    Password  // its page asks for the password whose hash the installer holds
};

// The program that ends every installer script, one entry per line, without line ends and
// untranslated.
const std::vector<std::string>& CodeBlockLines(AfterInstall after = AfterInstall::DeleteInstaller,
                                               Protection protection = Protection::None);

}  // namespace quillpack::packaging
