/*
 * Drives a compile run for a test and keeps what it reports. Run fills the inputs, sets up a
 * Recorder for that one call and hands it with the shared stores to RunCompile; the Recorder's
 * callbacks append to the fixture's lists, which the test then reads. Neither stores nor lists are
 * reset between runs, so a second Run starts from what the first left.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "packaging/code_block.h"
#include "packaging/compile_run.h"
#include "packaging/installer_format.h"

namespace quillpack::test {
using namespace quillpack::packaging;

// An installer that an earlier run wrote at the output path, as its first lines show it.
inline const std::string& EarlierScript() {
    static const std::string text = JoinLines(ScriptHeaderLines()) + "an earlier good script\r\n";
    return text;
}

// The stores and the observer of a window, recording what the run shows.
struct CompileFixture {
    // The references below are bound to members of this object, so it is declared first. In a
    // copied fixture they would still name the original's stores.
    CompileStores stores{{}, {}, {}, JoinLines(ScriptHeaderLines()), JoinLines(CodeBlockLines())};
    ScriptBuffer& script = stores.script;
    std::vector<std::string>& fileList = stores.fileList;
    TextBlock& content = stores.content;
    std::string& header = stores.scriptStart;
    std::string& codeBlock = stores.codeBlock;

    std::vector<std::string> log;
    std::vector<CompileStep> events;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<bool> availability;
    std::function<void()> onMessages;  // runs where the run lets window messages through

    CompileResult Run(FileSystem& fs, const std::string& dir, const std::string& name,
                      const std::string& indexFile) {
        CompileInputs inputs;
        inputs.projectDir = dir;
        inputs.projectName = name;
        inputs.indexFile = indexFile;
        return Run(fs, inputs);
    }
    CompileResult Run(FileSystem& fs, const CompileInputs& inputs) {
        Recorder recorder(*this);
        return RunCompile(inputs, stores, recorder, fs);
    }

  private:
    struct Recorder final : CompileObserver {
        explicit Recorder(CompileFixture& f) : fixture(f) {}
        void OnEvent(const CompileEvent& event) override {
            // One entry goes to each list per event, so log[i] belongs to events[i].
            fixture.log.push_back(event.logLine);
            fixture.events.push_back(event.step);
        }
        void LetEventsThrough() override {
            // An empty std::function throws when called, so a test that sets no hook skips it.
            if (fixture.onMessages)
                fixture.onMessages();
        }
        void ShowMessage(const std::string& text) override { fixture.messages.push_back(text); }
        void ShowError(const std::string& text) override { fixture.errors.push_back(text); }
        void SetCompileAvailable(bool on) override { fixture.availability.push_back(on); }
        CompileFixture& fixture;
    };
};

}  // namespace quillpack::test
