// The progress log's batching: lines wait for the next opening that lets events through,
// which comes at most once per interval of the clock.
#include "forms/compile_log.h"

#include <gtest/gtest.h>

#include "forms/layouts.h"
#include "platform/native_file_system.h"
#include "recording_view.h"
#include "support/temp_dir.h"

namespace quillpack::forms {
namespace {

using namespace std::chrono_literals;
using test::RecordingView;

packaging::CompileEvent Line(const char* text) {
    packaging::CompileEvent event{packaging::CompileStep::Encoding, text, {}};
    return event;
}

TEST(CompileLog, LinesGoInTogetherAtTheOpeningsTheClockAllows) {
    RecordingView view;
    test::FakeClock clock;
    localisation::Translator translator;
    using Step = std::function<void(CompileLog&)>;
    const struct {
        std::chrono::milliseconds at;  // the clock when the step runs
        Step step;
        int letThrough;  // how often events have passed after it
        std::vector<std::vector<std::string>> appended;
    } steps[] = {
        {0ms, [](CompileLog& log) { log.OnEvent(Line("a")); }, 0, {}},
        {0ms, [](CompileLog& log) { log.OnEvent(Line("b")); }, 0, {}},
        {0ms, [](CompileLog& log) { log.LetEventsThrough(); }, 1, {{"a", "b"}}},
        {5ms, [](CompileLog& log) { log.OnEvent(Line("c")); }, 1, {{"a", "b"}}},
        // Too soon: the line waits, no events pass.
        {14ms, [](CompileLog& log) { log.LetEventsThrough(); }, 1, {{"a", "b"}}},
        {15ms, [](CompileLog& log) { log.LetEventsThrough(); }, 2, {{"a", "b"}, {"c"}}},
        {16ms, [](CompileLog& log) { log.OnEvent(Line("d")); }, 2, {{"a", "b"}, {"c"}}},
        // A message box, or a change of the button, shows the log as it is first.
        {17ms, [](CompileLog& log) { log.ShowError("stop"); }, 2, {{"a", "b"}, {"c"}, {"d"}}},
        {18ms, [](CompileLog& log) { log.OnEvent(Line("e")); }, 2, {{"a", "b"}, {"c"}, {"d"}}},
        {19ms,
         [](CompileLog& log) { log.SetCompileAvailable(true); },
         2,
         {{"a", "b"}, {"c"}, {"d"}, {"e"}}},
        {19ms,
         [](CompileLog& log) { log.OnEvent(Line("f")); },
         2,
         {{"a", "b"}, {"c"}, {"d"}, {"e"}}},
    };
    {
        CompileLog log(view, form1::TntMemo1, form1::TntButton3, translator, clock.AsClock());
        for (const auto& s : steps) {
            clock.now = std::chrono::steady_clock::time_point(s.at);
            s.step(log);
            EXPECT_EQ(view.letThrough, s.letThrough) << s.at.count();
            EXPECT_EQ(view.appended, s.appended) << s.at.count();
        }
        EXPECT_EQ(view.errors, std::vector<std::string>{"stop"});
        EXPECT_FALSE(view.disabled.contains(form1::TntButton3));
    }
    // What waits at the end of the run goes in then.
    ASSERT_EQ(view.appended.size(), 5u);
    EXPECT_EQ(view.appended.back(), std::vector<std::string>{"f"});
    EXPECT_EQ(view.Text(form1::TntMemo1), "a\nb\nc\nd\ne\nf");
}

TEST(CompileLog, TheIntervalCountsFromAfterTheEvents) {
    RecordingView view;
    test::FakeClock clock;
    localisation::Translator translator;
    CompileLog log(view, form1::TntMemo1, form1::TntButton3, translator, clock.AsClock());
    // Letting the events through took 40 ms of the clock.
    view.onEvents = [&] { clock.now += 40ms; };
    log.LetEventsThrough();
    clock.now += 10ms;
    log.LetEventsThrough();
    EXPECT_EQ(view.letThrough, 1);
    clock.now += 5ms;
    log.LetEventsThrough();
    EXPECT_EQ(view.letThrough, 2);
}

// An edit control that takes 20 ms for each insertion gets the lines nine times as seldom,
// every one of them in order; the events pass at their own interval meanwhile.
TEST(CompileLog, ASlowLogTakesItsLinesLessOftenAndLosesNone) {
    RecordingView view;
    test::FakeClock clock;
    localisation::Translator translator;
    view.onAppend = [&] { clock.now += 20ms; };
    const auto at = [&](std::chrono::milliseconds ms) {
        clock.now = std::chrono::steady_clock::time_point(ms);
    };
    {
        CompileLog log(view, form1::TntMemo1, form1::TntButton3, translator, clock.AsClock());
        log.OnEvent(Line("a"));
        log.LetEventsThrough();  // the first lines go in at once, and end at 20 ms
        EXPECT_EQ(view.appended, (std::vector<std::vector<std::string>>{{"a"}}));
        int line = 0;
        for (const auto ms : {35ms, 50ms, 100ms, 185ms}) {
            at(ms);
            log.OnEvent(Line(std::to_string(line++).c_str()));
            log.LetEventsThrough();
            EXPECT_EQ(view.appended.size(), 1u) << ms.count();
        }
        EXPECT_EQ(view.letThrough, 5);
        // 180 ms after the last insertion ended.
        at(200ms);
        log.LetEventsThrough();
        EXPECT_EQ(view.appended.back(), (std::vector<std::string>{"0", "1", "2", "3"}));
        at(230ms);
        log.OnEvent(Line("4"));
        log.ShowError("stop");  // a box shows the log as it is, whatever the time
        EXPECT_EQ(view.appended.back(), std::vector<std::string>{"4"});
        log.OnEvent(Line("Done!"));
        log.LetEventsThrough();
        EXPECT_EQ(view.appended.size(), 3u);
    }
    // The end of the run puts in what waits.
    EXPECT_EQ(view.appended.size(), 4u);
    EXPECT_EQ(view.Text(form1::TntMemo1), "a\n0\n1\n2\n3\n4\nDone!");
}

TEST(CompileLog, SizingTheFoundFilesLetsEventsThroughAndEndsOnAStop) {
    quillpack::test::TempDir folder;
    std::vector<std::string> files;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        files.push_back(folder / name);
        quillpack::test::WriteFile(files.back(), std::string(1000, 'x'));
    }
    const std::vector<std::optional<std::uint64_t>> unlisted;
    platform::NativeFileSystem native;
    CountingFileSystem counted(native);
    localisation::Translator translator;
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "to the end");
        RecordingView view;
        test::FakeClock clock;
        CompileProgress progress(view, {form1::ProgressBar1, form1::ProgressText1}, translator,
                                 clock.AsClock(), counted, files, unlisted);
        CompileLog log(view, form1::TntMemo1, form1::TntButton3, translator, clock.AsClock());
        log.ShowProgress(progress, counted);
        // Each file's sizing takes an interval of the clock, so each has its turn.
        clock.step = CompileLog::kEventInterval;
        std::string shownFirst;
        view.onEvents = [&] {
            if (shownFirst.empty())
                shownFirst = view.Text(form1::TntMemo1);
        };
        log.WatchStop([&] { return stop && view.letThrough > 0; });
        log.OnEvent({packaging::CompileStep::Found, "Found 3 file(s)!", {}, 0, 3});
        // The line shows before the sizing waits on the system.
        EXPECT_EQ(shownFirst, "Found 3 file(s)!");
        EXPECT_EQ(view.letThrough, stop ? 1 : 3);
        EXPECT_EQ(progress.Figures().bytes, stop ? 0u : 3000u);
    }
}

}  // namespace
}  // namespace quillpack::forms
