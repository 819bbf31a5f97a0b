/*
 * Queues the run's log lines and puts them into the window in batches, while keeping the window
 * responsive. OnEvent() only queues a line, and LetEventsThrough() paces the appends, the progress
 * and the window's events by the clock. Message boxes, button changes and the destructor flush at
 * once, so the view must outlive this object.
 */
#include "forms/compile_log.h"

#include <algorithm>

#include "platform/text_encoding.h"

namespace quillpack::forms {

CompileLog::CompileLog(FormView& view, ControlId log, ControlId compileButton,
                       localisation::Translator& translator, Clock clock)
    : view_(view),
      log_(log),
      compileButton_(compileButton),
      translator_(translator),
      clock_(std::move(clock)) {}

CompileLog::~CompileLog() {
    Flush();
}

void CompileLog::Flush() {
    if (pending_.empty())
        return;
    const auto start = clock_();
    view_.AppendLines(log_, pending_);
    pending_.clear();
    lastAppend_ = clock_();
    // An append of 40 ms makes the next wait 360 ms; one of 1 ms would give 9 ms, so the 15 ms
    // floor applies.
    appendInterval_ = std::max<std::chrono::steady_clock::duration>(
        kEventInterval, (*lastAppend_ - start) * kAppendCostShare);
}

void CompileLog::FlushWhenDue() {
    // The first batch has no earlier append to wait for and goes in at once.
    if (!pending_.empty() && (!lastAppend_ || clock_() - *lastAppend_ >= appendInterval_))
        Flush();
}

std::string CompileLog::Translate(std::string_view english) {
    return translator_.Translate(english);
}

std::string CompileLog::ToDisplay(std::string_view native) {
    return platform::NativeToUtf8(native);
}

void CompileLog::OnEvent(const packaging::CompileEvent& event) {
    pending_.push_back(event.logLine);
    if (progress_ == nullptr)
        return;
    // Sizing many files takes seconds where each costs a call to the system (Windows, a
    // network share): the window stays live meanwhile, and a stop ends the sizing.
    progress_->OnEvent(event, *fs_, [this] {
        // Same pacing as LetEventsThrough(), but without Show(), since the byte total is still
        // being summed here.
        if (!lastLetThrough_ || clock_() - *lastLetThrough_ >= kEventInterval) {
            FlushWhenDue();
            view_.LetEventsThrough();
            lastLetThrough_ = clock_();
        }
        return !StopRequested();
    });
}

bool CompileLog::StopRequested() {
    // An empty std::function would throw when called, so without a stop function the answer is
    // false.
    return stop_ && stop_();
}

void CompileLog::LetEventsThrough() {
    const auto now = clock_();
    if (lastLetThrough_ && now - *lastLetThrough_ < kEventInterval)
        return;
    FlushWhenDue();
    if (progress_ != nullptr)
        progress_->Show();
    view_.LetEventsThrough();
    // Counted from after the events: a slow repaint does not eat the next interval.
    lastLetThrough_ = clock_();
}

void CompileLog::ShowMessage(const std::string& text) {
    Flush();
    view_.ShowMessage(text);
}

void CompileLog::ShowError(const std::string& text) {
    Flush();
    view_.ShowError(text);
}

void CompileLog::SetCompileAvailable(bool available) {
    Flush();
    view_.SetEnabled(compileButton_, available);
}

}  // namespace quillpack::forms
