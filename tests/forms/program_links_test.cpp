// The three windows as start-up makes and links them, over recording views: the main window
// first, whose creation makes the stored language active for the dialogs; Choose filling the
// main window's project folder; Translate reaching all three windows, then the version step.
#include "forms/program_links.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "forms_support.h"
#include "recording_view.h"

namespace quillpack::forms {
namespace {

using test::Path;
using test::RecordingView;

// Offers no drives at all, so what the chooser shows cannot depend on the machine that runs the
// tests.
class NoVolumes final : public Volumes {
  public:
    std::vector<Drive> Drives() override { return {}; }
    std::string DriveOf(const std::string& folder) override {
        // The root of an absolute path, so "/srv/web" gives "/"; a relative folder has no root and
        // gives an empty string.
        return std::filesystem::path(folder).root_path().string();
    }
};

class ByteOrder final : public Collation {
  public:
    int Compare(std::string_view a, std::string_view b, LetterCase) const override {
        // Letter case is ignored and bytes decide, so "B" sorts before "a".
        return a.compare(b);
    }
};

class ProgramLinksTest : public ::testing::Test {
  protected:
    // The windows in their order of creation, then linked.
    void Start() {
        // The function handed in answers 0 for whatever size it gets, so its result is the same in
        // each run.
        main = std::make_unique<MainWindow>(mainView, services(), [](std::size_t) { return 0u; });
        main->FormCreate();
        browser = std::make_unique<FolderBrowser>(volumes, collation);
        folder = std::make_unique<FolderChooser>(folderView, services(), volumes, *browser);
        folder->FormCreate();
        language = std::make_unique<LanguageChooser>(languageView, services(), listPath);
        language->FormCreate();
        // Linking takes references to the windows, so all three must exist by now. The callbacks
        // only note their names, which lets a test check which ones ran and in what order.
        LinkWindows(*main, *folder, *language,
                    {[this] { shown.push_back("folder chooser"); },
                     [this] { shown.push_back("language chooser"); },
                     [this] { shown.push_back("language changed"); }});
    }
    Services services() { return {catalogs.translator, settings, desktop}; }

    // The order of these members matters. The sandbox is set up before the settings store, and
    // since members are destroyed in reverse, the windows go before the views, settings and
    // browser they were given.
    test::SettingsSandbox sandbox;
    test::TestCatalogs catalogs;
    platform::SettingsStore settings;
    test::RecordingDesktop desktop;
    quillpack::test::TempDir files;
    std::string listPath = files / "lang.lst";
    NoVolumes volumes;
    ByteOrder collation;
    RecordingView mainView, folderView, languageView;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<FolderBrowser> browser;
    std::unique_ptr<FolderChooser> folder;
    std::unique_ptr<LanguageChooser> language;
    std::vector<std::string> shown;
};

TEST_F(ProgramLinksTest, TheDialogsMadeAfterTheMainWindowSpeakTheStoredLanguage) {
    // The language has to be stored before Start, because the main window reads it while it is
    // being created.
    sandbox.Store("de");
    Start();
    EXPECT_EQ(mainView.Text(kWindow), "Quillpack 1.0 (deutsch)");
    EXPECT_EQ(folderView.Text(form2::TntButton2), "Wählen");
    EXPECT_EQ(languageView.Text(form3::TntButton1), "Übersetzen");
}

TEST_F(ProgramLinksTest, TheMainWindowsCommandsShowTheDialogsAndChooseFillsItsFolder) {
    Start();
    main->OnCommand(form1::TntButton1, Event::Click);
    main->OnCommand(form1::Settings1, Event::Click);
    EXPECT_EQ(shown, (std::vector<std::string>{"folder chooser", "language chooser"}));
    // An index file is filled in first, so that the last check can tell a field emptied by Choose
    // from one that was empty all along.
    mainView.SetText(form1::IndexFile, Path({"", "elsewhere", "index.php"}));
    folder->OnCommand(form2::TntButton2, Event::Click);
    EXPECT_EQ(mainView.Text(form1::ProjectDir), browser->CurrentFolder());
    EXPECT_EQ(mainView.Text(form1::IndexFile), "");
}

TEST_F(ProgramLinksTest, TranslateReachesAllThreeWindowsThenTheVersionStep) {
    // The list holds "de" alone and the test selects no row itself, so German is the only language
    // Translate can end up with.
    quillpack::test::WriteFile(listPath, "de\n");
    Start();
    // A text the user typed, which has to survive when the captions around it are replaced.
    mainView.SetText(form1::ProjectName, "site");
    language->FormShow();
    language->OnCommand(form3::TntButton1, Event::Click);
    EXPECT_EQ(mainView.Text(kWindow), "Quillpack 1.0 (deutsch)");
    EXPECT_EQ(mainView.Text(form1::TntLabel1), "Projektordner:");
    EXPECT_EQ(mainView.Text(form1::ProjectName), "site");
    EXPECT_NE(main->ScriptHeader().find("// gemacht mit Quillpack\r\n"), std::string::npos);
    EXPECT_EQ(folderView.Text(form2::TntButton2), "Wählen");
    EXPECT_EQ(languageView.Text(form3::TntButton1), "Übersetzen");
    // Comparing the whole vector also shows that the version step ran once and that neither dialog
    // was asked for.
    EXPECT_EQ(shown, std::vector<std::string>{"language changed"});
    EXPECT_EQ(sandbox.Stored(), "de");
}

}  // namespace
}  // namespace quillpack::forms
