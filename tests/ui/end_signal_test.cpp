// The window process ended by a signal: mid-Compile, held where a temporary file exists, the
// run stops, removes every temporary and leaves the earlier installer as it was; idle, the
// real program ends at once. Both end by the signal, as if it had not been caught.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/compile_fixture.h"
#include "support/temp_dir.h"

namespace quillpack::ui::test {
namespace {

// How long a wait for the process may take: a guard against a hang, never a measure of speed.
constexpr int kPatienceMs = 60000;

namespace fs = std::filesystem;

std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().string().find(".~tmp") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

QProcessEnvironment Environment(const quillpack::test::TempDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString folder = QString::fromStdString(home.str());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

TEST(EndSignal, MidCompileTheRunStopsRemovesItsTemporariesAndTheProcessEndsByTheSignal) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        quillpack::test::TempDir home;
        quillpack::test::TempDir project;
        const std::string& earlier = quillpack::test::EarlierScript();
        quillpack::test::WriteFile(project / "site_qLp.php", earlier);
        quillpack::test::WriteFile(project / "index.php", "<?php echo 1;");
        for (int i = 0; i < 20; ++i)
            quillpack::test::WriteFile(project / ("page" + std::to_string(i) + ".html"), "<p>");

        QProcess window;
        window.setProcessEnvironment(Environment(home));
        window.start(QStringLiteral(QP_WINDOW_PROCESS),
                     {QString::fromStdString(project.str()), QStringLiteral("site"),
                      QString::fromStdString(project / "index.php")});
        ASSERT_TRUE(window.waitForStarted(kPatienceMs));
        // Held inside the run, where the first file's temporary stands.
        while (!window.canReadLine())
            ASSERT_TRUE(window.waitForReadyRead(kPatienceMs)) << window.readAllStandardError().data();
        ASSERT_EQ(window.readLine(), "held\n");
        ASSERT_FALSE(Temporaries(project.path()).empty());

        ASSERT_EQ(::kill(static_cast<pid_t>(window.processId()), signal), 0);
        window.write("go\n");
        ASSERT_TRUE(window.waitForFinished(kPatienceMs));
        EXPECT_EQ(window.exitStatus(), QProcess::CrashExit);
        const std::string log = window.readAllStandardOutput().toStdString();
        EXPECT_NE(log.find("Stopped."), std::string::npos) << log;
        EXPECT_EQ(log.find("Done!"), std::string::npos) << log;
        EXPECT_EQ(Temporaries(project.path()), std::vector<std::string>{});
        EXPECT_EQ(quillpack::test::ReadFile(project / "site_qLp.php"), earlier);
    }
}

TEST(EndSignal, IdleTheProgramEndsAtOnceByTheSignal) {
    quillpack::test::TempDir home;
    QFile::setPermissions(QString::fromStdString(home.str()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess program;
    QProcessEnvironment env = Environment(home);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillpack.instance.info=true"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QP_PROGRAM_PATH), {});
    QByteArray output;
    while (!output.contains("first copy: listening")) {
        ASSERT_TRUE(program.waitForReadyRead(kPatienceMs)) << output.data();
        output += program.readAll();
    }
    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(kPatienceMs));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    // Its lock went as at any end, the next start need not find it stale.
    EXPECT_FALSE(fs::exists(home.path() / "single-copy-Quillpack.lock"));
}

}  // namespace
}  // namespace quillpack::ui::test
