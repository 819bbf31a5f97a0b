/*
 * Measures how far a run has come and shows it in the window's bar, text and caption. The counting
 * file system adds up bytes as sources are read, on whatever thread; CompileProgress sets the
 * totals when the Found event arrives, and Show() turns the counter into figures and a time left.
 * Show() touches a control only where its value changed, and the destructor puts the window's own
 * caption back. The counter is never reset, so each run works from the difference to its value at
 * the start.
 */
#include "forms/compile_progress.h"

#include <algorithm>
#include <cstdio>

#include "localisation/interface_texts.h"
#include "packaging/duration_text.h"
#include "packaging/fill_in.h"

namespace quillpack::forms {

namespace texts = localisation::texts;
using packaging::CompileStep;

namespace {

// Passes each call on to the inner source and adds the bytes that Read and ReadAt deliver to a
// counter shared by all files. The counter is held by reference, so the file system must outlive
// its sources.
class CountingSource final : public packaging::ByteSource {
  public:
    CountingSource(std::unique_ptr<packaging::ByteSource> inner, std::atomic<std::uint64_t>& read)
        : inner_(std::move(inner)), read_(read) {}
    std::size_t Read(void* buffer, std::size_t n) override {
        return Count(inner_->Read(buffer, n));
    }
    std::optional<packaging::FileStamp> Stamp() override { return inner_->Stamp(); }
    std::optional<packaging::FileMeta> Meta() override { return inner_->Meta(); }
    std::optional<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        std::optional<std::size_t> got = inner_->ReadAt(offset, buffer, n);
        if (got)
            Count(*got);
        return got;
    }

  private:
    // Returns its argument, so that Read can count and return in one expression.
    std::size_t Count(std::size_t n) {
        read_.fetch_add(n, std::memory_order_relaxed);
        return n;
    }

    std::unique_ptr<packaging::ByteSource> inner_;
    std::atomic<std::uint64_t>& read_;
};

// One decimal: 1,572,864 bytes give "1.5".
std::string MiB(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

std::unique_ptr<packaging::ByteSource> CountingFileSystem::OpenRead(const std::string& path) {
    return std::make_unique<CountingSource>(inner_.OpenRead(path), read_);
}

// The files prepared here are counted by the sizes in their stamps, as their bytes need not pass
// through a CountingSource. Jobs left NotDone or without a stamp add nothing, and a refusal by the
// inner system leaves the counter alone.
bool CountingFileSystem::PrepareScratchJobs(packaging::ScratchJob* jobs, std::size_t count,
                                            std::size_t largest, packaging::SmallEncoder encode,
                                            std::uint64_t (*textRoom)(std::uint64_t n)) {
    if (!inner_.PrepareScratchJobs(jobs, count, largest, encode, textRoom))
        return false;
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (jobs[i].state != packaging::ScratchJob::State::NotDone && jobs[i].sourceStamp)
            read += jobs[i].sourceStamp->size;
    }
    // Added once for the whole batch, so the progress moves on by all its files together.
    read_.fetch_add(read, std::memory_order_relaxed);
    return true;
}

// 1,500 of 4,000 bytes give 375. The cap keeps the result at 1000 or less when more was read than
// the total says, and with neither bytes nor files it is 0.
int ProgressFigures::Permille() const {
    if (bytes > 0)
        return static_cast<int>(std::min<std::uint64_t>(bytesDone, bytes) * 1000 / bytes);
    if (files > 0)
        return static_cast<int>(std::min(filesDone, files) * 1000 / files);
    return 0;
}

// 30 MiB of 120 MiB in 10 s is 3 MiB/s, so the other 90 MiB take 30 s. The guards also keep the
// rate above zero and the unsigned subtraction from wrapping.
std::optional<double> SecondsLeft(std::uint64_t bytesDone, std::uint64_t bytes, double seconds) {
    if (seconds < 1.0 || bytesDone == 0 || bytesDone > bytes)
        return std::nullopt;
    const double rate = static_cast<double>(bytesDone) / seconds;
    return static_cast<double>(bytes - bytesDone) / rate;
}

std::string Duration(double seconds) {
    return packaging::DurationText(seconds);
}

std::string ProgressText(const ProgressFigures& figures, localisation::Translator& translator) {
    using packaging::FillInBoth;
    std::string text = FillInBoth(translator.Translate(texts::kProgressFiles),
                                  std::to_string(figures.filesDone), std::to_string(figures.files));
    text += '\n';
    text += FillInBoth(translator.Translate(texts::kProgressBytes), MiB(figures.bytesDone),
                       MiB(figures.bytes));
    if (figures.secondsLeft) {
        text += ", ";
        text += packaging::FillIn(translator.Translate(texts::kProgressLeft),
                                  Duration(*figures.secondsLeft));
    }
    return text;
}

// Fills the template in one pass: "%s%% - %s" with 42 and "Main" gives "42% - Main". Inserted text
// is not scanned again, so a percent sign in the caption stays as it is. A third "%s" or a lone
// "%" is copied unchanged.
std::string ProgressCaption(const std::string& translatedTemplate, int percent,
                            const std::string& caption) {
    const std::string values[] = {std::to_string(percent), caption};
    std::size_t next = 0;
    std::string text;
    for (std::size_t at = 0; at < translatedTemplate.size(); ++at) {
        const char c = translatedTemplate[at];
        if (c == '%' && at + 1 < translatedTemplate.size()) {
            const char kind = translatedTemplate[at + 1];
            if (kind == '%' || (kind == 's' && next < std::size(values))) {
                text += kind == '%' ? std::string("%") : values[next++];
                // Steps onto the second character of the pair; the loop's own increment then
                // passes it.
                ++at;
                continue;
            }
        }
        text += c;
    }
    return text;
}

// The file list and the listed sizes are kept by reference and read only when Found arrives, so
// they may be filled after construction but must outlive this object. The caption is taken now,
// before any percentage is in it.
CompileProgress::CompileProgress(FormView& view, Controls controls,
                                 localisation::Translator& translator, Clock clock,
                                 const CountingFileSystem& counted,
                                 const std::vector<std::string>& fileList,
                                 const std::vector<std::optional<std::uint64_t>>& listedSizes)
    : view_(view),
      controls_(controls),
      translator_(translator),
      clock_(std::move(clock)),
      counted_(counted),
      fileList_(fileList),
      listedSizes_(listedSizes),
      caption_(view.Text(kWindow)) {}

CompileProgress::~CompileProgress() {
    view_.SetProgress(controls_.bar, -1);
    view_.SetProgress(kWindow, -1);
    view_.SetText(controls_.text, {});
    // A caption changed meanwhile (another language) is the one to keep.
    if (!shownCaption_.empty() && view_.Text(kWindow) == shownCaption_)
        view_.SetText(kWindow, caption_);
}

void CompileProgress::OnEvent(const packaging::CompileEvent& event, packaging::FileSystem& fs,
                              const std::function<bool()>& opening) {
    switch (event.step) {
        case CompileStep::Found:
            figures_ = ProgressFigures{};
            figures_.files = fileList_.size();
            // Listed sizes are matched by index, so they count only when there are as many as
            // files. An entry without a value is looked up like the rest.
            for (std::size_t i = 0; i < fileList_.size(); ++i) {
                // Under Wine a call a file took 38 s of a 50,000-file Compile.
                if (listedSizes_.size() == fileList_.size() && listedSizes_[i]) {
                    figures_.bytes += *listedSizes_[i];
                    continue;
                }
                if (opening && !opening())
                    break;
                // A file that gives no stamp counts as 0 bytes.
                figures_.bytes += fs.StampOf(fileList_[i]).value_or(packaging::FileStamp{}).size;
            }
            // Taken after the sizing, so the time spent on it does not lower the rate. With the
            // counter at 700 now and 900 later, 200 bytes are done.
            readBefore_ = counted_.BytesRead();
            started_ = clock_();
            counting_ = true;
            break;
        case CompileStep::Loading:
            // The index starts at 0, so the first file makes it 1.
            figures_.filesDone = event.fileIndex + 1;
            break;
        case CompileStep::AddingCode:
            // Every file is in; what remains is writing.
            figures_.filesDone = figures_.files;
            figures_.bytesDone = figures_.bytes;
            figures_.secondsLeft.reset();
            // Otherwise the next Show() would replace the full byte count with the counter's and
            // bring a time left back.
            counting_ = false;
            break;
        default:
            break;
    }
}

void CompileProgress::Show() {
    if (counting_) {
        // A file read twice (it changed meanwhile) counts once.
        figures_.bytesDone = std::min(figures_.bytes, counted_.BytesRead() - readBefore_);
        const double seconds = std::chrono::duration<double>(clock_() - started_).count();
        figures_.secondsLeft = SecondsLeft(figures_.bytesDone, figures_.bytes, seconds);
    }
    // Holds before Found and for an empty list: the window stays untouched.
    if (figures_.files == 0)
        return;
    const int permille = figures_.Permille();
    // shownPermille_ starts at -1, so the first call draws even 0.
    if (permille != shownPermille_) {
        shownPermille_ = permille;
        view_.SetProgress(controls_.bar, permille);
        view_.SetProgress(kWindow, permille);
    }
    if (std::string text = ProgressText(figures_, translator_); text != shownText_) {
        view_.SetText(controls_.text, text);
        shownText_ = std::move(text);
    }
    // Another language meanwhile brings a caption of its own.
    const std::string now = view_.Text(kWindow);
    // The window should still hold what was set last, or its own caption before that. Anything
    // else was set from outside and becomes the new base: after "42% - Main", a caption "Haupt"
    // leads to "42% - Haupt".
    if (now != (shownCaption_.empty() ? caption_ : shownCaption_))
        caption_ = now;
    // The division rounds down: 999 thousandths show as 99, and 100 appears only at 1000.
    std::string caption =
        ProgressCaption(translator_.Translate(texts::kProgressCaption), permille / 10, caption_);
    if (caption != now)
        view_.SetText(kWindow, caption);
    // Kept for the next call's comparison and for the destructor, which restores the caption only
    // if the window still shows this one.
    shownCaption_ = std::move(caption);
}

}  // namespace quillpack::forms
