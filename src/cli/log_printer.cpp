/*
 * Turns packing events into output in one of two forms: each event's log line as it comes, or, for
 * a terminal, a progress line redrawn in place between the lines worth keeping. That line is
 * temporary: in the terminal form, text is printed only after EndProgress has wiped it, and a
 * drawn length of 0 means none is standing. The totals and the clock are set at Found, advanced at
 * Loading and no longer shown from AddingCode on, so the events must come in that order.
 */
#include "cli/log_printer.h"

#include <cstdio>

#include "cli/interrupts.h"
#include "localisation/interface_texts.h"
#include "packaging/fill_in.h"
#include "platform/text_encoding.h"

namespace quillpack::cli {

using packaging::CompileStep;

namespace {

// Limits both the flushing of the log and the redrawing of the progress line.
constexpr auto kFlushInterval = std::chrono::milliseconds(100);

std::string MiB(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string Duration(double seconds) {
    // Adding 0.5 rounds to the nearest second before splitting, so 59.6 gives "1:00" and never
    // "0:60". 3725 seconds give "1:02:05".
    const auto whole = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

LogPrinter::LogPrinter(localisation::Translator& translator, std::ostream& out, std::ostream& err,
                       LogForm form, packaging::FileSystem& fs,
                       const std::vector<std::string>& fileList)
    : translator_(translator), out_(out), err_(err), form_(form), fs_(fs), fileList_(fileList) {}

std::string LogPrinter::Translate(std::string_view english) {
    return translator_.Translate(english);
}

std::string LogPrinter::ToDisplay(std::string_view native) {
    return platform::NativeToUtf8(native);
}

std::string LogPrinter::ProgressText(const std::string& translatedTemplate, std::size_t filesDone,
                                     std::size_t files, std::uint64_t bytesDone,
                                     std::uint64_t bytes, double seconds) {
    // The rate is the average since the start: 50 of 200 MiB in 10 s make 5 MiB/s, so the
    // remaining 150 take "0:30". With no time or no bytes yet there is no estimate. `bytesDone`
    // must not exceed `bytes`, as the subtraction is unsigned.
    const double rate = seconds > 0 ? static_cast<double>(bytesDone) / seconds : 0;
    const std::string left =
        rate > 0 ? Duration(static_cast<double>(bytes - bytesDone) / rate) : "-:--";
    // The values are figures alone: none of them holds a "%s" of its own.
    std::string text = translatedTemplate;
    // Each pass fills one placeholder, so the template must take the values in this order.
    for (const std::string& value :
         {std::to_string(filesDone), std::to_string(files), MiB(bytesDone), MiB(bytes),
          MiB(static_cast<std::uint64_t>(rate)), left})
        text = packaging::FillIn(text, value);
    return text;
}

void LogPrinter::OnEvent(const packaging::CompileEvent& event) {
    if (form_ == LogForm::Lines) {
        out_ << event.logLine << '\n';
        FlushWhenDue();
        return;
    }
    switch (event.step) {
        case CompileStep::Found:
            Line(event.logLine);
            sizes_.clear();
            totalBytes_ = 0;
            for (const std::string& path : fileList_) {
                // Kept in the order of the file list, since Loading looks sizes up by file index.
                // A file without a stamp counts as 0 bytes.
                sizes_.push_back(fs_.StampOf(path).value_or(packaging::FileStamp{}).size);
                totalBytes_ += sizes_.back();
            }
            filesDone_ = 0;
            bytesDone_ = 0;
            started_ = Clock::now();
            encoding_ = true;
            return;
        case CompileStep::Encoding:
            // The first file draws at once; later ones may be skipped by the interval.
            DrawProgress(event.fileIndex != 0);
            return;
        case CompileStep::Loading:
            filesDone_ = event.fileIndex + 1;
            if (event.fileIndex < sizes_.size())
                bytesDone_ += sizes_[event.fileIndex];
            // The last file is drawn regardless of the interval, so that the line ends on the full
            // count.
            DrawProgress(filesDone_ != fileList_.size());
            return;
        case CompileStep::AddingCode:
            EndProgress();
            encoding_ = false;
            Line(event.logLine);
            return;
        default:
            Line(event.logLine);
            // Line has wiped the progress, so while files are being encoded it is drawn again
            // below the message.
            if (encoding_)
                DrawProgress(false);
            return;
    }
}

void LogPrinter::Line(const std::string& text) {
    EndProgress();
    out_ << text << '\n';
    FlushWhenDue();
}

void LogPrinter::DrawProgress(bool whenDue) {
    const Clock::time_point now = Clock::now();
    // Only a line still standing may be left as it is; once wiped, it is redrawn at once.
    if (whenDue && drawnLength_ > 0 && now - lastDrawn_ < kFlushInterval)
        return;
    lastDrawn_ = now;
    const std::string text = ProgressText(translator_.Translate(localisation::texts::kCliProgress),
                                          filesDone_, fileList_.size(), bytesDone_, totalBytes_,
                                          std::chrono::duration<double>(now - started_).count());
    // Blanks cover what a longer text before left on the line.
    out_ << '\r' << text;
    // A text of 37 bytes after one of 40 is followed by 3 blanks.
    if (text.size() < drawnLength_)
        out_ << std::string(drawnLength_ - text.size(), ' ');
    drawnLength_ = text.size();
    out_.flush();
    lastFlush_ = now;
}

void LogPrinter::EndProgress() {
    if (drawnLength_ == 0)
        return;
    out_ << '\r' << std::string(drawnLength_, ' ') << '\r';
    out_.flush();
    drawnLength_ = 0;
}

void LogPrinter::LetEventsThrough() {
    // Within one large file the time and the rate still move on.
    if (drawnLength_ > 0)
        DrawProgress(true);
    else
        FlushWhenDue();
}

void LogPrinter::ShowMessage(const std::string& text) {
    EndProgress();
    // EndProgress flushes only if a progress line stood, so log text still buffered is pushed out
    // here, ahead of the message on the other stream.
    out_.flush();
    err_ << text << "\n";
}

void LogPrinter::ShowError(const std::string& text) {
    EndProgress();
    out_.flush();
    err_ << text << "\n";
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
