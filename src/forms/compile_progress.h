#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/services.h"
#include "forms/view.h"
#include "packaging/compile_run.h"
#include "packaging/forwarding_file_system.h"

namespace quillpack::forms {

// Counts the bytes that the run reads of the project's files, on any thread, so that progress
// moves within a large file too. The fast paths of the system below stay in use.
class CountingFileSystem final : public packaging::WatchingFileSystem {
  public:
    using WatchingFileSystem::WatchingFileSystem;

    std::uint64_t BytesRead() const { return read_.load(std::memory_order_relaxed); }

    std::unique_ptr<packaging::ByteSource> OpenRead(const std::string& path) override;
    bool PrepareScratchJobs(packaging::ScratchJob* jobs, std::size_t count, std::size_t largest,
                            packaging::SmallEncoder encode,
                            std::uint64_t (*textRoom)(std::uint64_t n)) override;

  private:
    std::atomic<std::uint64_t> read_{0};
};

// How far a run has come.
struct ProgressFigures {
    std::size_t filesDone = 0;
    std::size_t files = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytes = 0;
    std::optional<double> secondsLeft;  // once it can be told

    // Thousandths done, by bytes; by files where the files hold no bytes.
    int Permille() const;
};

// The time left from the rate so far: told once a second has passed and bytes are done.
std::optional<double> SecondsLeft(std::uint64_t bytesDone, std::uint64_t bytes, double seconds);
// "1:05", or "1:02:03" from an hour on.
std::string Duration(double seconds);
// The figures as the window shows them: files, then MiB and the time left on a line of their
// own.
std::string ProgressText(const ProgressFigures& figures, localisation::Translator& translator);
// The caption during a run: the percentage before the window's own caption. The template's
// "%%" is a percent sign.
std::string ProgressCaption(const std::string& translatedTemplate, int percent,
                            const std::string& caption);

// A running Compile's progress in the main window: the bar, the figures with the time left,
// and the percentage in the caption (with the task bar button where the system has one).
// Everything goes back as it was when the run ends.
class CompileProgress {
  public:
    struct Controls {
        ControlId bar;
        ControlId text;
    };
    CompileProgress(FormView& view, Controls controls, localisation::Translator& translator,
                    Clock clock, const CountingFileSystem& counted,
                    const std::vector<std::string>& fileList,
                    const std::vector<std::optional<std::uint64_t>>& listedSizes);
    ~CompileProgress();
    CompileProgress(const CompileProgress&) = delete;
    CompileProgress& operator=(const CompileProgress&) = delete;

    // On Found the files are sized: by their listed sizes where there is one for every file
    // (one a file of `fileList` by then), else one call to the system each. `opening`, when
    // given, is called before each call, and the sizing ends (the run is stopping) once it
    // answers false.
    void OnEvent(const packaging::CompileEvent& event, packaging::FileSystem& fs,
                 const std::function<bool()>& opening = {});
    // Shows what is done now, where it changed.
    void Show();
    const ProgressFigures& Figures() const { return figures_; }

  private:
    FormView& view_;
    Controls controls_;
    localisation::Translator& translator_;
    Clock clock_;
    const CountingFileSystem& counted_;
    const std::vector<std::string>& fileList_;
    const std::vector<std::optional<std::uint64_t>>& listedSizes_;
    std::uint64_t readBefore_ = 0;
    std::chrono::steady_clock::time_point started_;
    bool counting_ = false;
    ProgressFigures figures_;
    std::string shownText_;
    int shownPermille_ = -1;
    std::string caption_;       // the window's own, without the percentage
    std::string shownCaption_;  // as set last
};

}  // namespace quillpack::forms
