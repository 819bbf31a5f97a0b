#include "packaging/compile_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <numeric>
#include <optional>

#include "packaging/base64_lines.h"
#include "packaging/buffered_stream.h"
#include "packaging/collection.h"
#include "packaging/cpus.h"
#include "packaging/deflate_text.h"
#include "packaging/encode_pool.h"
#include "packaging/file_error.h"
#include "packaging/installer_format.h"
#include "packaging/parallel_work.h"
#include "packaging/run_texts.h"
#include "packaging/script_stream.h"

namespace quillpack::packaging {

namespace {

constexpr int kMaxNameTries = 1000;
// From this size on the script is written by several threads at once where the system lets
// them; below it, starting the threads costs more than they save.
constexpr std::uint64_t kPlacedScript = 2 * kPlacedStretch;

// "X.~tmp", then "X.1.~tmp" and on; where such a name would be longer than the system takes, a
// short name in the same folder.
std::string CandidateName(const FileSystem& fs, const std::string& base, int attempt) {
    std::string name = base;
    if (attempt > 0)
        name += "." + std::to_string(attempt);
    name += kTemporarySuffix;
    const std::size_t cut = base.rfind(fs.Separator());
    const std::size_t nameLength = name.size() - (cut == std::string::npos ? 0 : cut + 1);
    if (nameLength <= fs.MaxNameLength() && name.size() <= fs.MaxPathLength())
        return name;
    const std::string folder = cut == std::string::npos ? std::string() : base.substr(0, cut + 1);
    return folder + "~qp" + std::to_string(attempt) + std::string(kTemporarySuffix);
}

// Runs `attempt(name, try)` on the names beside `base` until one is free. A name that is
// taken, by a project file or by anything else, is never replaced: `attempt` creates
// exclusively, and a refusal where something stands moves on to the next name.
template <class Attempt>
auto OnFreeName(FileSystem& fs, const std::string& base, Attempt attempt) {
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        const std::string name = CandidateName(fs, base, tries);
        if (name.size() > fs.MaxPathLength())
            throw FileError(FileError::Kind::PathTooLong, name);
        try {
            return attempt(name, tries);
        } catch (const FileError& error) {
            if (error.kind() != FileError::Kind::CannotCreate || !fs.Exists(name))
                throw;
        }
    }
    throw FileError(FileError::Kind::CannotCreate, CandidateName(fs, base, 0));
}

// Encodes one project file into a temporary file of its own and reads the text back;
// `file.temporaryTry` learns which name it took as soon as the file exists.
void PrepareFile(FileSystem& fs, const std::string& path, PreparedFile& file,
                 const EncodeProgress& progress, unsigned threads) {
    EncodedScratch encoded = OnFreeName(fs, path, [&](const std::string& name, int tries) {
        file.temporaryTry = tries;
        try {
            return EncodeFileToScratch(fs, path, name, CreateMode::Exclusive, progress, threads);
        } catch (const FileError& error) {
            // Neither an unopenable source nor a refused creation leaves a file of ours.
            if (error.kind() == FileError::Kind::CannotOpen ||
                error.kind() == FileError::Kind::CannotCreate) {
                file.temporaryTry = -1;
            }
            throw;
        }
    });
    file.length = encoded.length;
    file.sourceStamp = encoded.sourceStamp;
    file.failedReadingBack = true;
    file.text = encoded.file->ReadBack();
    file.failedReadingBack = false;
}

// A compressed installer's file: deflated in memory, with no temporary file.
void PrepareDeflated(FileSystem& fs, const std::string& path, PreparedFile& file, DeflateForm form,
                     const EncodeProgress& progress, unsigned threads) {
    DeflatedText deflated = DeflateFile(fs, path, form, progress, threads);
    file.sourceStamp = deflated.sourceStamp;
    file.length = deflated.text.size();
    file.text = std::move(deflated.text);
    file.deflated = std::move(deflated.entry);
    file.start = std::move(deflated.start);
}

// Files up to this size are prepared many at once where the system can: a batch holds them
// and their texts whole.
constexpr std::size_t kBatchedFile = 32 << 10;

std::uint64_t TextRoom(std::uint64_t n) {
    return EncodedSize(n) + 2;
}

// The small files of a run of one folder, prepared together where the system can; what a
// file's preparation alone would leave, a failure or a temporary, it leaves the same way.
void PrepareMany(FileSystem& fs, const std::vector<std::string>& list, std::size_t begin,
                 std::size_t count, PreparedFile* const* files, char* done) {
    std::vector<ScratchJob> jobs(count);
    for (std::size_t i = 0; i < count; ++i) {
        jobs[i].source = &list[begin + i];
        jobs[i].temporary = CandidateName(fs, list[begin + i], 0);
    }
    if (!fs.PrepareScratchJobs(jobs.data(), count, kBatchedFile, EncodeBytes, TextRoom))
        return;
    for (std::size_t i = 0; i < count; ++i) {
        ScratchJob& job = jobs[i];
        PreparedFile& file = *files[i];
        if (job.state == ScratchJob::State::NotDone)
            continue;
        file.temporaryTry = 0;
        file.sourceStamp = job.sourceStamp;
        file.length = job.length;
        if (job.state == ScratchJob::State::Done) {
            file.text = std::move(job.text);
        } else {
            file.failure = std::make_exception_ptr(
                FileError::WithReason(job.failure, job.temporary, job.reason));
            file.failedReadingBack = job.failedReadingBack;
        }
        done[i] = 1;
    }
}

// Encodes one project file straight into memory: nothing is made beside it.
void PrepareInMemory(FileSystem& fs, const std::string& path, PreparedFile& file,
                     const EncodeProgress& progress, unsigned threads) {
    EncodedText encoded = EncodeFileToText(fs, path, progress, threads);
    file.sourceStamp = encoded.sourceStamp;
    file.length = encoded.text.size();
    file.text = std::move(encoded.text);
}

// One file's text by its road: deflated, in memory, or in its temporary file.
void PrepareOne(FileSystem& fs, TextRoad road, const std::optional<DeflateForm>& deflate,
                const std::string& path, PreparedFile& file, const EncodeProgress& progress,
                unsigned threads) {
    if (deflate) {
        PrepareDeflated(fs, path, file, *deflate, progress, threads);
    } else if (road == TextRoad::InMemory) {
        PrepareInMemory(fs, path, file, progress, threads);
    } else {
        PrepareFile(fs, path, file, progress, threads);
    }
}

// Either on the calling thread, with its failure kept as a worker keeps it.
void PrepareHere(FileSystem& fs, TextRoad road, const std::optional<DeflateForm>& deflate,
                 const std::string& path, PreparedFile& file, const EncodeProgress& progress,
                 unsigned threads) {
    try {
        PrepareOne(fs, road, deflate, path, file, progress, threads);
    } catch (const FileError&) {
        file.failure = std::current_exception();
    } catch (const std::bad_alloc&) {
        file.failure = std::current_exception();
    }
}

// A script, or a data file, written beside its place and moved there once complete, so a
// failure never leaves a truncated script where a good one stood. A part that cannot be
// removed goes to `leftBehind`.
class ScriptPart {
  public:
    // Throws FileError(CannotCreate) for the output where no part can be made beside it.
    ScriptPart(FileSystem& fs, const std::string& outputPath, std::vector<std::string>& leftBehind)
        : fs_(fs), outputPath_(outputPath), leftBehind_(leftBehind) {
        try {
            sink_ = OnFreeName(fs, outputPath, [&](const std::string& name, int) {
                name_ = name;
                return fs.Create(name, CreateMode::Exclusive);
            });
        } catch (const FileError& error) {
            throw error.As(FileError::Kind::CannotCreate, outputPath);
        }
    }
    ~ScriptPart() {
        if (!placed_)
            Drop();
    }
    ScriptPart(const ScriptPart&) = delete;
    ScriptPart& operator=(const ScriptPart&) = delete;

    ByteSink& Sink() { return *sink_; }
    // Closes the part and moves it into place. Throws FileError(CannotWrite) where it could
    // not be stored, FileError(CannotCreate) where it could not be moved.
    void Place() {
        try {
            sink_->Close();
        } catch (const FileError& error) {
            throw error.As(FileError::Kind::CannotWrite, outputPath_);
        }
        sink_.reset();
        if (std::string reason; !fs_.Rename(name_, outputPath_, &reason))
            throw FileError::WithReason(FileError::Kind::CannotCreate, outputPath_, reason);
        placed_ = true;
    }

  private:
    void Drop() {
        sink_.reset();
        if (!fs_.Remove(name_) && fs_.IsFile(name_))
            leftBehind_.push_back(name_);
    }

    FileSystem& fs_;
    const std::string& outputPath_;
    std::vector<std::string>& leftBehind_;
    std::string name_;
    std::unique_ptr<ByteSink> sink_;
    bool placed_ = false;
};

// Told the bytes stored since its last call, at least every few megabytes; throws to stop the
// writing.
using WriteStep = std::function<void(std::uint64_t stored)>;
constexpr std::size_t kWriteSlice = std::size_t{4} << 20;

// Writes the script through a part of its own; see ScriptPart.
void WriteScript(FileSystem& fs, const ScriptBuffer& script, const std::string& outputPath,
                 unsigned workers, const WriteStep& step, std::vector<std::string>& leftBehind) {
    ScriptPart part(fs, outputPath, leftBehind);
    try {
        PlacedWriting* placed = nullptr;
        if (script.Size() >= kPlacedScript && workers > 1)
            placed = part.Sink().PlaceAll(script.Size());
        if (placed != nullptr) {
            std::vector<std::string_view> texts;
            texts.reserve(script.Pieces().size());
            for (const TextBlock& piece : script.Pieces())
                texts.push_back(piece.view());
            std::atomic<std::uint64_t> stored{0};
            std::uint64_t told = 0;
            const auto tell = [&] {
                const std::uint64_t now = stored.load(std::memory_order_relaxed);
                step(now - told);
                told = now;
            };
            PlaceInParallel(*placed, texts, workers, tell, &stored);
            tell();
        } else {
            BufferedSink buffered(part.Sink());
            // A large file's text is one piece: it goes in slices, so that a stop is seen soon.
            for (const TextBlock& piece : script.Pieces()) {
                std::size_t at = 0;
                do {
                    const std::size_t n = std::min(kWriteSlice, piece.size() - at);
                    buffered.Write(piece.data() + at, n);
                    at += n;
                    step(n);
                } while (at < piece.size());
            }
            buffered.Flush();
        }
    } catch (const FileError& error) {
        throw error.As(FileError::Kind::CannotWrite, outputPath);
    }
    part.Place();
}

// The data files of the script's name that an earlier build left beside it and this one did not
// write (more volumes, or another layout): they would be uploaded with the new ones. Only
// files of ours go.
void RemoveStaleDataFiles(FileSystem& fs, const std::string& folder, const std::string& script,
                          const std::vector<std::string>& written,
                          const std::function<void(const std::string&)>& removed) {
    std::vector<FolderEntry> entries;
    if (!fs.ListFolder(folder, entries))
        return;
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
        const std::string path = JoinPath(folder, entry.name, fs.Separator());
        if (!IsDataFileOf(path, script) ||
            std::find(written.begin(), written.end(), path) != written.end() || !fs.IsFile(path) ||
            OwnFileKindAt(fs, path) != OwnFile::DataFile)
            continue;
        if (fs.Remove(path))
            removed(entry.name);
    }
}

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool TrimmedIsEmpty(std::string_view text) {
    for (char c : text) {
        if (!IsBlankOrControl(c))
            return false;
    }
    return true;
}

// Characters that no file name can hold: on Windows also those its file systems reserve.
bool HoldsForbiddenCharacter(std::string_view name, char separator) {
    constexpr std::string_view kWindowsReserved = "\\/:*?\"<>|";
    for (char c : name) {
        if (c == '/' || c == '\0')
            return true;
        if (separator == '\\' && (kWindowsReserved.find(c) != std::string_view::npos ||
                                  static_cast<unsigned char>(c) < 32))
            return true;
    }
    return false;
}

const char* FirstFailedCheck(const CompileInputs& inputs, const FileSystem& fs) {
    if (inputs.projectDir.empty())
        return texts::kNoProjectFolder;
    if (TrimmedIsEmpty(inputs.projectName))
        return texts::kNoProjectName;
    if (inputs.indexFile.empty())
        return texts::kNoFirstFile;
    // The installer sends the browser to the first file by its name inside the project.
    if (!LiesInFolder(inputs.indexFile, inputs.projectDir, fs.Separator()))
        return texts::kFirstFileOutside;
    // The name names the installer file: a separator in it would write elsewhere.
    if (HoldsForbiddenCharacter(inputs.projectName, fs.Separator()))
        return texts::kNameNotAFileName;
    if (inputs.projectName.size() + kScriptSuffix.size() > fs.MaxNameLength())
        return texts::kNameTooLong;
    return nullptr;
}

// Names that a Windows server reads as a path of their own, or as a stream of a file.
bool TroublesWindows(std::string_view relativeName) {
    return relativeName.find_first_of("\\:") != std::string_view::npos;
}

// Whether a short list is nearly all one file: its encoding cannot be shared, and on a worker
// it measured slower than on the calling thread. Long lists are not looked at, for the cost.
bool OneFileDominates(FileSystem& fs, const std::vector<std::string>& files) {
    constexpr std::size_t kLookedAt = 64;
    if (files.size() > kLookedAt)
        return false;
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    for (const std::string& path : files) {
        const std::uint64_t size = fs.StampOf(path).value_or(FileStamp{}).size;
        total += size;
        largest = std::max(largest, size);
    }
    return total > 0 && largest >= total / 10 * 9;
}

// File entries, the project variables and the code block.
class OrdinaryLayout final : public ScriptLayout {
  public:
    OrdinaryLayout(const CompileInputs& inputs, const std::string& codeBlock, char separator)
        : inputs_(inputs), codeBlock_(codeBlock), separator_(separator) {}
    void AppendEntry(ScriptBuffer& script, std::string_view relativeName, const std::string&,
                     TextBlock&& text) override {
        script.Append(kCrLf);
        script.Append(FileEntryHead(relativeName));
        script.Append(std::move(text));
        script.Append(kFileEntryTail);
    }
    void AppendDeflatedEntry(ScriptBuffer& script, std::string_view relativeName,
                             const std::string&, TextBlock&& text,
                             const DeflatedEntry& entry) override {
        script.Append(kCrLf);
        script.Append(DeflatedEntryHead(relativeName, entry.size, entry.crc));
        script.Append(std::move(text));
        script.Append(kDeflatedEntryTail);
    }
    // The entry of a file whose text is encoded straight into the script's file, where the
    // script is streamed there; false, with nothing appended, where it cannot be.
    bool AppendPlacedEntry(ScriptBuffer& script, std::string_view relativeName,
                           PlacedEncoding& file, const EncodeProgress& progress) {
        const std::string head = std::string(kCrLf) + FileEntryHead(relativeName);
        const auto fill = [&](PlacedWriting& target) {
            const std::string_view view = head;
            target.Place(0, &view, 1);
            file.EncodeInto(target, head.size(), progress);
        };
        if (!script.AppendPlaced(head.size() + file.TextSize(), fill))
            return false;
        script.Append(kFileEntryTail);
        return true;
    }
    void AppendFolder(ScriptBuffer& script, std::string_view relativeName) override {
        script.Append(kCrLf);
        script.Append(FolderEntryLine(relativeName));
    }
    void AppendEnd(ScriptBuffer& script, std::size_t) override {
        script.Append(kCrLf);
        script.Append(ProjectVariables(
            inputs_.projectName, RelativeName(inputs_.indexFile, inputs_.projectDir, separator_)));
        script.Append(codeBlock_);
    }

  private:
    const CompileInputs& inputs_;
    const std::string& codeBlock_;
    char separator_;
};

// Thrown through the encoder when the caller asks the run to stop.
struct StopRequest {};

// Keeps the project folder's paths leading to the folder the run started in, should it be
// renamed or moved meanwhile.
class ScopedAnchor {
  public:
    ScopedAnchor(FileSystem& fs, const std::string& folder) : fs_(fs) {
        anchored_ = fs_.AnchorAt(folder);
    }
    ~ScopedAnchor() {
        if (anchored_)
            fs_.AnchorAt(std::string());
    }
    ScopedAnchor(const ScopedAnchor&) = delete;
    ScopedAnchor& operator=(const ScopedAnchor&) = delete;

  private:
    FileSystem& fs_;
    bool anchored_ = false;
};

// The error text for the temporaries that stay, naming the first few; empty when none does.
std::string LeftTemporariesText(CompileObserver& observer,
                                const std::function<std::string(std::size_t)>& pathOf,
                                const std::vector<std::size_t>& left) {
    if (left.empty())
        return std::string();
    constexpr std::size_t kNamed = 3;
    std::string names;
    for (std::size_t i = 0; i < left.size() && i < kNamed; ++i) {
        if (i > 0)
            names += ", ";
        names += observer.ToDisplay(pathOf(left[i]));
    }
    if (left.size() > kNamed)
        names += ", ...";
    return ErrorBoxText(FillIn(
        FillIn(observer.Translate(texts::kCannotDeleteTemporaries), std::to_string(left.size())),
        names));
}

// The temporary files of the window's road, one beside each project file from its encoding
// until the script is written, and the files a run removes whatever its road: the data files
// of a run that failed, a part of the script that could not be removed.
class Leftovers {
  public:
    Leftovers(FileSystem& fs, const std::vector<std::string>& fileList, unsigned workers)
        : fs_(fs), fileList_(fileList), workers_(workers) {}

    void Expect(std::size_t files) { tries_.assign(files, -1); }
    // The temporary a file's preparation made, once it exists.
    void Note(std::size_t index, const PreparedFile& file) {
        if (file.temporaryTry >= 0)
            tries_[index] = static_cast<std::int16_t>(file.temporaryTry);
    }
    std::string TemporaryOf(std::size_t index) const {
        return CandidateName(fs_, fileList_[index], tries_[index]);
    }
    // Before a file is prepared again: its temporary goes now.
    void Drop(std::size_t index) {
        if (tries_[index] < 0)
            return;
        const std::string temporary = TemporaryOf(index);
        if (!fs_.Remove(temporary) && fs_.IsFile(temporary))
            named_.push_back(temporary);
        tries_[index] = -1;
    }
    std::vector<std::string>& Named() { return named_; }

    // Removes every one; the error text for those that stay, or empty.
    std::string RemoveAll(CompileObserver& observer, const std::function<void()>& whileWaiting) {
        constexpr std::chrono::milliseconds kDeletingInterval(10);
        std::vector<std::uint32_t> which;
        for (std::size_t i = 0; i < tries_.size(); ++i) {
            if (tries_[i] >= 0)
                which.push_back(static_cast<std::uint32_t>(i));
        }
        const std::vector<std::size_t> folderOf =
            which.empty() ? std::vector<std::size_t>() : FolderIndices(fileList_, fs_.Separator());
        const std::size_t own = which.size();
        const auto pathOf = [&](std::size_t i) {
            return i < own ? TemporaryOf(which[i]) : named_[i - own];
        };
        const std::vector<std::size_t> left = RemoveFiles(
            fs_, own + named_.size(), pathOf,
            [&](std::size_t i) { return i < own ? folderOf[which[i]] : folderOf.size() + i; },
            workers_, whileWaiting, kDeletingInterval);
        return LeftTemporariesText(observer, pathOf, left);
    }

  private:
    FileSystem& fs_;
    const std::vector<std::string>& fileList_;
    unsigned workers_;
    // Each file's temporary as the try of its name, -1 for none: a name is made again only to
    // delete it.
    std::vector<std::int16_t> tries_;
    std::vector<std::string> named_;  // the others, by name
};

// One run: the stages in the order they come, over what they share.
class CompileRun {
  public:
    CompileRun(const CompileInputs& inputs, CompileStores& stores, CompileObserver& observer,
               FileSystem& fs)
        : inputs_(inputs),
          stores_(stores),
          observer_(observer),
          fs_(fs),
          separator_(fs.Separator()),
          ordinary_(inputs, stores.codeBlock, separator_),
          layout_(stores.layout ? *stores.layout : ordinary_),
          outputFolder_(inputs.outputFolder.empty() ? inputs.projectDir : inputs.outputFolder),
          workers_(inputs.workers == 0 ? EncodePool::DefaultWorkers()
                                       : std::min(inputs.workers, kMaxWorkThreads)),
          leftovers_(fs, stores.fileList, workers_) {
        if (inputs.compress)
            deflate_ = layout_.DeflatesInPieces() ? DeflateForm::Pieces : DeflateForm::OneStream;
        progress_ = [this] {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastOpening_ < kOpeningInterval)
                return;
            lastOpening_ = now;
            Opening();
        };
    }
    CompileRun(const CompileRun&) = delete;
    CompileRun& operator=(const CompileRun&) = delete;

    CompileResult Run() {
        if (!Check())
            return result_;
        // Before the pool: the workers have ended when the anchor goes.
        anchor_.emplace(fs_, inputs_.projectDir);
        observer_.SetCompileAvailable(false);
        bool stopped = false;
        try {
            const CollectionReport collected = Collect();
            Encode(collected);
            Write();
        } catch (const FileError& error) {
            failure_ = FillInBoth(Tr(error.messageTemplate()), observer_.ToDisplay(error.path()),
                                  observer_.ToDisplay(error.target()));
            reason_ = error.reason();
            result_.message = ErrorBoxText(failure_);
        } catch (const std::bad_alloc&) {
            result_.message = ErrorBoxText(Tr(texts::kNotEnoughMemory));
        } catch (const StopRequest&) {
            stopped = true;
        }
        if (stopped || !result_.message.empty())
            CleanUpAfterFailure(stopped);
        else
            CleanUp();
        observer_.SetCompileAvailable(true);
        return result_;
    }

  private:
    // A long encoding lets events through about every 100 ms, between whole blocks.
    static constexpr std::chrono::milliseconds kOpeningInterval{100};

    std::string Tr(std::string_view english) { return observer_.Translate(english); }
    void Report(CompileStep step, std::string line, std::string_view file = {},
                std::size_t index = 0) {
        observer_.OnEvent({step, std::move(line), file, index, stores_.fileList.size()});
    }
    void CheckStop() {
        if (!pastReturn_ && observer_.StopRequested())
            throw StopRequest{};
    }
    void Opening() {
        observer_.LetEventsThrough();
        CheckStop();
    }
    std::string Relative(const std::string& path) const {
        return RelativeName(path, inputs_.projectDir, separator_);
    }

    // The inputs, before anything is touched: a rejection is told and ends the run.
    bool Check() {
        if (const char* problem = FirstFailedCheck(inputs_, fs_)) {
            result_.message = Tr(problem);
            observer_.ShowMessage(result_.message);
            return false;
        }
        result_.outputPath =
            JoinPath(outputFolder_, ScriptFileName(inputs_.projectName), separator_);
        return true;
    }

    // The files to pack, and what the collection has to say about the others.
    CollectionReport Collect() {
        stores_.script.SetText(stores_.scriptStart);
        stores_.fileList.clear();
        stores_.listedSizes.clear();
        Report(CompileStep::Searching, Tr(texts::kLogSearching));
        // The search shows, and a stop asked meanwhile ends it, before a large tree is listed;
        // then events go through every so often while it is.
        Opening();
        lastOpening_ = std::chrono::steady_clock::now();
        CollectionReport collected =
            CollectProject(fs_, inputs_, result_.outputPath, stores_.fileList, progress_);
        stores_.listedSizes = std::move(collected.listedSizes);
        for (const CollectNote& note : collected.notes) {
            const std::string relative = Relative(note.path);
            Report(note.step,
                   FillInBoth(Tr(note.line), observer_.ToDisplay(relative),
                              observer_.ToDisplay(note.target)),
                   relative);
        }
        Report(CompileStep::Found,
               FillIn(Tr(texts::kLogFound), std::to_string(stores_.fileList.size())));
        leftovers_.Expect(stores_.fileList.size());
        if (collected.excluding) {
            Report(CompileStep::LeftOut,
                   FillInBoth(Tr(texts::kLogExcluded), std::to_string(collected.filesLeftOut),
                              std::to_string(collected.foldersLeftOut)));
        }
        return collected;
    }

    // Each file's text appended as its entry, the empty folders at their places among them,
    // then the layout's end.
    void Encode(const CollectionReport& collected) {
        std::size_t entries = 0;
        std::size_t nextFolder = 0;
        const auto appendFoldersBefore = [&](std::size_t index) {
            for (; nextFolder < collected.emptyFolders.size() &&
                   collected.emptyFolders[nextFolder].before <= index;
                 ++nextFolder, ++entries) {
                layout_.AppendFolder(stores_.script,
                                     Relative(collected.emptyFolders[nextFolder].path));
            }
        };
        const bool dominated = OneFileDominates(fs_, stores_.fileList);
        // A lone worker would only hand each file over to the thread that waits for it.
        const bool usePool = workers_ > 1 && stores_.fileList.size() > 1 && !dominated;
        // The large file of a project of nearly one file is encoded by several threads straight
        // into the streamed script, in the ordinary layout; in the others its text is written
        // faster by several threads once it is whole.
        const bool placing =
            dominated && !Beside() && &layout_ == &ordinary_ && !deflate_ && workers_ > 1;
        if (!Beside() && (!dominated || placing))
            StartStream();
        for (std::size_t index = 0; index < stores_.fileList.size(); ++index) {
            Opening();
            lastOpening_ = std::chrono::steady_clock::now();
            // The workers start after the first opening: no file of the run exists before it.
            if (usePool && !pool_)
                StartPool();
            const std::string relative = Relative(stores_.fileList[index]);
            if (separator_ == '/' && TroublesWindows(relative)) {
                Report(CompileStep::NameWarning,
                       FillIn(Tr(texts::kLogWindowsName), observer_.ToDisplay(relative)), relative,
                       index);
            }
            Report(CompileStep::Encoding, Tr(texts::kLogEncoding) + observer_.ToDisplay(relative),
                   relative, index);
            if (placing && stream_ && PlaceFile(index, relative, appendFoldersBefore)) {
                ++entries;
                continue;
            }
            PreparedFile& file = Prepared(index);
            if (file.failure && !file.failedReadingBack)
                std::rethrow_exception(file.failure);
            Report(CompileStep::Loading, Tr(texts::kLogLoading) + observer_.ToDisplay(relative),
                   relative, index);
            if (file.failure)
                std::rethrow_exception(file.failure);
            appendFoldersBefore(index);
            if (AppendFile(index, relative, file))
                ++entries;
        }
        appendFoldersBefore(stores_.fileList.size());
        GatherTemporaries();

        Report(CompileStep::AddingCode, Tr(texts::kLogAddingCode));
        layout_.AppendEnd(stores_.script, entries);
    }

    bool Beside() const { return inputs_.road == TextRoad::TemporaryFiles; }

    // Where texts are made in memory, the script goes into its part file as it is assembled:
    // no copy of it is held, and the writing runs beside the encoding.
    void StartStream() {
        try {
            streamedPart_.emplace(fs_, result_.outputPath, leftovers_.Named());
            stream_.emplace(streamedPart_->Sink());
            stores_.script.StreamTo(&*stream_);
        } catch (const FileError&) {
            // The script is then written at the end, where the failure is told.
        }
    }
    void EndStream() {
        stream_.reset();
        stores_.script.StreamTo(nullptr);
    }

    void StartPool() {
        EncodePool::PrepareMany many;
        if (Beside() && !deflate_) {
            many = [&fs = fs_, &list = stores_.fileList](std::size_t begin, std::size_t count,
                                                         PreparedFile* const* files, char* done) {
                PrepareMany(fs, list, begin, count, files, done);
            };
        }
        // Deflating a file costs far more than handing it over: deflated files are taken one
        // at a time, so that a folder of large ones is shared out rather than left to one worker.
        std::vector<std::size_t> batches;
        if (deflate_) {
            batches.resize(stores_.fileList.size());
            std::iota(batches.begin(), batches.end(), std::size_t{0});
        } else {
            batches = FolderIndices(stores_.fileList, separator_);
        }
        pool_.emplace(
            std::move(batches), workers_,
            [&fs = fs_, road = inputs_.road, deflate = deflate_, &list = stores_.fileList](
                std::size_t at, PreparedFile& file, const std::function<void()>& check) {
                // Each worker keeps to its own thread: the others are busy.
                PrepareOne(fs, road, deflate, list[at], file, check, 1);
            },
            std::move(many));
    }

    // The file's text, from a worker or made here.
    PreparedFile& Prepared(std::size_t index) {
        if (!pool_)
            return PrepareHere(index);
        PreparedFile& file = pool_->Take(
            index, [this] { Opening(); }, lastOpening_, kOpeningInterval);
        leftovers_.Note(index, file);
        // A worker may have read the file before the last opening, where the window lets
        // changes in: what changed since is read again here, as a run without workers would.
        // The command line lets nothing in, and a file that changes while it is read is told
        // either way.
        if (Beside() && !file.failure && file.sourceStamp &&
            fs_.StampOf(stores_.fileList[index]) != file.sourceStamp) {
            leftovers_.Drop(index);
            file.text.clear();
            return PrepareHere(index);
        }
        return file;
    }

    // The file prepared on this thread.
    PreparedFile& PrepareHere(std::size_t index) {
        here_ = PreparedFile{};
        // A stop in the middle leaves a temporary too.
        struct Note {
            CompileRun& run;
            std::size_t index;
            ~Note() { run.leftovers_.Note(index, run.here_); }
        } note{*this, index};
        packaging::PrepareHere(fs_, inputs_.road, deflate_, stores_.fileList[index], here_,
                               progress_, workers_);
        return here_;
    }

    // A large file's entry with its text encoded straight into the script's file; false,
    // with nothing reported, where it goes the usual way: a file not shared out among
    // threads, a script's file that cannot take it so, or a file of ours, whose entry the
    // usual way leaves out.
    template <class FoldersBefore>
    bool PlaceFile(std::size_t index, const std::string& relative, FoldersBefore& foldersBefore) {
        std::optional<PlacedEncoding> placed =
            PlacedEncoding::Open(fs_, stores_.fileList[index], workers_);
        if (!placed || OwnFileKindOfText(placed->StartText()) != OwnFile::None)
            return false;
        foldersBefore(index);
        if (!ordinary_.AppendPlacedEntry(stores_.script, relative, *placed, progress_))
            return false;
        Report(CompileStep::Loading, Tr(texts::kLogLoading) + observer_.ToDisplay(relative),
               relative, index);
        return true;
    }

    // The file's entry; false where it is left out.
    bool AppendFile(std::size_t index, const std::string& relative, PreparedFile& file) {
        const std::string& path = stores_.fileList[index];
        stores_.content = std::move(file.text);
        // Whatever changed the temporary file meanwhile, only a whole encoding is packed.
        if (stores_.content.size() != file.length) {
            stores_.content.clear();
            throw FileError(FileError::Kind::CannotRead, leftovers_.TemporaryOf(index));
        }
        // An installer or data file of ours, whatever its name, would put a live installer on
        // the site.
        const OwnFile own =
            file.deflated ? OwnFileKind(file.start) : OwnFileKindOfText(stores_.content.view());
        if (own != OwnFile::None) {
            Report(CompileStep::LeftOut,
                   FillIn(Tr(texts::kLogOwnFileLeftOut), observer_.ToDisplay(relative)), relative,
                   index);
            stores_.content.clear();
            return false;
        }
        if (file.deflated) {
            result_.largestDeflated = std::max(result_.largestDeflated, file.deflated->size);
            layout_.AppendDeflatedEntry(stores_.script, relative, path, std::move(stores_.content),
                                        *file.deflated);
        } else {
            layout_.AppendEntry(stores_.script, relative, path, std::move(stores_.content));
        }
        stores_.content.clear();
        return true;
    }

    // Gathers what is not gathered yet: a failure after the first gathering comes here again.
    void GatherTemporaries() {
        if (!pool_)
            return;
        pool_->Finish();
        pool_->ForEachUntaken(
            [this](std::size_t index, const PreparedFile& file) { leftovers_.Note(index, file); });
    }

    // The data files, then the script, each moved into place once whole; then the data files
    // of an earlier build that this one did not write.
    void Write() {
        CheckStop();
        const std::vector<ScriptLayout::SideFile> sides = layout_.SideFiles(result_.outputPath);
        std::uint64_t toWrite = stores_.script.Size();
        for (const ScriptLayout::SideFile& side : sides) {
            toWrite += side.text->Size();
            largestSide_ = std::max(largestSide_, side.text->Size());
        }
        std::uint64_t written = 0;
        auto lastTold = std::chrono::steady_clock::now();
        const WriteStep step = [&](std::uint64_t stored) {
            written += stored;
            CheckStop();
            const auto now = std::chrono::steady_clock::now();
            if (now - lastTold >= kOpeningInterval) {
                lastTold = now;
                observer_.OnWriting(written, toWrite);
            }
        };
        observer_.OnWriting(0, toWrite);
        // The data files first: a program without them is of no use.
        for (const ScriptLayout::SideFile& side : sides) {
            WriteScript(fs_, *side.text, side.path, workers_, step, leftovers_.Named());
            result_.sideFiles.push_back(side.path);
            // Once a data file has replaced an earlier one, only the whole installer is of
            // use: a stop asked for after that waits for the program to be written.
            pastReturn_ = true;
        }
        if (stream_) {
            try {
                stream_->Finish();
            } catch (const FileError& error) {
                throw error.As(FileError::Kind::CannotWrite, result_.outputPath);
            }
            EndStream();
            streamedPart_->Place();
            streamedPart_.reset();
        } else {
            WriteScript(fs_, stores_.script, result_.outputPath, workers_, step,
                        leftovers_.Named());
        }
        observer_.OnWriting(toWrite, toWrite);
        RemoveStaleDataFiles(fs_, outputFolder_, result_.outputPath, result_.sideFiles,
                             [&](const std::string& path) {
                                 Report(CompileStep::LeftOut, FillIn(Tr(texts::kLogStaleDataFile),
                                                                     observer_.ToDisplay(path)));
                             });
    }

    // After a failure or a stop: what the run made goes, the data files it wrote included.
    void CleanUpAfterFailure(bool stopped) {
        result_.outcome = stopped ? CompileOutcome::Stopped : CompileOutcome::Failed;
        EndStream();
        streamedPart_.reset();
        GatherTemporaries();
        leftovers_.Named().insert(leftovers_.Named().end(), result_.sideFiles.begin(),
                                  result_.sideFiles.end());
        result_.sideFiles.clear();
        if (!failure_.empty())
            observer_.ShowFileError(failure_, reason_);
        else if (!stopped)
            observer_.ShowError(result_.message);
        const std::string left = leftovers_.RemoveAll(observer_, [] {});
        // A temporary that stays holds a file's text in the open: never passed over.
        if (!left.empty()) {
            observer_.ShowError(left);
            if (result_.message.empty())
                result_.message = left;
        }
    }

    // The script is in place: the temporary files go whatever is asked meanwhile.
    void CleanUp() {
        Report(CompileStep::Deleting, Tr(texts::kLogDeleting));
        const std::string left =
            leftovers_.RemoveAll(observer_, [this] { observer_.LetEventsThrough(); });
        if (!left.empty()) {
            result_.outcome = CompileOutcome::Failed;
            result_.message = left;
            observer_.ShowError(left);
            return;
        }
        Report(CompileStep::Done, Tr(texts::kLogDone));
        // A host takes a data file only below its upload limit.
        if (!result_.sideFiles.empty()) {
            char mib[32];
            std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(largestSide_) / (1 << 20));
            Report(CompileStep::DataFileSize,
                   FillInBoth(Tr(texts::kLogLargestDataFile), std::to_string(largestSide_), mib));
        }
        result_.outcome = CompileOutcome::Written;
    }

    const CompileInputs& inputs_;
    CompileStores& stores_;
    CompileObserver& observer_;
    FileSystem& fs_;
    const char separator_;
    OrdinaryLayout ordinary_;
    ScriptLayout& layout_;
    const std::string outputFolder_;
    const unsigned workers_;
    Leftovers leftovers_;
    std::uint64_t largestSide_ = 0;  // the largest data file's size
    std::optional<DeflateForm> deflate_;
    CompileResult result_;
    std::string failure_;  // a file-system failure's message, and the system's reason for it
    std::string reason_;
    bool pastReturn_ = false;
    std::chrono::steady_clock::time_point lastOpening_ = std::chrono::steady_clock::now();
    EncodeProgress progress_;
    std::optional<ScopedAnchor> anchor_;
    std::optional<ScriptPart> streamedPart_;
    std::optional<ScriptStream> stream_;
    EncodeBuffersKept buffersKept_;
    std::optional<EncodePool> pool_;  // after the anchor: it ends first
    PreparedFile here_;
};

}  // namespace

void CollectFiles(FileSystem& fs, const std::string& folder, std::vector<std::string>& fileList) {
    CompileInputs inputs;
    inputs.projectDir = folder;
    CollectProject(fs, inputs, std::string(), fileList);
}

CompileResult RunCompile(const CompileInputs& inputs, CompileStores& stores,
                         CompileObserver& observer, FileSystem& fs) {
    return CompileRun(inputs, stores, observer, fs).Run();
}

}  // namespace quillpack::packaging
