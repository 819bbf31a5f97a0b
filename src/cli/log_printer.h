#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "packaging/compile_run.h"
#include "packaging/file_system.h"

namespace quillpack::cli {

// How the log of a run reaches standard output.
enum class LogForm {
    Lines,         // every line of the log, as the window shows it
    ProgressLine,  // one line that updates itself instead of two lines per file; the others
                   // (counts, warnings, the closing lines) as they come
};

// A compile run as the command line shows it: the log on `out`, the messages on `err`, a stop
// asked for by a signal.
class LogPrinter final : public packaging::CompileObserver {
  public:
    // `fileList` is the run's file list; the progress line weighs each file by its size.
    LogPrinter(localisation::Translator& translator, std::ostream& out, std::ostream& err,
               LogForm form, packaging::FileSystem& fs, const std::vector<std::string>& fileList);

    std::string Translate(std::string_view english) override;
    std::string ToDisplay(std::string_view native) override;
    void OnEvent(const packaging::CompileEvent& event) override;
    void LetEventsThrough() override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool StopRequested() override;

    // Takes the progress line away, so what follows starts on a line of its own.
    void EndProgress();

    // The progress line's text: files and bytes done of the total, the rate, the time left.
    static std::string ProgressText(const std::string& translatedTemplate, std::size_t filesDone,
                                    std::size_t files, std::uint64_t bytesDone, std::uint64_t bytes,
                                    double seconds);

  private:
    using Clock = std::chrono::steady_clock;
    void FlushWhenDue();
    void Line(const std::string& text);
    void DrawProgress(bool whenDue);

    localisation::Translator& translator_;
    std::ostream& out_;
    std::ostream& err_;
    LogForm form_;
    packaging::FileSystem& fs_;
    const std::vector<std::string>& fileList_;
    Clock::time_point lastFlush_ = Clock::now();

    // The progress line: what it shows, and how long its last text was.
    std::vector<std::uint64_t> sizes_;
    std::uint64_t totalBytes_ = 0;
    std::size_t filesDone_ = 0;
    std::uint64_t bytesDone_ = 0;
    Clock::time_point started_;
    Clock::time_point lastDrawn_;
    std::size_t drawnLength_ = 0;
    bool encoding_ = false;
};

}  // namespace quillpack::cli
