#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "cli/interrupts.h"
#include "cli/log_printer.h"
#include "cli/read_counter.h"
#include "localisation/translator.h"
#include "platform/native_file_system.h"
#include "platform/system_texts.h"
#include "support/compile_fixture.h"
#include "support/temp_dir.h"

namespace quillpack {
namespace {

using cli::LogForm;
using cli::LogPrinter;
using cli::ProgressFigures;
using packaging::CompileEvent;
using packaging::CompileStep;
using test::TempDir;

std::string English(std::string_view text) {
    return std::string(text);
}

// The rate and the time left wait for a second of measuring with bytes done, and for an
// estimate that says something.
TEST(ProgressTextTest, TheTimeLeftAppearsOnceItCanBeKnown) {
    constexpr std::uint64_t MiB = 1 << 20;
    struct Case {
        ProgressFigures figures;
        std::string text;
    };
    const Case cases[] = {
        {{false, 0, 1, 0, 2048 * MiB, 5.0}, "0 of 1 files, 0.0 of 2048.0 MiB"},
        {{false, 0, 1, 300 * MiB, 2048 * MiB, 0.5}, "0 of 1 files, 300.0 of 2048.0 MiB"},
        {{false, 0, 1, 512 * MiB, 2048 * MiB, 2.0},
         "0 of 1 files, 512.0 of 2048.0 MiB, 256.0 MiB/s, 0:06 left"},
        // A byte in ten seconds: over a hundred hours to go, which says nothing yet.
        {{false, 0, 1, 1, 2048 * MiB, 10.0}, "0 of 1 files, 0.0 of 2048.0 MiB"},
        {{false, 3, 3, 0, 0, 4.0}, "3 of 3 files, 0.0 of 0.0 MiB"},
        {{true, 0, 0, 100 * MiB, 2800 * MiB, 1.0},
         "Writing the installer: 100.0 of 2800.0 MiB, 100.0 MiB/s, 0:27 left"},
        {{true, 0, 0, 0, 2800 * MiB, 0.1}, "Writing the installer: 0.0 of 2800.0 MiB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogPrinter::ProgressText(English, c.figures), c.text);
}

TEST(ProgressTextTest, FitsTheColumnsOfTheTerminal) {
    EXPECT_EQ(LogPrinter::FitToColumns("12 of 40 files", 10), "12 of 40 ");
    EXPECT_EQ(LogPrinter::FitToColumns("12 of 40 files", 15), "12 of 40 files");
    EXPECT_EQ(LogPrinter::FitToColumns("12 of 40 files", std::nullopt), "12 of 40 files");
    // Characters, not bytes: "Größe" takes five columns.
    EXPECT_EQ(LogPrinter::FitToColumns("Gr\xc3\xb6\xc3\x9f"
                                       "e 1",
                                       6),
              "Gr\xc3\xb6\xc3\x9f"
              "e");
}

// What each draw of the line leaves on a terminal: the texts between carriage returns that
// are not ended by a line end, and the widest of them in columns.
std::size_t WidestDraw(const std::string& shown) {
    std::size_t widest = 0;
    std::size_t columns = 0;
    for (char c : shown) {
        if (c == '\r' || c == '\n') {
            widest = std::max(widest, columns);
            columns = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++columns;
        }
    }
    return std::max(widest, columns);
}

// A terminal the test opens, of a width it sets and changes between updates: each draw fits
// the width of its moment, so the terminal never wraps the line.
TEST(LogPrinterTest, TheLineFollowsTheTerminalsWidth) {
    int master = -1;
    int slave = -1;
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 60;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    const auto resize = [&](unsigned short columns) {
        size.ws_col = columns;
        ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    };
    TempDir dir;
    platform::NativeFileSystem fs;
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(dir / ("f" + std::to_string(i)));
        test::WriteFile(files.back(), "");
    }
    std::ostringstream out;
    std::ostringstream err;
    localisation::Translator translator;
    LogPrinter printer(translator, out, err, LogForm::ProgressLine, fs, files, nullptr,
                       [&] { return platform::TerminalColumns(slave); });
    printer.OnEvent({CompileStep::Found, "Found 3 file(s)!", {}, 0, 3});
    // The first file's line and the last file's are drawn whenever they come; those between
    // only when an update is due, and each fits the width of its moment too.
    const std::size_t widths[] = {60, 20, 12, 40};
    std::size_t before = out.str().size();
    for (std::size_t i = 0; i < 3; ++i) {
        resize(static_cast<unsigned short>(widths[i]));
        printer.OnEvent({CompileStep::Encoding, "", "f", i, 3});
        printer.OnEvent({CompileStep::Loading, "", "f", i, 3});
        const std::string drawn = out.str().substr(before);
        EXPECT_LE(WidestDraw(drawn), widths[i] - 1) << drawn;
        if (i != 1) {
            EXPECT_NE(drawn.find('\r'), std::string::npos);
        }
        before = out.str().size();
    }
    EXPECT_NE(out.str().find("\r0 of 3 files, 0.0 of 0.0 MiB"), std::string::npos) << out.str();
    resize(static_cast<unsigned short>(widths[3]));
    printer.OnEvent({CompileStep::AddingCode, "Adding application code...", {}, 0, 3});
    const std::string closing = out.str().substr(before);
    EXPECT_EQ(closing, "\r" + std::string(11, ' ') + "\rAdding application code...\n");
    EXPECT_NE(out.str().find("\r3 of 3 file\r"), std::string::npos) << out.str();
    ::close(slave);
    ::close(master);
}

// A file system whose script, once its first bytes are stored, gets a SIGINT as from the
// keyboard: a point of the writing the test chooses.
class InterruptedScript final : public packaging::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::unique_ptr<packaging::ByteSink> Create(const std::string& path,
                                                packaging::CreateMode mode) override {
        std::unique_ptr<packaging::ByteSink> sink = inner_.Create(path, mode);
        if (path.find("_qLp.php") == std::string::npos)
            return sink;
        return std::make_unique<Sink>(std::move(sink), *this);
    }
    std::uint64_t stored = 0;
    std::uint64_t storedAtSignal = 0;

  private:
    struct Sink final : packaging::ByteSink {
        Sink(std::unique_ptr<ByteSink> next, InterruptedScript& script)
            : inner(std::move(next)), owner(script) {}
        void Write(const void* data, std::size_t n) override {
            inner->Write(data, n);
            owner.stored += n;
            if (owner.storedAtSignal == 0) {
                owner.storedAtSignal = owner.stored;
                std::raise(SIGINT);
            }
        }
        void Close() override { inner->Close(); }
        std::unique_ptr<ByteSink> inner;
        InterruptedScript& owner;
    };
};

// The writing stage looks for a stop every few megabytes: a large script stops soon after
// the signal, with no part of it left, and the line ended for the shell.
TEST(LogPrinterTest, AnInterruptStopsTheWritingOfTheScriptSoon) {
    TempDir dir;
    // Sparse: cheap to make, 64 MiB of script.
    test::WriteFile(dir / "big.bin", "");
    std::filesystem::resize_file(dir / "big.bin", std::uintmax_t{48} << 20);
    platform::NativeFileSystem native;
    InterruptedScript fs(native);
    test::CompileFixture stores;
    packaging::CompileInputs inputs;
    inputs.projectDir = dir.str();
    inputs.projectName = "site";
    inputs.indexFile = dir / "big.bin";
    inputs.workers = 1;
    std::ostringstream out;
    std::ostringstream err;
    localisation::Translator translator;
    LogPrinter printer(translator, out, err, LogForm::ProgressLine, fs, stores.fileList);
    cli::WatchInterrupts();
    const packaging::CompileResult result =
        packaging::RunCompile(inputs, stores.stores, printer, fs);
    EXPECT_EQ(cli::PendingInterrupt(), SIGINT);
    cli::ForgetInterrupt();
    printer.EndStoppedProgress();
    EXPECT_EQ(result.outcome, packaging::CompileOutcome::Stopped);
    ASSERT_GT(fs.storedAtSignal, 0u);
    EXPECT_GT(stores.script.Size(), std::uint64_t{64} << 20);
    // One slice, and what the buffer held, after the signal; not the script's 64 MiB.
    EXPECT_LE(fs.stored - fs.storedAtSignal, std::uint64_t{6} << 20);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);  // big.bin alone
    EXPECT_EQ(out.str().back(), '\n');
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace quillpack
