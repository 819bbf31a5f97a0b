// The installer password dialog's rules over a recording view, and the main window's next
// Compile with what the dialog took.
#include "forms/password_dialog.h"

#include <gtest/gtest.h>

#include "forms/main_window.h"
#include "forms/program_links.h"
#include "forms_support.h"
#include "localisation/interface_texts.h"
#include "recording_view.h"

namespace quillpack::forms {
namespace {

namespace texts = localisation::texts;
using test::Path;
using test::RecordingView;

const std::string kSalt(packaging::kGateSaltBytes, '\x11');

class PasswordDialogTest : public ::testing::Test {
  protected:
    PasswordDialogTest() {
        dialog.SetChosen(
            [this](const std::optional<packaging::PasswordGate>& gate) { chosen.push_back(gate); });
        dialog.FormCreate();
        dialog.FormShow();
    }
    void Type(const std::string& password, const std::string& again) {
        view.SetText(form4::TntEdit1, password);
        view.SetText(form4::TntEdit2, again);
    }
    bool FieldsEmpty() {
        return view.Text(form4::TntEdit1).empty() && view.Text(form4::TntEdit2).empty();
    }

    test::SettingsSandbox sandbox;
    test::TestCatalogs catalogs;
    platform::SettingsStore settings;
    test::RecordingDesktop desktop;
    RecordingView view;
    PasswordDialog dialog{view, Services{catalogs.translator, settings, desktop},
                          [] { return kSalt; }};
    std::vector<std::optional<packaging::PasswordGate>> chosen;
};

TEST_F(PasswordDialogTest, OkTakesTheHashOfAPasswordTypedTwice) {
    EXPECT_EQ(view.Text(kWindow), "Installer password");
    EXPECT_EQ(view.Text(form4::TntButton3), "No password");
    Type("open sesame", "open sesame");
    dialog.TntButton1Click();
    const packaging::PasswordGate expected = packaging::MakePasswordGate("open sesame", kSalt);
    EXPECT_EQ(dialog.Gate(), expected);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], expected);
    EXPECT_TRUE(FieldsEmpty());
    EXPECT_EQ(view.closed, std::vector<DialogOutcome>{DialogOutcome::Accepted});
}

TEST_F(PasswordDialogTest, OkRefusesAnEmptyOrAMismatchedPassword) {
    const struct {
        std::string password, again;
        const char* message;
        std::string leftInRepeat;
    } cases[] = {
        {"", "", texts::kPasswordMissing, ""},
        {"", "x", texts::kPasswordMissing, "x"},
        {"one", "two", texts::kPasswordsDiffer, ""},
        {"one", "one ", texts::kPasswordsDiffer, ""},
    };
    for (const auto& c : cases) {
        view.messages.clear();
        Type(c.password, c.again);
        dialog.TntButton1Click();
        EXPECT_EQ(view.messages, std::vector<std::string>{c.message}) << c.password;
        EXPECT_EQ(view.Text(form4::TntEdit1), c.password);
        EXPECT_EQ(view.Text(form4::TntEdit2), c.leftInRepeat);
    }
    EXPECT_FALSE(dialog.Gate());
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(view.closed.empty());
}

TEST_F(PasswordDialogTest, CancelKeepsThePasswordAndNoPasswordDropsIt) {
    Type("first", "first");
    dialog.TntButton1Click();
    dialog.FormShow();
    Type("second", "second");
    dialog.TntButton2Click();
    EXPECT_EQ(dialog.Gate(), packaging::MakePasswordGate("first", kSalt));
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(FieldsEmpty());
    dialog.FormShow();
    Type("typed", "but dropped");
    dialog.TntButton3Click();
    EXPECT_FALSE(dialog.Gate());
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_FALSE(chosen[1]);
    EXPECT_TRUE(FieldsEmpty());
    EXPECT_EQ(view.closed,
              (std::vector<DialogOutcome>{DialogOutcome::Accepted, DialogOutcome::Cancelled,
                                          DialogOutcome::Accepted}));
}

// Linked as start-up links them: Program, Installer password... shows the dialog, and what it
// takes protects the next Compile, which the log tells; "No password" makes it open again.
TEST_F(PasswordDialogTest, TheMainWindowsNextCompileAsksForThePassword) {
    RecordingView mainView;
    MainWindow window(mainView, Services{catalogs.translator, settings, desktop},
                      [](std::size_t) { return 0; });
    window.FormCreate();
    int shown = 0;
    LinkPasswordDialog(window, dialog, [&shown] { ++shown; });
    window.InstallerPassword1Click();
    EXPECT_EQ(shown, 1);

    quillpack::test::TempDir project;
    const std::string site = project / "site";
    quillpack::test::WriteFile(Path({site, "index.php"}), "<?php echo 1;");
    mainView.SetText(form1::ProjectDir, site);
    mainView.SetText(form1::ProjectName, "site");
    mainView.SetText(form1::IndexFile, Path({site, "index.php"}));
    const auto compile = [&] {
        mainView.SetText(form1::TntMemo1, {});
        window.TntButton3Click();
        return quillpack::test::ReadFile(Path({site, "site_qLp.php"}));
    };
    const std::string open = compile();

    Type("open sesame", "open sesame");
    dialog.TntButton1Click();
    const std::string gated = compile();
    const std::string gateLine =
        packaging::GateLine(packaging::MakePasswordGate("open sesame", kSalt));
    EXPECT_NE(gated.find("\r\n" + gateLine + "\r\n"), std::string::npos);
    EXPECT_EQ(gated.find("open sesame"), std::string::npos);
    EXPECT_NE(gated.find("function GatePassword("), std::string::npos);
    const std::string log = mainView.Text(form1::TntMemo1);
    EXPECT_EQ(log.substr(log.rfind('\n') + 1), texts::kPasswordNote);

    dialog.FormShow();
    dialog.TntButton3Click();
    EXPECT_EQ(compile(), open);
    EXPECT_EQ(mainView.Text(form1::TntMemo1).find(texts::kPasswordNote), std::string::npos);
}

}  // namespace
}  // namespace quillpack::forms
