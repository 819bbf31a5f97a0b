// A running Compile's progress: bytes counted as they are read, within a large file too; the
// figures, the time left once it can be told, and the caption's percentage.
#include "forms/compile_progress.h"

#include <gtest/gtest.h>

#include "forms/layouts.h"
#include "platform/native_file_system.h"
#include "recording_view.h"
#include "support/temp_dir.h"

namespace quillpack::forms {
namespace {

using namespace form1;
using namespace std::chrono_literals;

TEST(CompileProgress, MovesWithinALargeFileAndTellsTheTimeLeftOnceItCan) {
    quillpack::test::TempDir folder;
    const std::string big = folder / "big.bin";
    const std::string small = folder / "small.txt";
    quillpack::test::WriteFile(big, std::string(1 << 20, 'x'));
    quillpack::test::WriteFile(small, std::string(1 << 20, 'y'));
    const std::vector<std::string> files{big, small};
    const std::vector<std::optional<std::uint64_t>> unlisted;

    platform::NativeFileSystem native;
    CountingFileSystem counted(native);
    localisation::Translator translator;
    test::RecordingView view;
    view.SetText(kWindow, "Quillpack 1.0");
    test::FakeClock clock;
    {
        CompileProgress progress(view, {ProgressBar1, ProgressText1}, translator, clock.AsClock(),
                                 counted, files, unlisted);
        progress.OnEvent({packaging::CompileStep::Found, "", {}, 0, 2}, counted);
        // Half of the first file read, within a quarter of a second: no time left yet.
        std::vector<char> buffer(1 << 19);
        std::unique_ptr<packaging::ByteSource> source = counted.OpenRead(big);
        ASSERT_EQ(source->Read(buffer.data(), buffer.size()), buffer.size());
        clock.now += 250ms;
        progress.Show();
        EXPECT_EQ(view.progress[ProgressBar1].back(), 250);
        EXPECT_EQ(view.progress[kWindow].back(), 250);
        EXPECT_EQ(view.Text(ProgressText1), "0 of 2 files\n0.5 of 2.0 MiB");
        EXPECT_EQ(view.Text(kWindow), "25% - Quillpack 1.0");

        // The rest of it, and a second in all: a quarter of the bytes a second.
        ASSERT_EQ(source->Read(buffer.data(), buffer.size()), buffer.size());
        progress.OnEvent({packaging::CompileStep::Loading, "", {}, 0, 2}, counted);
        clock.now += 1750ms;
        progress.Show();
        EXPECT_EQ(view.progress[ProgressBar1].back(), 500);
        EXPECT_EQ(view.Text(ProgressText1), "1 of 2 files\n1.0 of 2.0 MiB, 0:02 left");
        EXPECT_EQ(view.Text(kWindow), "50% - Quillpack 1.0");
    }
    // The run over: no bar, no figures, the caption as it was.
    EXPECT_EQ(view.progress[ProgressBar1].back(), -1);
    EXPECT_EQ(view.progress[kWindow].back(), -1);
    EXPECT_EQ(view.Text(ProgressText1), "");
    EXPECT_EQ(view.Text(kWindow), "Quillpack 1.0");
}

// Sizes the listing told cost no call to the system; a file without one is asked for its own.
TEST(CompileProgress, TheListedSizesServeWithoutACallToTheSystem) {
    quillpack::test::TempDir folder;
    const std::string asked = folder / "asked.txt";
    quillpack::test::WriteFile(asked, std::string(1000, 'z'));
    // Listed files that are not there: a call for them would size them 0.
    const std::vector<std::string> files{folder / "listed1", asked, folder / "listed2"};
    const std::vector<std::optional<std::uint64_t>> sizes{1u << 20, std::nullopt, 2u << 20};

    platform::NativeFileSystem native;
    CountingFileSystem counted(native);
    localisation::Translator translator;
    test::RecordingView view;
    test::FakeClock clock;
    CompileProgress progress(view, {ProgressBar1, ProgressText1}, translator, clock.AsClock(),
                             counted, files, sizes);
    int calls = 0;
    progress.OnEvent({packaging::CompileStep::Found, "", {}, 0, 3}, counted, [&] {
        ++calls;
        return true;
    });
    EXPECT_EQ(progress.Figures().bytes, (3u << 20) + 1000u);
    EXPECT_EQ(calls, 1);
}

TEST(CompileProgress, TheTimeLeftTheDurationAndTheCaptionsPercentSign) {
    EXPECT_EQ(SecondsLeft(0, 100, 5.0), std::nullopt);   // nothing done yet
    EXPECT_EQ(SecondsLeft(50, 100, 0.5), std::nullopt);  // too early to tell
    EXPECT_EQ(SecondsLeft(50, 100, 2.0), 2.0);
    EXPECT_EQ(SecondsLeft(100, 100, 2.0), 0.0);

    const struct {
        double seconds;
        const char* shown;
    } durations[] = {{0, "0:00"}, {65.4, "1:05"}, {3599.6, "1:00:00"}, {3723, "1:02:03"}};
    for (const auto& d : durations)
        EXPECT_EQ(Duration(d.seconds), d.shown) << d.seconds;

    EXPECT_EQ(ProgressCaption("%s%% - %s", 7, "Quillpack 1.0"), "7% - Quillpack 1.0");
    EXPECT_EQ(ProgressCaption("%s %% - %s", 7, "Quillpack 1.0"), "7 % - Quillpack 1.0");
    // A caption's own "%s" is not filled in again.
    EXPECT_EQ(ProgressCaption("%s%% %s", 7, "a %s b"), "7% a %s b");
}

}  // namespace
}  // namespace quillpack::forms
