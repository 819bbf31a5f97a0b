#include "cli/log_printer.h"

#include <algorithm>
#include <cstdio>

#include "cli/interrupts.h"
#include "localisation/interface_texts.h"
#include "packaging/duration_text.h"
#include "packaging/fill_in.h"
#include "platform/text_encoding.h"

namespace quillpack::cli {

using packaging::CompileStep;

namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(100);
// Files from this size on have their reads counted: smaller ones pass within one update.
constexpr std::uint64_t kWatchedSize = std::uint64_t{1} << 20;
// An estimate further out than this says nothing yet.
constexpr double kLongestEstimate = 100.0 * 3600;

std::string MiB(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// The columns a UTF-8 text takes: one a character, as the shipped languages write.
std::size_t ColumnsOf(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

LogPrinter::LogPrinter(localisation::Translator& translator, std::ostream& out, std::ostream& err,
                       LogForm form, packaging::FileSystem& fs,
                       const std::vector<std::string>& fileList, ReadCounter* reads,
                       Columns columns)
    : translator_(translator),
      out_(out),
      err_(err),
      form_(form),
      fs_(fs),
      fileList_(fileList),
      reads_(reads),
      columns_(std::move(columns)) {}

std::string LogPrinter::Translate(std::string_view english) {
    return translator_.Translate(english);
}

std::string LogPrinter::ToDisplay(std::string_view native) {
    return platform::NativeToUtf8(native);
}

std::string LogPrinter::ProgressText(const std::function<std::string(std::string_view)>& translate,
                                     const ProgressFigures& figures) {
    namespace texts = localisation::texts;
    const std::uint64_t done = std::min(figures.bytesDone, figures.bytes);
    // Until a second has been measured, a rate says little and its time left less.
    double rate = 0;
    double left = 0;
    bool known = figures.seconds >= 1.0 && done > 0;
    if (known) {
        rate = static_cast<double>(done) / figures.seconds;
        left = static_cast<double>(figures.bytes - done) / rate;
        known = left <= kLongestEstimate;
    }
    std::vector<std::string> values;
    if (!figures.writing) {
        values.push_back(std::to_string(figures.filesDone));
        values.push_back(std::to_string(figures.files));
    }
    values.push_back(MiB(done));
    values.push_back(MiB(figures.bytes));
    const char* form = nullptr;
    if (known) {
        values.push_back(MiB(static_cast<std::uint64_t>(rate)));
        values.push_back(packaging::DurationText(left));
        form = figures.writing ? texts::kCliWritingProgress : texts::kCliProgress;
    } else {
        form = figures.writing ? texts::kCliWritingProgressSoFar : texts::kCliProgressSoFar;
    }
    // The values are figures alone: none of them holds a "%s" of its own.
    std::string text = translate(form);
    for (const std::string& value : values)
        text = packaging::FillIn(text, value);
    return text;
}

std::string LogPrinter::FitToColumns(const std::string& text, std::optional<unsigned> columns) {
    if (!columns)
        return text;
    // The last column stays free: a terminal that reaches it may wrap on the next character.
    const std::size_t room = *columns > 1 ? *columns - 1 : 0;
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (seen == room)
            return text.substr(0, at);
        ++seen;
    }
    return text;
}

void LogPrinter::OnEvent(const packaging::CompileEvent& event) {
    if (form_ == LogForm::Lines) {
        out_ << event.logLine << '\n';
        FlushWhenDue();
        return;
    }
    switch (event.step) {
        case CompileStep::Found: {
            Line(event.logLine);
            sizes_.clear();
            watched_.clear();
            totalBytes_ = 0;
            std::vector<std::string> large;
            for (std::size_t i = 0; i < fileList_.size(); ++i) {
                sizes_.push_back(fs_.StampOf(fileList_[i]).value_or(packaging::FileStamp{}).size);
                totalBytes_ += sizes_.back();
                if (reads_ != nullptr && sizes_.back() >= kWatchedSize) {
                    watched_.push_back(i);
                    large.push_back(fileList_[i]);
                }
            }
            if (reads_ != nullptr)
                reads_->Watch(large);
            filesDone_ = 0;
            bytesDone_ = 0;
            started_ = Clock::now();
            stage_ = Stage::Encoding;
            return;
        }
        case CompileStep::Encoding:
            DrawProgress(event.fileIndex != 0);
            return;
        case CompileStep::Loading:
            filesDone_ = event.fileIndex + 1;
            if (event.fileIndex < sizes_.size())
                bytesDone_ += sizes_[event.fileIndex];
            DrawProgress(filesDone_ != fileList_.size());
            return;
        case CompileStep::AddingCode:
            stage_ = Stage::None;
            Line(event.logLine);
            return;
        default:
            Line(event.logLine);
            if (stage_ == Stage::Encoding)
                DrawProgress(false);
            return;
    }
}

void LogPrinter::OnWriting(std::uint64_t written, std::uint64_t total) {
    if (form_ == LogForm::Lines)
        return;
    if (stage_ != Stage::Writing) {
        stage_ = Stage::Writing;
        started_ = Clock::now();
    }
    written_ = written;
    toWrite_ = total;
    // A script written within the first update shows no line for it.
    if (!drawn_ && (written == 0 || written == total))
        return;
    DrawProgress(written != total);
}

void LogPrinter::Line(const std::string& text) {
    EndProgress();
    out_ << text << '\n';
    FlushWhenDue();
}

std::uint64_t LogPrinter::BytesInFlight() {
    // Files are done in list order: those from filesDone_ on may be partly read.
    std::uint64_t bytes = 0;
    for (std::size_t k = watched_.size(); k-- > 0 && watched_[k] >= filesDone_;)
        bytes += std::min(reads_->BytesRead(k), sizes_[watched_[k]]);
    return bytes;
}

void LogPrinter::DrawProgress(bool whenDue) {
    const Clock::time_point now = Clock::now();
    if (whenDue && drawn_ && now - lastDrawn_ < kFlushInterval)
        return;
    lastDrawn_ = now;
    ProgressFigures figures;
    figures.seconds = std::chrono::duration<double>(now - started_).count();
    if (stage_ == Stage::Writing) {
        figures.writing = true;
        figures.bytesDone = written_;
        figures.bytes = toWrite_;
    } else {
        figures.filesDone = filesDone_;
        figures.files = fileList_.size();
        figures.bytesDone = bytesDone_ + BytesInFlight();
        figures.bytes = totalBytes_;
    }
    // The width is asked each time, so the line follows a resize of the terminal.
    const std::optional<unsigned> columns = columns_ ? columns_() : std::nullopt;
    const std::string text = FitToColumns(
        ProgressText([&](std::string_view english) { return translator_.Translate(english); },
                     figures),
        columns);
    const std::size_t shown = ColumnsOf(text);
    // Blanks cover what a longer text before left on the line, as far as the line reaches.
    const std::size_t cover = CoveredColumns(columns);
    out_ << '\r' << text;
    if (shown < cover)
        out_ << std::string(cover - shown, ' ');
    drawn_ = true;
    drawnColumns_ = shown;
    out_.flush();
    lastFlush_ = now;
}

// What the last text left on the line, within the width the terminal has now.
std::size_t LogPrinter::CoveredColumns(std::optional<unsigned> columns) const {
    if (!columns)
        return drawnColumns_;
    return std::min<std::size_t>(drawnColumns_, *columns > 1 ? *columns - 1 : 0);
}

void LogPrinter::EndProgress() {
    if (!drawn_)
        return;
    out_ << '\r' << std::string(CoveredColumns(columns_ ? columns_() : std::nullopt), ' ') << '\r';
    out_.flush();
    drawn_ = false;
    drawnColumns_ = 0;
}

void LogPrinter::EndStoppedProgress() {
    // The terminal shows "^C" where the line stood; the shell's prompt goes below it.
    if (form_ != LogForm::ProgressLine)
        return;
    out_ << '\n';
    out_.flush();
    drawn_ = false;
    drawnColumns_ = 0;
}

void LogPrinter::LetEventsThrough() {
    // Within one large file the bytes, the time and the rate still move on.
    if (drawn_)
        DrawProgress(true);
    else
        FlushWhenDue();
}

void LogPrinter::ShowMessage(const std::string& text) {
    EndProgress();
    out_.flush();
    err_ << "quillpack-cli: " << text << "\n";
}

void LogPrinter::ShowError(const std::string& text) {
    EndProgress();
    out_.flush();
    err_ << "quillpack-cli: " << text << "\n";
}

// "prog: what failed: why", as the system's own tools say it.
void LogPrinter::ShowFileError(const std::string& message, const std::string& reason) {
    if (reason.empty()) {
        ShowError(packaging::ErrorBoxText(message));
        return;
    }
    ShowError(message + ": " + reason);
}

bool LogPrinter::StopRequested() {
    // The signal handler only notes the signal; the run learns of it by asking here.
    return PendingInterrupt() != 0;
}

// Two lines a file, each flushed alone, cost more than a small file's encoding: the log is
// flushed when 100 ms have passed, so progress still shows.
void LogPrinter::FlushWhenDue() {
    const Clock::time_point now = Clock::now();
    if (now - lastFlush_ >= kFlushInterval) {
        out_.flush();
        lastFlush_ = now;
    }
}

}  // namespace quillpack::cli
