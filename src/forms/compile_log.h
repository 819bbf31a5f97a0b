#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/compile_progress.h"
#include "forms/services.h"
#include "forms/view.h"
#include "packaging/compile_run.h"

namespace quillpack::forms {

// A compile run as the main window shows it: each stage a line of the progress log, the
// window's pending events let through at the openings the run offers, its messages in the
// window's boxes, the Compile button enabled and disabled.
//
// Lines wait in order until the next opening and go into the log together; events are let
// through at an opening once kEventInterval has passed since the last time, so on a project
// of many small files the window repaints about sixty times a second instead of once per
// file. The lines go in at most that often too, and less often where putting them in is slow
// (an edit control whose every insertion costs milliseconds, whatever it adds): the next waits
// kAppendCostShare times as long as the last took, so the log takes about a tenth of the run
// and its newest lines still show several times a second. Whatever waits goes into the log
// before a message box, a change of the button and at the end of the run. Where it is given a
// progress and a stop flag, the openings show the progress and the run stops once the flag is
// set.
class CompileLog final : public packaging::CompileObserver {
  public:
    static constexpr std::chrono::milliseconds kEventInterval{15};
    static constexpr int kAppendCostShare = 9;

    CompileLog(FormView& view, ControlId log, ControlId compileButton,
               localisation::Translator& translator, Clock clock);
    ~CompileLog() override;
    CompileLog(const CompileLog&) = delete;
    CompileLog& operator=(const CompileLog&) = delete;

    std::string Translate(std::string_view english) override;
    std::string ToDisplay(std::string_view native) override;
    void OnEvent(const packaging::CompileEvent& event) override;
    void LetEventsThrough() override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void SetCompileAvailable(bool available) override;
    bool StopRequested() override;

    // The progress shown at each opening, the file system giving the files' sizes.
    void ShowProgress(CompileProgress& progress, packaging::FileSystem& fs) {
        progress_ = &progress;
        fs_ = &fs;
    }
    // What stops the run at its next opening once it answers true.
    void WatchStop(std::function<bool()> stop) { stop_ = std::move(stop); }
    // A line of the window's own after the run's.
    void AddLine(std::string line) { pending_.push_back(std::move(line)); }

  private:
    // Puts the waiting lines in now; FlushWhenDue once the log's interval has passed.
    void Flush();
    void FlushWhenDue();

    FormView& view_;
    ControlId log_;
    ControlId compileButton_;
    localisation::Translator& translator_;
    Clock clock_;
    std::vector<std::string> pending_;
    std::optional<std::chrono::steady_clock::time_point> lastLetThrough_;
    std::optional<std::chrono::steady_clock::time_point> lastAppend_;
    std::chrono::steady_clock::duration appendInterval_ = kEventInterval;
    CompileProgress* progress_ = nullptr;
    packaging::FileSystem* fs_ = nullptr;
    std::function<bool()> stop_;
};

}  // namespace quillpack::forms
