// One running copy: the real program started as separate processes, each with its own
// runtime and settings folders.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "support/temp_dir.h"

namespace quillpack::ui::test {
namespace {

// Starts the real program as child processes and judges each copy by its exit and by the
// diagnostics it prints. The fixture builds one environment with temporary runtime and settings
// folders, and every copy in a test gets it, so the copies meet each other but not a program
// running on the desktop. A first copy must report that it listens before a second is started. The
// second must then end by itself, and both outputs are searched for the request to come forward.
class Copy {
  public:
    explicit Copy(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        // Qt's log goes to stderr by default, while readAll() reads stdout; merging lets one
        // buffer hold both.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(QP_PROGRAM_PATH), {});
    }
    ~Copy() {
        // Also reached when a failed assertion leaves a test early, so a copy still running is
        // killed and waited for before the fixture's folders go.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits until the program's diagnostics hold `text`.
    bool WaitFor(const char* text, int ms = 10000) {
        const QDeadlineTimer deadline(ms);
        // Text collected by an earlier call counts too, since output_ is never cleared.
        while (!output_.contains(text)) {
            const bool more = process_.waitForReadyRead(100);
            // A copy that has ended with nothing more to read stops the wait before the deadline;
            // the last readAll() picks up what is still buffered.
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
    std::unique_ptr<Copy> StartFirst() {
        auto copy = std::make_unique<Copy>(env);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(copy->WaitFor("first copy: listening")) << copy->output().toStdString();
        return copy;
    }

    // Starts a copy that must end at once with status 0, having asked the first forward.
    void ExpectSecondEndsAndAsks(Copy& first) {
        Copy second(env);
        ASSERT_TRUE(second.process().waitForFinished(10000)) << "a second copy kept running";
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0);
        // With 0 ms the deadline has already passed, so this makes one pass that collects what the
        // ended process left behind.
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
        // The process must be gone before the next start, or that start could still meet a living
        // first copy.
        ASSERT_TRUE(killed->process().waitForFinished(5000));
    }
    std::unique_ptr<Copy> next = StartFirst();
    // Success means the text stays away, so this normally takes the full 500 ms.
    EXPECT_FALSE(next->WaitFor("second copy", 500));
    EXPECT_TRUE(next->Running());
    ExpectSecondEndsAndAsks(*next);
}

}  // namespace
}  // namespace quillpack::ui::test
