#pragma once

#include <string>
#include <vector>

#include "localisation/translator.h"

namespace quillpack::forms {

// What the desktop program's command line asks for: `quillpack [PROJECT_DIR]`, or
// `--help` or `--version`, which print and end before any window opens.
struct StartOptions {
    enum class Action { OpenWindow, PrintHelp, PrintVersion, BadUsage };
    Action action = Action::OpenWindow;
    std::string folder;  // 8-bit: the project folder as given, empty when none
    // BadUsage: what was wrong, an English text whose "%s" is `argument`.
    const char* problem = nullptr;
    std::string argument;
};

// `arguments` come after the program's name, 8-bit text; the toolkit has taken its own.
// "--" ends the options, so a folder may begin with "-".
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);

// What the program prints for each ending action, translated: the help, the version line,
// or the problem with the hint to --help (for the error stream).
std::string StartOptionsText(const StartOptions& options, localisation::Translator& translator);

// A folder given from outside the window in the folder chooser's form: absolute (a relative
// one is taken from `currentFolder`), "." and ".." resolved by their names, no separator at
// the end but for a root. On Windows "/" counts as "\" too. `currentFolder` is absolute.
std::string AbsoluteFolderText(const std::string& path, const std::string& currentFolder,
                               char separator);

}  // namespace quillpack::forms
