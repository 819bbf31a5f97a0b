#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "fill_in.h"
#include "script_buffer.h"

namespace quillpack {

struct CompileInputs {
    std::string projectDir;   // folder text: full path, no trailing separator but at the root
    std::string projectName;  // as typed
    std::string indexFile;    // full path of the first file
};

// The stores of the window that the run fills.
struct CompileStores {
    ScriptBuffer& script;                // set to the header, then appended to
    std::vector<std::string>& fileList;  // the collected paths
    TextBlock& content;                  // one file's Base64 text while it is appended
    const std::string& scriptHeader;     // header as last set, translated
    const std::string& codeBlock;        // code block text as last set, translated
};

struct CompileHooks {
    // English UTF-8 text to its translation (UTF-8).
    std::function<std::string(std::string_view)> translate;
    // An 8-bit name or path to the UTF-8 text the log and the messages show.
    std::function<std::string(std::string_view)> toDisplay;
    std::function<void(const std::string&)> log;
    std::function<void()> processMessages;
    std::function<void(const std::string&)> showMessage;  // the plain message box
    std::function<void(const std::string&)> showError;    // the error box
    std::function<void(bool)> setCompileAvailable;
};

enum class CompileOutcome { Rejected, Failed, Written };

struct CompileResult {
    CompileOutcome outcome = CompileOutcome::Rejected;
    std::string outputPath;  // where the script went, or was to go
    std::string message;     // the text shown for a rejection or a failure
};

// Path of an entry of a folder; a root folder already ends with the separator.
std::string JoinPath(std::string_view folder, std::string_view name, char separator);
// The name under which a file is stored: the folder text and the separator behind it taken
// out at their first occurrence, every other separator turned into "/".
std::string RelativeName(std::string_view path, std::string_view projectDir, char separator);
// Whether the first file passes the first-file test: the folder text and a separator occur
// in its path.
bool LiesInFolder(std::string_view path, std::string_view projectDir, char separator);
// The error box's text: a full stop is added when the last character sorts after ".".
std::string ErrorBoxText(std::string message);

// Appends every file below the folder, depth first in listing order, each real folder once.
void CollectFiles(FileSystem& fs, const std::string& folder, std::vector<std::string>& fileList);

CompileResult RunCompile(const CompileInputs& inputs, CompileStores& stores,
                         const CompileHooks& hooks, FileSystem& fs);

}  // namespace quillpack
