// One running copy: the real program started as separate processes, each with its own
// runtime and settings folders.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <memory>

#include "support/temp_dir.h"

namespace quillpack::ui::test {
namespace {

// How long a wait for a copy may take: a guard against a hang, never a measure of speed.
constexpr int kPatienceMs = 60000;

class Copy {
  public:
    explicit Copy(const QProcessEnvironment& environment, const QStringList& arguments = {},
                  const QString& folder = {}) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setWorkingDirectory(folder);
        process_.start(QStringLiteral(QP_PROGRAM_PATH), arguments);
    }
    ~Copy() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kPatienceMs);
        }
    }

    // Waits until the program's diagnostics hold `text`.
    bool WaitFor(const char* text, int ms = kPatienceMs) {
        const QDeadlineTimer deadline(ms);
        while (!output_.contains(text)) {
            const bool more = process_.waitForReadyRead(100);
            if (deadline.hasExpired() || (!more && process_.state() == QProcess::NotRunning)) {
                output_ += process_.readAll();
                return output_.contains(text);
            }
            output_ += process_.readAll();
        }
        return true;
    }
    bool Running() { return process_.state() == QProcess::Running; }
    QProcess& process() { return process_; }
    const QByteArray& output() const { return output_; }

  private:
    QProcess process_;
    QByteArray output_;
};

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        // Owner-only access (0700) is what the XDG rules demand of a runtime folder.
        QFile::setPermissions(QString::fromStdString(runtime.str()),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.str()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.str()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("quillpack.instance.info=true"));
    }

    // Starts a copy that must become the running one.
    std::unique_ptr<Copy> StartFirst(const QStringList& arguments = {}) {
        auto copy = std::make_unique<Copy>(env, arguments);
        EXPECT_TRUE(copy->WaitFor("first copy: listening")) << copy->output().toStdString();
        return copy;
    }

    // Starts a copy that must end at once with status 0, having asked the first forward.
    void ExpectSecondEndsAndAsks(Copy& first) {
        Copy second(env);
        ASSERT_TRUE(second.process().waitForFinished(kPatienceMs)) << "a second copy kept running";
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0);
        second.WaitFor("second copy: asked the first copy forward", 0);
        EXPECT_TRUE(second.output().contains("second copy: asked the first copy forward"))
            << second.output().toStdString();
        EXPECT_TRUE(first.WaitFor("first copy: asked to come forward"))
            << first.output().toStdString();
        EXPECT_TRUE(first.Running());
    }

    quillpack::test::TempDir runtime;
    quillpack::test::TempDir config;
    QProcessEnvironment env;
};

TEST_F(SingleInstance, SecondStartEndsAtOnceAndBringsTheFirstForward) {
    std::unique_ptr<Copy> first = StartFirst();
    ExpectSecondEndsAndAsks(*first);
    // The first copy answers every later start, not only the first one.
    ExpectSecondEndsAndAsks(*first);
    EXPECT_FALSE(first->output().contains("second copy"));
}

TEST_F(SingleInstance, CopyKilledBySigkillLeavesTheNextStartAFirstCopy) {
    {
        std::unique_ptr<Copy> killed = StartFirst();
        killed->process().kill();  // SIGKILL: no chance to release the lock
        ASSERT_TRUE(killed->process().waitForFinished(kPatienceMs));
    }
    std::unique_ptr<Copy> next = StartFirst();
    EXPECT_FALSE(next->WaitFor("second copy", 500));
    EXPECT_TRUE(next->Running());
    ExpectSecondEndsAndAsks(*next);
}

// `quillpack FOLDER` starts with the folder; a later start hands its own (relative to where it
// starts) to the running copy. What the window held shows in the settings it stores as the
// end of the session closes it.
TEST_F(SingleInstance, AFolderNamedAtTheStartOrByALaterStartBecomesTheProjectFolder) {
    quillpack::test::TempDir projects;
    std::filesystem::create_directories(projects / "a");
    std::filesystem::create_directories(projects / "b");
    const auto storedFolder = [this] {
        const std::string conf = quillpack::test::ReadFile(config / "Tallowmere/Quillpack.conf");
        const std::size_t at = conf.find("ProjectFolder=");
        return at == std::string::npos ? std::string()
                                       : conf.substr(at + 14, conf.find('\n', at) - at - 14);
    };
    const auto end = [](Copy& copy) {
        copy.process().terminate();
        ASSERT_TRUE(copy.process().waitForFinished(kPatienceMs));
    };
    std::unique_ptr<Copy> first =
        StartFirst({QString::fromStdString(projects / "a") + QLatin1Char('/')});
    end(*first);
    EXPECT_EQ(storedFolder(), projects / "a");

    first = StartFirst();
    Copy second(env, {QStringLiteral("b")}, QString::fromStdString(projects.str()));
    ASSERT_TRUE(second.process().waitForFinished(kPatienceMs));
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(first->WaitFor("first copy: asked to come forward"))
        << first->output().toStdString();
    EXPECT_TRUE(first->output().contains("first copy: handed the folder"));
    end(*first);
    EXPECT_EQ(storedFolder(), projects / "b");
}

TEST(StartOptions, HelpAndVersionPrintAndEndWithoutADisplay) {
    // Settings of its own: a language that the user stored would change what it prints.
    quillpack::test::TempDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.str()));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const struct {
        QStringList arguments;
        int status;
        const char* output;  // the start of what it prints
    } cases[] = {
        {{QStringLiteral("--version")}, 0, "quillpack 1.0\n"},
        {{QStringLiteral("--help")}, 0, "Usage: quillpack [PROJECT_DIR]\n"},
    };
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QP_PROGRAM_PATH), c.arguments);
        ASSERT_TRUE(program.waitForFinished(kPatienceMs));
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(c.output));
    }
    // An option it does not know: the error stream says so, status 2, no window.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess bad;
    bad.setProcessEnvironment(env);
    bad.start(QStringLiteral(QP_PROGRAM_PATH), {QStringLiteral("--bogus")});
    ASSERT_TRUE(bad.waitForFinished(kPatienceMs));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("quillpack: unknown option --bogus\n"));
}

}  // namespace
}  // namespace quillpack::ui::test
