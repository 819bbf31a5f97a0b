#pragma once

#include <functional>
#include <string>
#include <vector>

#include "code_block.h"
#include "compile_run.h"
#include "installer_format.h"

namespace quillpack::test {

// The stores and hooks of a window, recording what the run shows.
struct CompileFixture {
    ScriptBuffer script;
    std::vector<std::string> fileList;
    TextBlock content;
    std::string header = JoinLines(ScriptHeaderLines());
    std::string codeBlock = JoinLines(CodeBlockLines());

    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<bool> availability;
    std::function<void()> onMessages;  // runs where the run lets window messages through

    CompileResult Run(FileSystem& fs, const std::string& dir, const std::string& name,
                      const std::string& indexFile) {
        CompileStores stores{script, fileList, content, header, codeBlock};
        CompileHooks hooks;
        hooks.log = [this](const std::string& line) { log.push_back(line); };
        hooks.showMessage = [this](const std::string& text) { messages.push_back(text); };
        hooks.showError = [this](const std::string& text) { errors.push_back(text); };
        hooks.setCompileAvailable = [this](bool on) { availability.push_back(on); };
        hooks.processMessages = [this] {
            if (onMessages)
                onMessages();
        };
        return RunCompile({dir, name, indexFile}, stores, hooks, fs);
    }
};

}  // namespace quillpack::test
