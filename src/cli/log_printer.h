#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/read_counter.h"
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

// What the progress line shows: files and bytes done of all, and how long it has measured.
struct ProgressFigures {
    bool writing = false;  // the script is written: bytes alone, no files
    std::size_t filesDone = 0;
    std::size_t files = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytes = 0;
    double seconds = 0;
};

// A compile run as the command line shows it: the log on `out`, the messages on `err`, a stop
// asked for by a signal.
class LogPrinter final : public packaging::CompileObserver {
  public:
    // The terminal's width now, in columns; nullopt where it cannot be told.
    using Columns = std::function<std::optional<unsigned>()>;

    // `fileList` is the run's file list; the progress line weighs each file by its size, and
    // counts what `reads`, when given, has read of the large ones.
    LogPrinter(localisation::Translator& translator, std::ostream& out, std::ostream& err,
               LogForm form, packaging::FileSystem& fs, const std::vector<std::string>& fileList,
               ReadCounter* reads = nullptr, Columns columns = {});

    std::string Translate(std::string_view english) override;
    std::string ToDisplay(std::string_view native) override;
    void OnEvent(const packaging::CompileEvent& event) override;
    void LetEventsThrough() override;
    void OnWriting(std::uint64_t written, std::uint64_t total) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowFileError(const std::string& message, const std::string& reason) override;
    bool StopRequested() override;

    // Takes the progress line away, so what follows starts on a line of its own.
    void EndProgress();
    // After a stop by a signal: the progress line stays as it was last drawn, and the line
    // is ended, so that the shell's prompt does not follow it (or the "^C") on that line.
    void EndStoppedProgress();

    // The progress line's text. The rate and the time left appear once they can be known:
    // after a second of measuring, with bytes done.
    static std::string ProgressText(const std::function<std::string(std::string_view)>& translate,
                                    const ProgressFigures& figures);
    // The text cut to what a terminal of `columns` columns shows on one line without
    // wrapping; whole when the width is not known.
    static std::string FitToColumns(const std::string& text, std::optional<unsigned> columns);

  private:
    using Clock = std::chrono::steady_clock;
    enum class Stage { None, Encoding, Writing };

    void FlushWhenDue();
    void Line(const std::string& text);
    void DrawProgress(bool whenDue);
    std::uint64_t BytesInFlight();
    std::size_t CoveredColumns(std::optional<unsigned> columns) const;

    localisation::Translator& translator_;
    std::ostream& out_;
    std::ostream& err_;
    LogForm form_;
    packaging::FileSystem& fs_;
    const std::vector<std::string>& fileList_;
    ReadCounter* reads_;
    Columns columns_;
    Clock::time_point lastFlush_ = Clock::now();

    // The progress line: what it shows, and how many columns its last text took.
    Stage stage_ = Stage::None;
    std::vector<std::uint64_t> sizes_;
    std::uint64_t totalBytes_ = 0;
    std::size_t filesDone_ = 0;
    std::uint64_t bytesDone_ = 0;  // of the files done
    // The large files, whose reads are counted, by their index in the file list.
    std::vector<std::size_t> watched_;
    std::uint64_t written_ = 0;
    std::uint64_t toWrite_ = 0;
    Clock::time_point started_;
    Clock::time_point lastDrawn_;
    bool drawn_ = false;
    std::size_t drawnColumns_ = 0;
};

}  // namespace quillpack::cli
