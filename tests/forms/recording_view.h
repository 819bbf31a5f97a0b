/*
 * Keeps what a presenter does to its window and desktop in public fields, where a test reads it
 * back. Setters for a control overwrite its last value, while messages, questions, file dialogs,
 * progress values and closings are appended in order. Queries are answered from that same state,
 * so a test plays the user by changing texts or rows between two commands, and by queueing dialog
 * answers before the call that takes them. Two optional hooks run test code in the middle of a
 * presenter's work, and the clock hands out times the test controls.
 */
#pragma once

// A window that records what its presenter asks of it, for the presenters' tests: no toolkit,
// no screen. Texts, rows and places are kept by control number; boxes and the file dialog
// are noted, the dialog answered from a script.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forms/services.h"
#include "forms/view.h"

namespace quillpack::forms::test {

class RecordingView final : public FormView {
  public:
    void SetText(ControlId id, const std::string& text) override {
        texts[id] = text;
        // Only SetText is logged here; lines appended to a log change the text without an entry.
        // Setting control 5 to "a" logs "text 5 a".
        calls.push_back("text " + std::to_string(id) + " " + text);
    }
    std::string Text(ControlId id) const override {
        // A lookup with find leaves the map unchanged, so asking for a text that was never set
        // gives an empty string and adds no entry.
        const auto found = texts.find(id);
        return found == texts.end() ? std::string() : found->second;
    }
    void SetHint(ControlId id, const std::string& text) override { hints[id] = text; }
    void SetAccessibleName(ControlId id, const std::string& text) override {
        accessibleNames[id] = text;
    }
    void SetFontFace(ControlId id, const std::string& face) override { faces[id] = face; }
    void SetEnabled(ControlId id, bool enabled) override {
        if (enabled)
            disabled.erase(id);
        else
            disabled.insert(id);
    }
    void SetReadOnly(ControlId id, bool readOnly) override {
        if (readOnly)
            readOnlyControls.insert(id);
        else
            readOnlyControls.erase(id);
    }
    void SetVisible(ControlId id, bool visible) override {
        if (visible)
            hidden.erase(id);
        else
            hidden.insert(id);
    }
    bool IsActive() const override { return active; }
    void SetChecked(ControlId id, bool on) override {
        if (on)
            checked.insert(id);
        else
            checked.erase(id);
    }
    void AppendLines(ControlId id, const std::vector<std::string>& lines) override {
        // Each call is kept as one group, so a test can see how the lines were batched as well as
        // the joined text.
        appended.push_back(lines);
        std::string& text = texts[id];
        // The newline goes between lines, not after them: "a" followed by b and c becomes
        // "a\nb\nc". While the text is still empty no newline is added, so an empty first line
        // leaves no trace.
        for (const std::string& line : lines)
            text += (text.empty() ? "" : "\n") + line;
        // Runs after the text is stored, so the hook already sees the new lines. It is called
        // through a copy because it may replace onAppend itself.
        if (const std::function<void()> append = onAppend)
            append();
    }
    void SetProgress(ControlId id, int permille) override { progress[id].push_back(permille); }
    void SetRows(ControlId id, const std::vector<ListRow>& shown, int current) override {
        rows[id] = shown;
        currentRows[id] = current;
        // New rows discard the old selection: current 2 selects row 2 alone, and a negative
        // current selects nothing.
        selected[id] = current < 0 ? std::vector<int>() : std::vector<int>{current};
    }
    int CurrentRow(ControlId id) const override {
        const auto found = currentRows.find(id);
        // A control whose rows were never set has no current row, which is -1 here.
        return found == currentRows.end() ? -1 : found->second;
    }
    std::vector<int> SelectedRows(ControlId id) const override {
        // The selection is kept apart from the current row, so a test can select several rows by
        // writing to the map.
        const auto found = selected.find(id);
        return found == selected.end() ? std::vector<int>() : found->second;
    }
    // Seven pixels a byte, a line of 13.
    Size TextExtent(ControlId id) const override {
        // Bytes are counted, not letters: "Wählen" has six letters but seven bytes in UTF-8, so it
        // is 49 wide.
        return {static_cast<int>(Text(id).size()) * 7, 13};
    }
    void SetPlace(ControlId id, const Rect& place) override { places[id] = place; }
    void LetEventsThrough() override {
        // Counted before the hook runs, so the hook can tell from the number which pass it is in.
        ++letThrough;
        // A copy: what runs may put another in its place.
        if (const std::function<void()> events = onEvents)
            events();
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowWarning(const std::string& caption, const std::string& text) override {
        warnings.push_back({caption, text});
    }
    bool AskYesNo(const std::string& text) override {
        // The question is noted even when no answer is waiting, so a test can check its wording
        // without queueing one.
        questions.push_back(text);
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    std::optional<FileChoice> ChooseFile(const FileDialogSettings& settings) override {
        opened.push_back(settings);
        // Without a queued answer the presenter gets no file. An empty optional in the queue does
        // the same, which lets a script put a refusal between two choices.
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Closing is only noted; the view goes on working, so a second closing would show up as a
    // second entry.
    void Close(DialogOutcome outcome) override { closed.push_back(outcome); }

    std::map<ControlId, std::string> texts;
    std::map<ControlId, std::string> hints;
    std::map<ControlId, std::string> accessibleNames;
    std::map<ControlId, std::string> faces;
    // These sets hold only the exceptions: a control that was never touched counts as enabled,
    // writable, unchecked and visible.
    std::set<ControlId> disabled;
    std::set<ControlId> readOnlyControls;
    std::set<ControlId> checked;  // menu entries with their check mark
    std::set<ControlId> hidden;
    bool active = true;  // the window the user works in
    std::vector<std::vector<std::string>> appended;
    std::map<ControlId, std::vector<int>> progress;  // each value set, in order
    std::map<ControlId, std::vector<ListRow>> rows;
    std::map<ControlId, int> currentRows;
    std::map<ControlId, std::vector<int>> selected;
    std::map<ControlId, Rect> places;
    std::vector<std::string> calls;  // "text ID TEXT", in order
    int letThrough = 0;
    std::function<void()> onEvents;  // what the user does while events pass
    std::function<void()> onAppend;  // what putting lines into a log costs
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    struct Warning {
        std::string caption;
        std::string text;
    };
    std::vector<Warning> warnings;
    std::vector<FileDialogSettings> opened;
    std::deque<std::optional<FileChoice>> answers;
    std::vector<std::string> questions;
    std::deque<bool> yesNoAnswers;  // No once they run out
    std::vector<DialogOutcome> closed;
};

// Notes the requests instead of carrying them out, so a test run opens no browser or file manager.
class RecordingDesktop final : public Desktop {
  public:
    void OpenAddress(const std::string& address) override { opened.push_back(address); }
    void OpenFolder(const std::string& folder, const std::string& selected) override {
        folders.push_back({folder, selected});
    }
    void Notify(const std::string& summary, const std::string& body) override {
        notices.push_back({summary, body});
    }
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::string>> folders;  // folder, file picked out
    std::vector<std::pair<std::string, std::string>> notices;  // summary, body
};

// A clock moved by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    // Each reading moves it on by `step`.
    std::chrono::milliseconds step{0};

    Clock AsClock() {
        // The returned clock points back to this object, which must stay in place and outlive it.
        // A reading is taken before the step is added: with a step of 10 ms, successive readings
        // lie 0, 10 and 20 ms after the start. With a step of zero, time stands still until the
        // test changes it.
        return [this] {
            const auto reading = now;
            now += step;
            return reading;
        };
    }
};

}  // namespace quillpack::forms::test
