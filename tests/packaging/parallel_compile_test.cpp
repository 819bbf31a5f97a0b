#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "packaging/base64_lines.h"
#include "packaging/code_block.h"
#include "packaging/collection.h"
#include "packaging/compile_run.h"
#include "packaging/encode_pool.h"
#include "packaging/file_error.h"
#include "packaging/installer_format.h"
#include "packaging/large_layout.h"
#include "packaging/memory_estimate.h"
#include "packaging/packing_job.h"
#include "packaging/script_buffer.h"
#include "packaging/script_stream.h"
#include "platform/native_file_system.h"
#include "support/compile_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/temp_dir.h"

namespace quillpack::packaging {
namespace {

namespace fsys = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::TreeOf;
using test::WriteFile;

// Everything a run tells its caller, and whether each call came from the calling thread.
struct Recording {
    std::vector<std::string> calls;
    std::vector<std::string> errors;
    bool otherThread = false;
};

class RecordingObserver final : public CompileObserver {
  public:
    explicit RecordingObserver(Recording& recording) : recording_(recording) {}
    std::function<void(int opening)> onOpening;
    std::function<bool(int opening)> stopAt;
    std::function<void(const CompileEvent&)> onEvent;

    void OnEvent(const CompileEvent& event) override {
        if (onEvent)
            onEvent(event);
        Note("event " + std::to_string(static_cast<int>(event.step)) + " " +
             std::to_string(event.fileIndex) + "/" + std::to_string(event.fileCount) + " " +
             std::string(event.file) + " | " + event.logLine);
    }
    void LetEventsThrough() override {
        Note("");  // how many openings come depends on timing; only where they stand counts
        ++openings_;
        if (onOpening)
            onOpening(openings_);
    }
    bool StopRequested() override {
        CheckThread();
        return stopAt && stopAt(openings_);
    }
    void ShowError(const std::string& text) override {
        Note("error " + text);
        recording_.errors.push_back(text);
    }
    void SetCompileAvailable(bool on) override { Note(on ? "available" : "unavailable"); }

  private:
    void CheckThread() {
        if (std::this_thread::get_id() != caller_)
            recording_.otherThread = true;
    }
    void Note(std::string call) {
        CheckThread();
        // The openings while a file is encoded come as time passes; those at each file's
        // start are what a run promises.
        const std::string encoding =
            "event " + std::to_string(static_cast<int>(CompileStep::Encoding));
        if (call.empty() && !recording_.calls.empty() &&
            (recording_.calls.back().empty() || recording_.calls.back().rfind(encoding, 0) == 0))
            return;
        recording_.calls.push_back(std::move(call));
    }
    Recording& recording_;
    std::thread::id caller_ = std::this_thread::get_id();
    int openings_ = 0;
};

// A project of `count` files in folders of a few files each, of sizes from empty to a few
// blocks, with names that need a warning now and then.
void MakeProject(const TempDir& dir, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string folder = "d" + std::to_string(i / 7) + (i % 3 == 0 ? "/sub" : "");
        const std::string name = "f" + std::to_string(i) + (i % 50 == 0 ? "a:b" : "") + ".php";
        WriteFile(dir / (folder + "/" + name),
                  test::RandomBytes(static_cast<std::size_t>(i * 37 % 9000), i));
    }
    WriteFile(dir / "big.bin", test::RandomBytes(3 << 20, 99));
    WriteFile(dir / "index.php", "<?php");
}

struct RunResult {
    CompileResult result;
    Recording recording;
    std::string script;
};

// What a run may choose beside its workers: where the texts are made, the layout (the data
// files in volumes of 1 MiB, so that texts are cut across them) and where the script goes.
struct Road {
    TextRoad road = TextRoad::TemporaryFiles;
    ScriptLayoutKind layout = ScriptLayoutKind::Ordinary;
    std::string outputFolder;
};

RunResult Compile(FileSystem& fs, const TempDir& dir, unsigned workers,
                  const std::function<void(RecordingObserver&)>& arrange = {},
                  const Road& road = {}) {
    RunResult run;
    CompileInputs inputs;
    inputs.projectDir = dir.str();
    inputs.projectName = "site";
    inputs.indexFile = dir / "index.php";
    inputs.order = EntryOrder::ByName;
    inputs.workers = workers;
    inputs.road = road.road;
    inputs.outputFolder = road.outputFolder;
    PackingOptions options;
    options.layout = road.layout;
    options.volumeSize = road.layout == ScriptLayoutKind::DataFile ? 1 << 20 : 0;
    PackingJob job(std::move(inputs), options, JoinLines);
    RecordingObserver observer(run.recording);
    if (arrange)
        arrange(observer);
    run.result = job.Run(fs, observer);
    if (run.result.outcome == CompileOutcome::Written) {
        for (const std::string& side : run.result.sideFiles) {
            run.script += ReadFile(side) + "\n--\n";
            fsys::remove(side);
        }
        run.script += ReadFile(run.result.outputPath);
    }
    return run;
}

// Whether this kernel lets the small files be prepared together (io_uring); where it does not,
// the runs below take the ordinary calls alone.
bool KernelBatches() {
    TempDir dir;
    WriteFile(dir / "a", "a");
    platform::NativeFileSystem native;
    native.SetBatching(platform::NativeFileSystem::Batching::Ring);
    ScratchJob job;
    const std::string source = dir / "a";
    job.source = &source;
    job.temporary = dir / "a.~tmp";
    native.PrepareScratchJobs(&job, 1, 100, EncodeBytes,
                              [](std::uint64_t n) { return EncodedSize(n) + 2; });
    return job.state == ScratchJob::State::Done;
}

TEST(ParallelCompile, ManyFilesGiveTheBytesAndEventsOfOneWorker) {
    TempDir dir;
    MakeProject(dir, 600);
    platform::NativeFileSystem native;
    // Listing order is the same in both runs: the folders are not touched in between but for
    // the installer, which is removed.
    const RunResult one = Compile(native, dir, 1);
    ASSERT_EQ(one.result.outcome, CompileOutcome::Written) << one.result.message;
    EXPECT_EQ(native.BatchedFiles(), 0u);
    fsys::remove(one.result.outputPath);
    const auto tree = TreeOf(dir.str());
    const bool batches = KernelBatches();
    // Small files prepared together, and one at a time where the kernel refuses that.
    using Batching = platform::NativeFileSystem::Batching;
    for (const Batching batching : {Batching::Ring, Batching::RefusedRing, Batching::Off}) {
        const bool refused = batching != Batching::Ring;
        for (unsigned workers : {8u, 3u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, batching " +
                         std::to_string(static_cast<int>(batching)));
            platform::NativeFileSystem fs;
            fs.SetBatching(batching);
            const RunResult many = Compile(fs, dir, workers);
            ASSERT_EQ(many.result.outcome, CompileOutcome::Written) << many.result.message;
            EXPECT_EQ(many.script, one.script);
            EXPECT_EQ(many.recording.calls, one.recording.calls);
            EXPECT_FALSE(many.recording.otherThread);
            EXPECT_EQ(fs.BatchedFiles() > 100, batches && !refused) << fs.BatchedFiles();
            fsys::remove(many.result.outputPath);
            EXPECT_EQ(TreeOf(dir.str()), tree);  // no temporary file stays
        }
    }
    // No temporary file was packed (the program names its own temporaries, never as entries).
    EXPECT_EQ(one.script.find(".~tmp'] = '"), std::string::npos);
    EXPECT_NE(one.script.find("$files['d1/f7.php'] = '"), std::string::npos);
}

// A large file is encoded by several threads, and a large script written by several: the
// bytes are those of one thread.
TEST(ParallelCompile, ALargeFileAndScriptGiveTheBytesOfOneThread) {
    TempDir dir;
    WriteFile(dir / "video.bin", test::RandomBytes(std::size_t{40} << 20, 3));
    for (int i = 0; i < 40; ++i)
        WriteFile(dir / ("page" + std::to_string(i) + ".php"), test::RandomBytes(3000, i));
    WriteFile(dir / "index.php", "<?php");
    platform::NativeFileSystem native;
    const RunResult one = Compile(native, dir, 1);
    ASSERT_EQ(one.result.outcome, CompileOutcome::Written) << one.result.message;
    fsys::remove(one.result.outputPath);
    const RunResult many = Compile(native, dir, 8);
    ASSERT_EQ(many.result.outcome, CompileOutcome::Written) << many.result.message;
    EXPECT_TRUE(many.script == one.script);
    EXPECT_GT(many.script.size(), std::size_t{54} << 20);
}

// A project folder that may be read but not written: whatever would make, change or remove a
// name below it is refused, as the system refuses it to a user without write permission.
class ReadOnlyProject final : public test::ForwardingFileSystem {
  public:
    ReadOnlyProject(FileSystem& inner, std::string dir)
        : ForwardingFileSystem(inner), prefix_(std::move(dir) + "/") {}
    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        if (Below(path))
            throw FileError(FileError::Kind::CannotCreate, path);
        return inner_.Create(path, mode);
    }
    bool Remove(const std::string& path) override { return !Below(path) && inner_.Remove(path); }
    bool Rename(const std::string& from, const std::string& to,
                std::string* reason = nullptr) override {
        return !Below(from) && !Below(to) && inner_.Rename(from, to, reason);
    }
    std::atomic<int> refused{0};

  private:
    bool Below(const std::string& path) {
        if (path.compare(0, prefix_.size(), prefix_) != 0)
            return false;
        ++refused;
        return true;
    }
    std::string prefix_;
};

std::vector<std::string> Events(const Recording& recording) {
    std::vector<std::string> events;
    for (const std::string& call : recording.calls) {
        if (!call.empty())
            events.push_back(call);
    }
    return events;
}

// The command line's road makes each text in memory: from a folder it may only read, with
// the script elsewhere, it writes the bytes the window's road writes, with the same events,
// in every layout: many small files that the workers take, and a project of nearly one file,
// which several threads encode.
TEST(ParallelCompile, TextsMadeInMemoryGiveTheBytesAndEventsOfTemporaryFiles) {
    for (const int files : {300, 40}) {
        TempDir dir;
        TempDir output;
        MakeProject(dir, files);
        if (files < 64)
            WriteFile(dir / "video.bin", test::RandomBytes(std::size_t{40} << 20, 5));
        const auto tree = TreeOf(dir.str());
        for (const ScriptLayoutKind layout :
             {ScriptLayoutKind::Ordinary, ScriptLayoutKind::Large, ScriptLayoutKind::DataFile}) {
            platform::NativeFileSystem native;
            const RunResult beside =
                Compile(native, dir, 1, {}, {TextRoad::TemporaryFiles, layout, output.str()});
            ASSERT_EQ(beside.result.outcome, CompileOutcome::Written) << beside.result.message;
            fsys::remove(beside.result.outputPath);
            for (const unsigned workers : {8u, 1u}) {
                SCOPED_TRACE(std::to_string(files) + " files, layout " +
                             std::to_string(static_cast<int>(layout)) + ", " +
                             std::to_string(workers) + " workers");
                platform::NativeFileSystem inner;
                ReadOnlyProject fs(inner, dir.str());
                const RunResult inMemory =
                    Compile(fs, dir, workers, {}, {TextRoad::InMemory, layout, output.str()});
                ASSERT_EQ(inMemory.result.outcome, CompileOutcome::Written)
                    << inMemory.result.message;
                EXPECT_TRUE(inMemory.script == beside.script);
                // The same events; the openings of the deletion stage, one a temporary, differ.
                EXPECT_EQ(Events(inMemory.recording), Events(beside.recording));
                EXPECT_EQ(fs.refused, 0);
                EXPECT_EQ(TreeOf(dir.str()), tree);
                fsys::remove(inMemory.result.outputPath);
            }
        }
    }
}

// Scripts whose sinks place bytes as the system does and count it, refuse to, or fail once
// the first bytes are placed.
class PlacingFileSystem final : public test::ForwardingFileSystem {
  public:
    enum class Placing { Passes, Refused, Fails };
    PlacingFileSystem(FileSystem& inner, Placing placing)
        : ForwardingFileSystem(inner), placing_(placing) {}
    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        return std::make_unique<Sink>(*this, inner_.Create(path, mode), path);
    }
    std::atomic<int> placed{0};  // stretches placed through the system

  private:
    class Sink final : public ByteSink, PlacedWriting {
      public:
        Sink(PlacingFileSystem& fs, std::unique_ptr<ByteSink> inner, std::string path)
            : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}
        void Write(const void* data, std::size_t n) override { inner_->Write(data, n); }
        void WriteGathered(const std::string_view* texts, std::size_t count) override {
            inner_->WriteGathered(texts, count);
        }
        void Close() override { inner_->Close(); }
        PlacedWriting* PlaceNext(std::uint64_t size) override {
            if (fs_.placing_ == Placing::Refused)
                return nullptr;
            placedBy_ = inner_->PlaceNext(size);
            return placedBy_ == nullptr ? nullptr : this;
        }
        void Place(std::uint64_t offset, const std::string_view* texts,
                   std::size_t count) override {
            if (fs_.placing_ == Placing::Fails && fs_.placed.load() > 0)
                throw FileError(FileError::Kind::CannotWrite, path_);
            placedBy_->Place(offset, texts, count);
            ++fs_.placed;
        }

      private:
        PlacingFileSystem& fs_;
        std::unique_ptr<ByteSink> inner_;
        std::string path_;
        PlacedWriting* placedBy_ = nullptr;
    };
    Placing placing_;
};

// The large file of a project of nearly one file is encoded by several threads straight into
// the command line's script, with the bytes and events of the window's road; so is a script
// whose file cannot take it so, its text made in memory; a large installer of ours is left out
// as the window leaves it out; a failure of the placing ends the run as a script that cannot
// be written, and leaves the earlier script as it was.
TEST(ParallelCompile, ALargeFilesTextGoesStraightIntoTheScript) {
    using Placing = PlacingFileSystem::Placing;
    TempDir dir;
    TempDir output;
    MakeProject(dir, 20);
    WriteFile(dir / "video.bin", test::RandomBytes(std::size_t{40} << 20, 7));
    // A 54 MiB installer of ours, under a name that does not tell it.
    TempDir ours;
    WriteFile(ours / "index.php", "<?php");
    platform::NativeFileSystem native;
    {
        const RunResult installer =
            Compile(native, dir, 8, {}, {TextRoad::TemporaryFiles, {}, output.str()});
        ASSERT_EQ(installer.result.outcome, CompileOutcome::Written);
        fsys::rename(installer.result.outputPath, ours / "video.bin");
    }
    struct Case {
        const char* what;
        const TempDir& project;
        Placing placing;
        bool placedThrough;
        bool fails;
    };
    const Case cases[] = {
        {"placed", dir, Placing::Passes, true, false},
        {"placing refused", dir, Placing::Refused, false, false},
        {"an installer of ours", ours, Placing::Passes, false, false},
        {"placing fails", dir, Placing::Fails, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tree = TreeOf(c.project.str());
        const RunResult beside =
            Compile(native, c.project, 1, {}, {TextRoad::TemporaryFiles, {}, output.str()});
        ASSERT_EQ(beside.result.outcome, CompileOutcome::Written) << beside.result.message;
        if (c.fails)
            WriteFile(beside.result.outputPath, "an earlier good script");
        PlacingFileSystem fs(native, c.placing);
        const RunResult run = Compile(fs, c.project, 8, {}, {TextRoad::InMemory, {}, output.str()});
        EXPECT_EQ(fs.placed > 0, c.placedThrough);
        EXPECT_EQ(TreeOf(c.project.str()), tree);
        if (c.fails) {
            EXPECT_EQ(run.result.outcome, CompileOutcome::Failed);
            EXPECT_EQ(run.recording.errors,
                      std::vector<std::string>{"Cannot write file " + output / "site_qLp.php."});
            const auto& calls = run.recording.calls;
            const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const auto& call) {
                return call.rfind("event ", 0) == 0;
            });
            ASSERT_NE(last, calls.rend());
            EXPECT_EQ(last->substr(last->find(" | ") + 3), "Adding application code...");
            EXPECT_EQ(ReadFile(beside.result.outputPath), "an earlier good script");
            EXPECT_FALSE(fsys::exists(output / "site_qLp.php.~tmp"));
        } else {
            ASSERT_EQ(run.result.outcome, CompileOutcome::Written) << run.result.message;
            EXPECT_TRUE(run.script == beside.script);
            EXPECT_EQ(Events(run.recording), Events(beside.recording));
        }
        fsys::remove(beside.result.outputPath);
    }
}

// Failures that the file system raises for one file in the middle, and for a later one too.
class FailingFileSystem : public test::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::set<std::string> failOpen, failCreate, failReadBack, failRemove, failWrite;

    bool Remove(const std::string& path) override {
        return failRemove.count(path) == 0 && inner_.Remove(path);
    }
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override {
        if (failOpen.count(path))
            throw FileError(FileError::Kind::CannotOpen, path);
        return inner_.OpenRead(path);
    }
    std::unique_ptr<ByteSink> Create(const std::string& path, CreateMode mode) override {
        if (failCreate.count(path))
            throw FileError(FileError::Kind::CannotCreate, path);
        if (failWrite.count(path)) {
            // Made, then full at the first byte.
            struct FullSink final : ByteSink {
                std::unique_ptr<ByteSink> inner;
                std::string path;
                void Write(const void*, std::size_t) override {
                    throw FileError(FileError::Kind::CannotWrite, path);
                }
                void Close() override { inner->Close(); }
            };
            auto sink = std::make_unique<FullSink>();
            sink->inner = inner_.Create(path, mode);
            sink->path = path;
            return sink;
        }
        return inner_.Create(path, mode);
    }
    TextBlock ReadAll(const std::string& path) override {
        if (failReadBack.count(path))
            throw FileError(FileError::Kind::CannotRead, path);
        return inner_.ReadAll(path);
    }
    // Batches go to the system below, with the failures it would meet: a source or a
    // temporary refused is left to the calls above; a read back fails with the file made.
    bool PrepareScratchJobs(ScratchJob* jobs, std::size_t count, std::size_t largest,
                            SmallEncoder encode,
                            std::uint64_t (*textRoom)(std::uint64_t)) override {
        std::vector<std::size_t> passed;
        std::vector<ScratchJob> inner;
        for (std::size_t i = 0; i < count; ++i) {
            if (failOpen.count(*jobs[i].source) || failCreate.count(jobs[i].temporary))
                continue;
            passed.push_back(i);
            inner.push_back(std::move(jobs[i]));
        }
        if (!inner_.PrepareScratchJobs(inner.data(), inner.size(), largest, encode, textRoom))
            return false;
        for (std::size_t k = 0; k < passed.size(); ++k) {
            ScratchJob& job = jobs[passed[k]] = std::move(inner[k]);
            if (job.state == ScratchJob::State::Done && failReadBack.count(job.temporary)) {
                job.state = ScratchJob::State::Failed;
                job.failure = FileError::Kind::CannotRead;
                job.failedReadingBack = true;
            }
        }
        return true;
    }
};

TEST(ParallelCompile, AFailureInTheMiddleEndsTheRunAtItsFileAndRemovesEveryTemporary) {
    TempDir dir;
    MakeProject(dir, 400);
    const std::string middle = dir / "d30/f211.php";
    const std::string later = dir / "d50/f352.php";
    struct Case {
        const char* what;
        std::function<void(FailingFileSystem&)> arrange;
        std::string message;
        std::string lastLine;
    };
    const Case cases[] = {
        {"source cannot be opened",
         [&](FailingFileSystem& fs) {
             fs.failOpen = {middle, later};
         },
         "Cannot open file " + middle + ".", "Encoding file: d30/f211.php"},
        {"temporary file refused",
         [&](FailingFileSystem& fs) {
             fs.failCreate = {middle + ".~tmp", later + ".~tmp"};
         },
         "Cannot create file " + middle + ".~tmp.", "Encoding file: d30/f211.php"},
        {"temporary file cannot be read back",
         [&](FailingFileSystem& fs) {
             fs.failReadBack = {middle + ".~tmp", later + ".~tmp"};
         },
         "Cannot read file " + middle + ".~tmp.", "Loading file: d30/f211.php"},
        // A failure of the kernel's own: the process's memory read from its start.
        {"source read fails",
         [&](FailingFileSystem&) { fsys::create_symlink("/proc/self/mem", dir / "d30/f211a"); },
         "Cannot read file " + dir / "d30/f211a.", "Encoding file: d30/f211a"},
    };
    const auto tree = TreeOf(dir.str());
    const bool batches = KernelBatches();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::NativeFileSystem native;
        native.SetBatching(platform::NativeFileSystem::Batching::Ring);
        FailingFileSystem fs(native);
        c.arrange(fs);
        const RunResult run = Compile(fs, dir, 8);
        fsys::remove(dir / "d30/f211a");
        // The failure came in the middle of a batch, as far as the kernel takes them.
        EXPECT_EQ(native.BatchedFiles() > 0, batches);
        EXPECT_EQ(run.result.outcome, CompileOutcome::Failed);
        EXPECT_EQ(run.recording.errors, std::vector<std::string>{c.message});
        const auto& calls = run.recording.calls;
        const auto lastEvent = std::find_if(calls.rbegin(), calls.rend(), [](const auto& call) {
            return call.rfind("event ", 0) == 0;
        });
        ASSERT_NE(lastEvent, calls.rend());
        EXPECT_EQ(lastEvent->substr(lastEvent->find(" | ") + 3), c.lastLine);
        EXPECT_EQ(calls.back(), "available");
        EXPECT_FALSE(run.recording.otherThread);
        EXPECT_EQ(TreeOf(dir.str()), tree);
    }
}

TEST(ParallelCompile, AStopInTheMiddleRemovesEveryTemporary) {
    TempDir dir;
    MakeProject(dir, 400);
    WriteFile(dir / "site_qLp.php", test::EarlierScript());
    platform::NativeFileSystem native;
    native.SetBatching(platform::NativeFileSystem::Batching::Ring);  // stopped mid-batch too
    const auto tree = TreeOf(dir.str());
    for (int stopAt : {2, 150, 390}) {
        SCOPED_TRACE(stopAt);
        const RunResult run = Compile(native, dir, 8, [&](RecordingObserver& observer) {
            observer.stopAt = [stopAt](int opening) { return opening >= stopAt; };
        });
        EXPECT_EQ(run.result.outcome, CompileOutcome::Stopped);
        EXPECT_TRUE(run.recording.errors.empty());
        EXPECT_EQ(TreeOf(dir.str()), tree);
        EXPECT_EQ(ReadFile(dir / "site_qLp.php"), test::EarlierScript());
    }
}

// The project folder renamed while the workers encode, or while the temporaries are deleted:
// the run goes on in the folder where it now is, writes the same script there and leaves no
// temporary.
TEST(ParallelCompile, AProjectFolderRenamedDuringTheRunLeavesNoTemporary) {
    TempDir dir;
    MakeProject(dir, 400);
    platform::NativeFileSystem native;
    const RunResult before = Compile(native, dir, 1);
    ASSERT_EQ(before.result.outcome, CompileOutcome::Written) << before.result.message;
    fsys::remove(before.result.outputPath);
    const auto tree = TreeOf(dir.str());
    const std::string moved = dir.str() + "-moved";
    native.SetBatching(platform::NativeFileSystem::Batching::Ring);
    for (const unsigned workers : {8u, 1u}) {
        for (const CompileStep renameAt : {CompileStep::Encoding, CompileStep::Deleting}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, step " +
                         std::to_string(static_cast<int>(renameAt)));
            bool renamed = false;
            const RunResult run = Compile(native, dir, workers, [&](RecordingObserver& observer) {
                observer.onEvent = [&](const CompileEvent& event) {
                    const bool due = event.step == renameAt &&
                                     (renameAt != CompileStep::Encoding || event.fileIndex == 150);
                    if (due && !renamed) {
                        fsys::rename(dir.str(), moved);
                        renamed = true;
                    }
                };
            });
            ASSERT_TRUE(renamed);
            EXPECT_EQ(run.result.outcome, CompileOutcome::Written) << run.result.message;
            EXPECT_EQ(run.recording.calls, before.recording.calls);
            EXPECT_FALSE(fsys::exists(dir.str()));
            EXPECT_TRUE(ReadFile(moved + "/site_qLp.php") == before.script);
            fsys::remove(moved + "/site_qLp.php");
            EXPECT_EQ(TreeOf(moved), tree);  // no temporary file stays
            fsys::rename(moved, dir.str());
        }
    }
}

// A temporary that cannot be deleted is told, with the count and the first names, instead of
// the closing line; after a failure, as a second message, the script's part too.
TEST(ParallelCompile, ATemporaryThatCannotBeDeletedIsReported) {
    TempDir dir;
    MakeProject(dir, 400);
    const std::string first = dir / "d10/f70.php.~tmp";
    const std::string second = dir / "d40/f283.php.~tmp";
    const std::string part = dir / "site_qLp.php.~tmp";
    platform::NativeFileSystem native;
    const auto tree = TreeOf(dir.str());
    enum class Failing { Nothing, AFile, TheScript };
    for (const Failing failing : {Failing::Nothing, Failing::AFile, Failing::TheScript}) {
        SCOPED_TRACE(static_cast<int>(failing));
        const bool runFails = failing == Failing::AFile;
        FailingFileSystem fs(native);
        fs.failRemove = {first, second};
        if (runFails)
            fs.failOpen = {dir / "d50/f352.php"};
        if (failing == Failing::TheScript) {
            fs.failWrite = {part};
            fs.failRemove.insert(part);
        }
        const RunResult run = Compile(fs, dir, 8);
        EXPECT_EQ(run.result.outcome, CompileOutcome::Failed);
        std::string left = "Cannot delete 2 temporary file(s): " + first + ", " + second + ".";
        if (failing == Failing::TheScript)
            left =
                "Cannot delete 3 temporary file(s): " + first + ", " + second + ", " + part + ".";
        std::vector<std::string> errors{left};
        if (runFails)
            errors.insert(errors.begin(), "Cannot open file " + dir / "d50/f352.php.");
        if (failing == Failing::TheScript)
            errors.insert(errors.begin(), "Cannot write file " + dir / "site_qLp.php.");
        EXPECT_EQ(run.recording.errors, errors);
        EXPECT_EQ(run.result.message, errors.front());
        const auto& calls = run.recording.calls;
        const auto lastEvent = std::find_if(calls.rbegin(), calls.rend(), [](const auto& call) {
            return call.rfind("event ", 0) == 0;
        });
        ASSERT_NE(lastEvent, calls.rend());
        const std::string lastLine = failing == Failing::Nothing ? "Deleting temporary files..."
                                     : runFails                  ? "Encoding file: d50/f352.php"
                                                                 : "Adding application code...";
        EXPECT_EQ(lastEvent->substr(lastEvent->find(" | ") + 3), lastLine);
        EXPECT_EQ(calls.back(), "available");
        for (const std::string& stays : fs.failRemove) {
            EXPECT_TRUE(fsys::exists(stays)) << stays;
            fsys::remove(stays);
        }
        if (failing == Failing::Nothing)
            fsys::remove(run.result.outputPath);
        EXPECT_EQ(TreeOf(dir.str()), tree);
    }
}

// The command line's script goes into its part file while the texts are made: a stop in the
// middle, or a script that cannot be written (and a part that cannot be removed then), end as
// they end for the window, and leave the earlier script as it was.
TEST(ParallelCompile, TheCommandLinesScriptStoppedOrNotWrittenLeavesNoPart) {
    TempDir dir;
    TempDir output;
    MakeProject(dir, 400);
    WriteFile(output / "site_qLp.php", "an earlier good script");
    const std::string part = output / "site_qLp.php.~tmp";
    const auto tree = TreeOf(dir.str());
    struct Case {
        const char* what;
        int stopAt;  // 0: no stop
        bool writeFails;
        bool partStays;
        std::vector<std::string> errors;
        std::string lastLine;
    };
    const Case cases[] = {
        {"stopped early", 2, false, false, {}, ""},
        {"stopped late", 390, false, false, {}, ""},
        {"cannot write",
         0,
         true,
         false,
         {"Cannot write file " + output / "site_qLp.php."},
         "Adding application code..."},
        {"cannot write, part stays",
         0,
         true,
         true,
         {"Cannot write file " + output / "site_qLp.php.",
          "Cannot delete 1 temporary file(s): " + part + "."},
         "Adding application code..."},
    };
    for (const Case& c : cases) {
        for (const unsigned workers : {8u, 1u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(workers) + " workers");
            platform::NativeFileSystem native;
            FailingFileSystem fs(native);
            if (c.writeFails)
                fs.failWrite = {part};
            if (c.partStays)
                fs.failRemove = {part};
            const RunResult run =
                Compile(fs, dir, workers,
                        [&](RecordingObserver& observer) {
                            if (c.stopAt > 0)
                                observer.stopAt = [&c](int opening) { return opening >= c.stopAt; };
                        },
                        {TextRoad::InMemory, ScriptLayoutKind::Ordinary, output.str()});
            EXPECT_EQ(run.result.outcome,
                      c.stopAt > 0 ? CompileOutcome::Stopped : CompileOutcome::Failed);
            EXPECT_EQ(run.recording.errors, c.errors);
            const auto& calls = run.recording.calls;
            const auto lastEvent = std::find_if(calls.rbegin(), calls.rend(), [](const auto& call) {
                return call.rfind("event ", 0) == 0;
            });
            ASSERT_NE(lastEvent, calls.rend());
            if (!c.lastLine.empty()) {
                EXPECT_EQ(lastEvent->substr(lastEvent->find(" | ") + 3), c.lastLine);
            }
            EXPECT_EQ(calls.back(), "available");
            EXPECT_EQ(fsys::exists(part), c.partStays);
            fsys::remove(part);
            EXPECT_EQ(ReadFile(output / "site_qLp.php"), "an earlier good script");
            EXPECT_EQ(TreeOf(dir.str()), tree);
        }
    }
}

// A file changed after a worker may have read it, before its own step: the run packs what
// the file holds at its step.
// A file changed after a worker read it is read again on the calling thread: packed as it is
// then, and its temporaries removed with all others, also when the script cannot be written.
TEST(ParallelCompile, AFileChangedBeforeItsStepIsPackedAsItIsThen) {
    for (const bool scriptFails : {false, true}) {
        SCOPED_TRACE(scriptFails);
        TempDir dir;
        MakeProject(dir, 200);
        const std::string changed = dir / "d20/f140.php";
        platform::NativeFileSystem native;
        FailingFileSystem failing(native);
        if (scriptFails)
            failing.failCreate.insert(dir / ("site_qLp.php" + std::string(kTemporarySuffix)));
        const RunResult run = Compile(failing, dir, 8, [&](RecordingObserver& observer) {
            observer.onOpening = [&](int opening) {
                if (opening == 3) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    WriteFile(changed, "changed later");
                }
            };
        });
        if (scriptFails) {
            EXPECT_EQ(run.result.outcome, CompileOutcome::Failed);
        } else {
            ASSERT_EQ(run.result.outcome, CompileOutcome::Written) << run.result.message;
            EXPECT_NE(run.script.find("$files['d20/f140.php'] = 'Y2hhbmdlZCBsYXRlcg==';"),
                      std::string::npos);
            fsys::remove(run.result.outputPath);
        }
        for (const std::string& name : TreeOf(dir.str()))
            EXPECT_EQ(name.find(".~tmp"), std::string::npos) << name;
    }
}

// Notes which threads open the project's files.
class ThreadNotingFileSystem final : public test::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override {
        {
            std::lock_guard lock(mutex_);
            openedOn_.insert(std::this_thread::get_id());
        }
        return inner_.OpenRead(path);
    }
    std::set<std::thread::id> OpenedOn() {
        std::lock_guard lock(mutex_);
        return openedOn_;
    }

  private:
    std::mutex mutex_;
    std::set<std::thread::id> openedOn_;
};

TEST(ParallelCompile, OneWorkerOrOneDominantFileIsEncodedOnTheCallingThread) {
    struct Case {
        int files;  // beside index.php and, from 1 on, a 3 MiB file
        unsigned workers;
        bool callerAlone;
    };
    for (const Case& c :
         {Case{600, 1, true}, Case{0, 8, true}, Case{60, 4, true}, Case{600, 4, false}}) {
        SCOPED_TRACE(std::to_string(c.files) + " files, " + std::to_string(c.workers));
        TempDir dir;
        if (c.files > 0) {
            MakeProject(dir, c.files);
        } else {
            WriteFile(dir / "index.php", "<?php");
        }
        platform::NativeFileSystem native;
        ThreadNotingFileSystem noting(native);
        const RunResult run = Compile(noting, dir, c.workers);
        ASSERT_EQ(run.result.outcome, CompileOutcome::Written) << run.result.message;
        const std::set<std::thread::id> caller{std::this_thread::get_id()};
        EXPECT_EQ(noting.OpenedOn() == caller, c.callerAlone);
    }
}

#ifdef __linux__
TEST(UsableCpus, FollowsTheCpusTheProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = UsableCpus();
    const unsigned workers = EncodePool::DefaultWorkers();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed, 1u);
    EXPECT_EQ(workers, 1u);
    EXPECT_EQ(UsableCpus(), static_cast<unsigned>(CPU_COUNT(&all)));
}
#endif

// The deletion stage shares the folders out among threads; the caller keeps its openings.
TEST(RemoveFiles, RemovesEveryFileWhileTheCallerLetsEventsThrough) {
    for (const unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        TempDir dir;
        std::vector<std::string> paths;
        for (int i = 0; i < 900; ++i) {
            paths.push_back(dir / ("d" + std::to_string(i / 300) + "/f" + std::to_string(i)));
            WriteFile(paths.back(), "x");
        }
        paths.push_back(dir / "d0/never-made");  // a failure passes silently
        platform::NativeFileSystem native;
        const std::thread::id caller = std::this_thread::get_id();
        int calls = 0;
        bool elsewhere = false;
        RemoveFiles(
            native, paths, workers,
            [&] {
                ++calls;
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
            },
            std::chrono::milliseconds(10));
        EXPECT_GE(calls, 1);
        EXPECT_FALSE(elsewhere);
        for (int folder = 0; folder < 3; ++folder)
            EXPECT_TRUE(fsys::is_empty(dir / ("d" + std::to_string(folder))));
    }
}

// Small texts fill each piece of the script to its end, so that the pieces hold little more
// than the script; a large text is taken over as a piece of its own.
TEST(ScriptBuffer, SmallTextsFillThePiecesToTheirEnd) {
    ScriptBuffer script;
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        const std::string text(static_cast<std::size_t>(i * 7919 % 20000 + 1),
                               static_cast<char>('a' + i % 26));
        script.Append(text);
        expected += text;
    }
    std::size_t room = 0;
    for (const TextBlock& piece : script.Pieces())
        room += piece.capacity() - piece.size();
    EXPECT_LT(room, 65536u);

    const std::string large(200000, '#');
    script.Append(TextBlock(large));
    script.Append("end");
    expected += large + "end";
    EXPECT_EQ(script.Size(), expected.size());
    EXPECT_TRUE(script.Text() == expected);
}

// Fails the gathered write after a number of them.
class FailingLater final : public ByteSink {
  public:
    FailingLater(ByteSink& inner, int writes) : inner_(inner), left_(writes) {}
    void Write(const void* data, std::size_t n) override { inner_.Write(data, n); }
    void WriteGathered(const std::string_view* texts, std::size_t count) override {
        if (left_-- == 0)
            throw FileError(FileError::Kind::CannotWrite, "sink");
        inner_.WriteGathered(texts, count);
    }
    void Close() override { inner_.Close(); }

  private:
    ByteSink& inner_;
    int left_;
};

// Texts streamed into a file come out in the order they were handed over, copied or taken
// over, more of them than one gathered write takes and more than may wait at once; a failed
// write stops the writing there and is told at the end; a stream left unfinished ends.
TEST(ScriptStream, WritesTheTextsInOrderAndStopsAtAFailure) {
    TempDir dir;
    std::string expected = "header";
    ScriptBuffer script;
    script.SetText(expected);
    const auto feed = [&](ScriptBuffer& into, std::string* all) {
        for (int i = 0; i < 3000; ++i) {
            const std::string small(static_cast<std::size_t>(i % 40),
                                    static_cast<char>('a' + i % 26));
            const std::size_t size = i % 500 == 0 ? std::size_t{3} << 20 : (i * 7919) % 20000;
            std::string text(size, ' ');
            for (std::size_t k = 0; k < size; ++k)
                text[k] = static_cast<char>('0' + (i + k) % 61);
            into.Append(small);
            into.Append(TextBlock(text));
            if (all != nullptr)
                *all += small + text;
        }
    };
    for (const int failAfter : {-1, 0, 5}) {
        SCOPED_TRACE(failAfter);
        platform::NativeFileSystem native;
        const std::string path = dir / "script";
        fsys::remove(path);
        std::unique_ptr<ByteSink> file = native.Create(path, CreateMode::Exclusive);
        FailingLater sink(*file, failAfter < 0 ? 1 << 30 : failAfter);
        ScriptBuffer streamed;
        streamed.SetText("header");
        ScriptStream stream(sink);
        streamed.StreamTo(&stream);
        std::string all = "header";
        feed(streamed, &all);
        EXPECT_EQ(streamed.Size(), all.size());
        EXPECT_TRUE(streamed.Pieces().empty());
        if (failAfter < 0) {
            stream.Finish();
            file->Close();
            EXPECT_TRUE(ReadFile(path) == all);
            EXPECT_GT(all.size(), std::size_t{40} << 20);
        } else {
            EXPECT_THROW(stream.Finish(), FileError);
            file->Close();
            const std::string written = ReadFile(path);
            EXPECT_EQ(written.empty(), failAfter == 0);
            EXPECT_LT(written.size(), all.size());
            EXPECT_TRUE(all.compare(0, written.size(), written) == 0);
        }
    }
    // Dropped unfinished, with texts still waiting.
    platform::NativeFileSystem native;
    std::unique_ptr<ByteSink> file = native.Create(dir / "left", CreateMode::Exclusive);
    std::optional<ScriptStream> stream(std::in_place, *file);
    script.StreamTo(&*stream);
    feed(script, nullptr);
    stream.reset();
    script.StreamTo(nullptr);
    EXPECT_LE(fsys::file_size(dir / "left"), script.Size());
}

TEST(FolderIndices, RunsOfOneFolderShareAnIndex) {
    EXPECT_EQ(FolderIndices({"/a/x", "/a/y", "/a/b/z", "/a/w", "/c"}, '/'),
              (std::vector<std::size_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(FolderIndices({"D:\\p\\x", "D:\\p\\y", "D:\\q\\z"}, '\\'),
              (std::vector<std::size_t>{0, 0, 1}));
    EXPECT_TRUE(FolderIndices({}, '/').empty());
}

}  // namespace
}  // namespace quillpack::packaging
