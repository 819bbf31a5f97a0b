// The installer password dialog among the program's real windows: found by object name, it
// sets the password of the next Compile, whose installer is the command line's with the same
// password, apart from the salt.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/startup.h"
#include "localisation/system_locale.h"
#include "packaging/password_gate.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/window_support.h"

namespace quillpack::app {
namespace {

using quillpack::test::ReadFile;
using quillpack::test::TempDir;
using ui::test::Find;

// Opens the dialog and runs `act` once it is up as the modal dialog; whether it came up.
bool WhileShown(QDialog& dialog, const std::function<void()>& open,
                const std::function<void()>& act) {
    bool ran = false;
    // The action is armed first because open() does not return while the modal dialog is up; act
    // runs inside that wait. If the dialog stays away, ran is still false and the caller can say
    // so.
    ui::test::WhenShown(dialog, act, ran);
    open();
    return ran;
}

// The installer with its password line cut out, and that line's gate.
std::pair<std::string, std::optional<packaging::PasswordGate>> WithoutGate(const std::string& s) {
    // The search includes the line break before the gate line, which makes it match at the start
    // of a line. With that break at 100 and the next at 180, the line is the 78 characters from
    // 102, and the text kept is what lies before 100 and from 180 on, so one line break goes with
    // it.
    const std::size_t at = s.find("\r\n$PROJ_GATE = '");
    if (at == std::string::npos)
        return {s, std::nullopt};
    // Starting 2 characters on skips the break just found, which would otherwise be found again
    // and give an empty line.
    const std::size_t end = s.find("\r\n", at + 2);
    return {s.substr(0, at) + s.substr(end),
            packaging::ParseGateLine(s.substr(at + 2, end - at - 2))};
}

TEST(PasswordWindow, TheDialogSetsThePasswordOfTheNextCompile) {
    TempDir config, tree;
    // The variable has to be set before the settings store is made, so that the run reads and
    // writes its settings in the temporary folder.
    testing::ScopedEnv configEnv("XDG_CONFIG_HOME", config.str());
    localisation::Translator translator;
    translator.SetLocaleFolder(localisation::ExecutableFolder() + "/locale");
    platform::SettingsStore settings;
    ui::test::RecordingDesktop desktop;
    ProgramWindows windows(translator, settings, desktop);
    ui::TForm1& form1 = windows.form1;
    ui::TForm4& form4 = windows.form4;
    form1.show();

    const std::string site = tree / "site";
    quillpack::test::WriteFile(site + "/index.php", "<?php echo 1;\n");
    quillpack::test::WriteFile(site + "/lib/a.txt", "a");
    form1.ProjectDir()->setText(QString::fromStdString(site));
    form1.IndexFile()->setText(QString::fromStdString(site + "/index.php"));
    form1.ProjectName()->setText(QStringLiteral("site"));
    const std::string installer = site + "/site_qLp.php";

    // Two passwords that differ close nothing; the same one twice does.
    const bool ran = WhileShown(
        form4, [&] { Find<QAction>(form1, "InstallerPassword1")->trigger(); },
        [&] {
            auto* password = Find<QLineEdit>(form4, "TntEdit1");
            auto* again = Find<QLineEdit>(form4, "TntEdit2");
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            EXPECT_EQ(again->echoMode(), QLineEdit::Password);
            QTest::keyClicks(password, QStringLiteral("open sesame"));
            // The two differ in the case of their last letter, so the comparison has to respect
            // case.
            QTest::keyClicks(again, QStringLiteral("open sesamE"));
            QTest::mouseClick(Find<QPushButton>(form4, "TntButton1"), Qt::LeftButton);
            EXPECT_TRUE(form4.isVisible());
            EXPECT_EQ(desktop.messages.size(), 1);
            // The test does not clear the field, so the refusal has to leave it empty or fully
            // selected, while the first password must still stand.
            QTest::keyClicks(again, QStringLiteral("open sesame"));
            QTest::mouseClick(Find<QPushButton>(form4, "TntButton1"), Qt::LeftButton);
        });
    ASSERT_TRUE(ran) << "the password dialog did not come up";
    EXPECT_FALSE(form4.isVisible());

    QTest::mouseClick(Find<QPushButton>(form1, "TntButton3"), Qt::LeftButton);
    // The click returns when the Compile is over, so the installer can be read at once.
    const std::string fromWindow = ReadFile(installer);
    EXPECT_TRUE(Find<QPlainTextEdit>(form1, "TntMemo1")
                    ->toPlainText()
                    .endsWith(QStringLiteral("The installer asks for its password before it "
                                             "installs anything.")));
    EXPECT_EQ(fromWindow.find("open sesame"), std::string::npos);

    quillpack::test::WriteFile(tree / "password", "open sesame\n");
    // Without this the installer of the window could be read as that of the command line.
    std::filesystem::remove(installer);
    int status = -1;
    quillpack::test::RunCommand(
        quillpack::test::ShellQuote(QP_CLI_PATH) + " " + quillpack::test::ShellQuote(site) +
            " --name site --first-file index.php --lang en_US "
            "--password-file " +
            quillpack::test::ShellQuote(tree / "password") + " >/dev/null 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    const auto [window, windowGate] = WithoutGate(fromWindow);
    const auto [cli, cliGate] = WithoutGate(ReadFile(installer));
    ASSERT_TRUE(windowGate && cliGate);
    EXPECT_TRUE(window == cli) << "the window's installer differs from the CLI's";
    EXPECT_NE(windowGate->salt, cliGate->salt);
    // With different salts the gates cannot be compared with each other. Making each gate again
    // from its own salt shows the same password behind both, and that the line end in the password
    // file is not part of it.
    EXPECT_EQ(packaging::MakePasswordGate("open sesame", windowGate->salt), *windowGate);
    EXPECT_EQ(packaging::MakePasswordGate("open sesame", cliGate->salt), *cliGate);

    // "No password": the next Compile writes the open installer again.
    WhileShown(
        form4, [&] { Find<QAction>(form1, "InstallerPassword1")->trigger(); },
        [&] {
            EXPECT_TRUE(Find<QLineEdit>(form4, "TntEdit1")->text().isEmpty());
            QTest::mouseClick(Find<QPushButton>(form4, "TntButton3"), Qt::LeftButton);
        });
    QTest::mouseClick(Find<QPushButton>(form1, "TntButton3"), Qt::LeftButton);
    EXPECT_FALSE(WithoutGate(ReadFile(installer)).second);
    // Beyond the gate line, the name GatePassword has to be gone from the installer as well.
    EXPECT_EQ(ReadFile(installer).find("GatePassword"), std::string::npos);
}

}  // namespace
}  // namespace quillpack::app
