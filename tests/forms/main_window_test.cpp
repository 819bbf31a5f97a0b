// The main window's rules over a recording view: creation, the version step, the first-file
// choice, a Compile and what it refuses and holds back, Exit during a run.
#include "forms/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "forms/first_file.h"
#include "forms/layouts.h"
#include "forms_support.h"
#include "localisation/interface_texts.h"
#include "packaging/large_layout.h"
#include "packaging/run_texts.h"
#include "packaging/settings.h"
#include "platform/native_file_system.h"
#include "recording_view.h"
#include "support/compile_fixture.h"
#include "support/memory_file_system.h"

namespace quillpack::forms {
namespace {

namespace fs = std::filesystem;
namespace texts = localisation::texts;
using namespace form1;
using packaging::ScriptLayoutKind;
using test::Path;
using test::RecordingView;

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() { clock.step = std::chrono::milliseconds(20); }

    // The window as start-up makes it, the sponsored link drawn as `drawn`; its Compile reads
    // and writes the files in memory, or those on disk after UseDisk().
    void Create(std::size_t drawn = 2) {
        packaging::FileSystem& files = onDisk ? static_cast<packaging::FileSystem&>(native)
                                              : static_cast<packaging::FileSystem&>(memory);
        window = std::make_unique<MainWindow>(
            view, Services{catalogs.translator, settings, desktop, clock.AsClock(), files},
            [drawn](std::size_t) { return drawn; });
        window->SetDialogs({[this] { ++folderChoices; }, [this] { ++languageChoices; },
                            [this] { ++passwordChoices; }});
        startupMessage = window->FormCreate();
    }
    // For the tests of what the real files show: before Create().
    void UseDisk() { onDisk = true; }
    std::string Below(const std::string& folder, const std::string& name) const {
        return Path({folder, name});
    }
    void Write(const std::string& path, const std::string& bytes) {
        if (onDisk)
            quillpack::test::WriteFile(path, bytes);
        else
            memory.Put(path, bytes);
    }
    std::string Read(const std::string& path) {
        return onDisk ? quillpack::test::ReadFile(path) : memory.Bytes(path);
    }
    bool Holds(const std::string& path) { return onDisk ? fs::exists(path) : memory.IsFile(path); }
    void Remove(const std::string& path) {
        if (onDisk)
            fs::remove(path);
        else
            memory.Remove(path);
    }
    // A project of three files, its fields filled in.
    std::string FillInProject() {
        const std::string site = onDisk ? project / "site" : Path({"", "srv", "site"});
        Write(Below(site, "index.php"), "<?php echo 1;");
        Write(Below(site, "style.css"), "body{}");
        Write(Below(Below(site, "img"), "a.txt"), "a");
        view.SetText(ProjectDir, site);
        view.SetText(ProjectName, "site");
        view.SetText(IndexFile, Below(site, "index.php"));
        return site;
    }
    std::string Installer(const std::string& site) const { return Below(site, "site_qLp.php"); }
    std::string DataFile(const std::string& site) const { return Below(site, "site_qLp-data.php"); }
    std::string LastLogLine() {
        const std::string log = view.Text(TntMemo1);
        return log.substr(log.rfind('\n') + 1);
    }

    test::SettingsSandbox sandbox;
    test::TestCatalogs catalogs;
    platform::SettingsStore settings;
    test::RecordingDesktop desktop;
    test::FakeClock clock;
    RecordingView view;
    quillpack::test::TempDir project;
    quillpack::test::MemoryFileSystem memory{test::Separator()};
    platform::NativeFileSystem native;
    bool onDisk = false;
    std::unique_ptr<MainWindow> window;
    std::string startupMessage;
    int folderChoices = 0;
    int languageChoices = 0;
    int passwordChoices = 0;
};

TEST_F(MainWindowTest, CreationDrawsTheLinkThenTranslatesThenPutsTheVersionIn) {
    // Stored before Create, because creation is what reads the language.
    sandbox.Store("tw");
    Create(1);
    EXPECT_EQ(catalogs.translator.ActiveLanguage(), "tw");
    EXPECT_TRUE(startupMessage.empty());
    // The drawn address was in the link before the window was translated, so the link shows
    // its translation.
    const auto at = [&](const std::string& call) {
        // Gives the position of the first matching call, or the number of calls when there is
        // none.
        return std::find(view.calls.begin(), view.calls.end(), call) - view.calls.begin();
    };
    const auto drawnSet = at("text " + std::to_string(acURLLabel1) + " https://example.net/");
    const auto captionTranslated = at("text 0 %ver Quillpack %ver");
    const auto versionPut = at("text 0 1.0 Quillpack %ver");
    // This one bound covers all three searches: a missing call would have the position
    // calls.size(), and the two comparisons below require the others to be smaller still than
    // versionPut.
    ASSERT_LT(versionPut, static_cast<long>(view.calls.size()));
    EXPECT_LT(drawnSet, captionTranslated);
    EXPECT_LT(captionTranslated, versionPut);
    // The view shows the translated address while the window still reports the one that was drawn,
    // so the two must be kept apart.
    EXPECT_EQ(view.Text(acURLLabel1), "https://example.net/de/");
    EXPECT_EQ(window->SponsoredAddress(), "https://example.net/");
    EXPECT_EQ(view.Text(TntLabel1), "Projektordner:");
    EXPECT_EQ(view.Text(Help1), "Hilfe");
    EXPECT_EQ(view.hints[TntLabel1], texts::kProjectDirectoryHint);
    EXPECT_EQ(view.faces[kWindow], "Tahoma");
    // The link keeps a face of its own instead of the window's Tahoma.
    EXPECT_EQ(view.faces[acURLLabel1], "MS Sans Serif");
    // The stores start as the script header and the code block in that language.
    EXPECT_NE(window->ScriptHeader().find("// gemacht mit Quillpack\r\n"), std::string::npos);
    EXPECT_EQ(window->ScriptBuffer().Text(), window->ScriptHeader());
    // The captions were fitted to the translated texts.
    EXPECT_EQ(view.places[TntLabel1].width, 14 * 7);
}

// Every row of the command table, reached by its control and event through OnCommand, each on
// a window just made whose project folder is set; other events do nothing.
TEST_F(MainWindowTest, EachControlsEventRunsItsCommand) {
    const std::string web = Path({"", "srv", "web"});
    const struct {
        ControlId control;
        std::function<bool()> ran;
    } cases[] = {
        {TntButton1, [&] { return folderChoices == 1; }},
        {TntButton2, [&] { return view.opened.size() == 1; }},
        {TntButton3,
         [&] { return view.messages == std::vector<std::string>{texts::kNoProjectName}; }},
        {Compile1,
         [&] { return view.messages == std::vector<std::string>{texts::kNoProjectName}; }},
        {acURLLabel1,
         [&] { return desktop.opened == std::vector<std::string>{view.Text(acURLLabel1)}; }},
        {New1, [&] { return view.Text(ProjectDir).empty(); }},
        {Exit1, [&] { return view.closed == std::vector<DialogOutcome>{DialogOutcome::Accepted}; }},
        {Settings1, [&] { return languageChoices == 1; }},
        {OpenProjectFolder1, [&] { return desktop.folders.size() == 1; }},
        {InstallerPassword1, [&] { return passwordChoices == 1; }},
        {LayoutOrdinary1,
         [&] { return sandbox.Stored(platform::kInstallerLayoutValueName) == "ordinary"; }},
        {LayoutStepped1, [&] { return view.checked == std::set<ControlId>{LayoutStepped1}; }},
        {LayoutDataFile1, [&] { return view.checked == std::set<ControlId>{LayoutDataFile1}; }},
        {OnlineHelp1,
         [&] { return desktop.opened == std::vector<std::string>{packaging::kOnlineHelpAddress}; }},
        {About1,
         [&] { return view.messages.size() == 1 && view.messages[0].starts_with("Quillpack\n"); }},
        // Last: the choice it stores would check the entry in every window made after it.
        {CompressFiles1, [&] { return view.checked.contains(CompressFiles1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        view = RecordingView();
        desktop.opened.clear();
        desktop.folders.clear();
        folderChoices = languageChoices = passwordChoices = 0;
        Create();
        view.SetText(ProjectDir, web);
        for (const Event other : {Event::Change, Event::Click}) {
            const auto row = std::find_if(
                MainWindow::Commands().begin(), MainWindow::Commands().end(),
                [&](const auto& r) { return r.control == c.control && r.event == other; });
            if (row == MainWindow::Commands().end())
                window->OnCommand(c.control, other);
        }
        EXPECT_FALSE(c.ran()) << "the other event ran it";
        window->OnCommand(c.control, Event::Click);
        EXPECT_TRUE(c.ran());
    }
    // Stop compiling, during a run.
    view = RecordingView();
    Create();
    FillInProject();
    view.onEvents = [&] {
        view.onEvents = nullptr;
        window->OnCommand(StopCompile1, Event::Click);
    };
    window->OnCommand(TntButton3, Event::Click);
    EXPECT_EQ(LastLogLine(), "Stopped.");
    // The cases cover the whole table, a click each; and a control without commands is inert.
    for (const Command<MainWindow>& row : MainWindow::Commands()) {
        EXPECT_EQ(row.event, Event::Click) << row.control;
        // Stop compiling runs above; the recent projects' entries in their own test below.
        const bool recent = std::find(std::begin(kRecentEntries), std::end(kRecentEntries),
                                      row.control) != std::end(kRecentEntries);
        EXPECT_TRUE(row.control == StopCompile1 || recent ||
                    std::any_of(std::begin(cases), std::end(cases),
                                [&](const auto& c) { return c.control == row.control; }))
            << row.control;
    }
    const std::vector<std::string> before = view.calls;
    window->OnCommand(TntLabel1, Event::Click);
    window->OnCommand(ProjectName, Event::Change);
    EXPECT_EQ(view.calls, before);
}

TEST_F(MainWindowTest, TheVersionStepReplacesTheFirstPlaceholderOnly) {
    // The tw caption is translated to "%ver Quillpack %ver"; one step turns it into "1.0 Quillpack
    // %ver". The nv caption holds no placeholder at all and must come through unchanged.
    const struct {
        const char* stored;  // nullptr: nothing stored
        const char* caption;
    } cases[] = {
        {nullptr, "Quillpack 1.0"},
        {"tw", "1.0 Quillpack %ver"},
        {"nv", "Quillpack"},
        {"xx", "Quillpack 1.0"},  // no catalog: English
    };
    // The row that stores nothing has to come first: the sandbox is not emptied between rows, so a
    // later one would still find the value stored before it.
    for (const auto& c : cases) {
        if (c.stored != nullptr)
            sandbox.Store(c.stored);
        // Emptying the view makes the caption checked below the work of this row's creation and
        // not a leftover.
        view = RecordingView();
        Create();
        EXPECT_EQ(view.Text(kWindow), c.caption) << (c.stored ? c.stored : "nothing stored");
        // Repeated on a caption that holds no placeholder any more, it changes nothing.
        if (std::string_view(c.caption).find("%ver") == std::string_view::npos) {
            // The tw caption is left out because it still holds a %ver, which a second step would
            // replace.
            window->ApplyVersionStep();
            EXPECT_EQ(view.Text(kWindow), c.caption);
        }
    }
    // A caption with the placeholder in another letter case keeps it.
    view.SetText(kWindow, "Quillpack %VER");
    window->ApplyVersionStep();
    EXPECT_EQ(view.Text(kWindow), "Quillpack %VER");
}

TEST_F(MainWindowTest, AStoredValueThatIsNoTextIsReportedAndTheWindowStillComesUp) {
    sandbox.StoreNonText();
    Create();
    // The message names the stored value that failed. Creation then goes on in en_US, and the
    // caption shows that the version step still ran.
    EXPECT_EQ(startupMessage, "Invalid data type for 'Language'");
    EXPECT_EQ(catalogs.translator.ActiveLanguage(), "en_US");
    EXPECT_EQ(view.Text(kWindow), "Quillpack 1.0");
    EXPECT_EQ(view.Text(Help1), "Help");
}

TEST_F(MainWindowTest, TheFirstFileMustLieInTheProjectFolder) {
    Create();
    // The test creates none of these folders, so the rule is exercised on the text of the paths
    // alone.
    const std::string web = Path({"", "srv", "web"});
    // A shared beginning is not enough: "/srv/website/index.php" starts with "/srv/web", but the
    // next character is no separator, so it is refused. The comparison also respects letter case
    // and must match from the start of the path, not somewhere in its middle.
    const struct {
        const char* title;
        std::string folder;
        std::optional<std::string> chosen;  // nullopt: the dialog is cancelled
        std::string indexFile;
        bool warned;
    } cases[] = {
        {"accepted", web, Path({web, "index.php"}), Path({web, "index.php"}), false},
        {"in a sub-folder", web, Path({web, "admin", "start.php"}),
         Path({web, "admin", "start.php"}), false},
        {"blanks, quotes and non-ASCII", Path({"", "srv", "my 'wéb'"}),
         Path({"", "srv", "my 'wéb'", "index.php"}), Path({"", "srv", "my 'wéb'", "index.php"}),
         false},
        {"bytes that are no UTF-8", Path({"", "srv", "w\xe9"}),
         Path({"", "srv", "w\xe9", "index.php"}), Path({"", "srv", "w\xe9", "index.php"}), false},
        {"a neighbour whose name begins alike", web, Path({"", "srv", "website", "index.php"}),
         "previous", true},
        {"another letter case", web, Path({"", "srv", "Web", "index.php"}), "previous", true},
        {"the folder in the middle of the path", web,
         Path({"", "backup", "srv", "web", "index.php"}), "previous", true},
        {"cancelled", web, std::nullopt, "previous", false},
    };
    for (const auto& c : cases) {
        // A known old value separates a field left alone, which a refusal and a cancel both
        // require, from one that was emptied.
        view.SetText(IndexFile, "previous");
        view.SetText(ProjectDir, c.folder);
        // One window and view serve all rows, so the records of the previous row are cleared by
        // hand.
        view.opened.clear();
        view.warnings.clear();
        // With no answer queued, the recording view reports the dialog as cancelled.
        if (c.chosen)
            view.answers.push_back(FileChoice{*c.chosen, 0});
        window->TntButton2Click();
        EXPECT_EQ(view.opened.size(), 1u) << c.title;
        EXPECT_EQ(view.Text(IndexFile), c.indexFile) << c.title;
        EXPECT_EQ(view.Text(ProjectDir), c.folder) << c.title;
        // An ASSERT, because the lines below index the first warning.
        ASSERT_EQ(view.warnings.size(), c.warned ? 1u : 0u) << c.title;
        if (c.warned) {
            EXPECT_EQ(view.warnings[0].caption, "Warning!");
            EXPECT_EQ(view.warnings[0].text,
                      "First file of the script MUST be located in project directory!");
        }
        EXPECT_TRUE(view.messages.empty()) << c.title;
    }
}

// A file named by another way to the same folder is the project's, in the folder's own form:
// the rule the command line takes for --first-file.
TEST_F(MainWindowTest, AFirstFileNamedThroughALinkIsTakenInTheFoldersForm) {
#ifdef _WIN32
    GTEST_SKIP() << "links to folders need rights a test does not have";
#else
    UseDisk();
    Create();
    const std::string site = FillInProject();
    const std::string link = project / "link";
    fs::create_directory_symlink(site, link);
    const struct {
        const char* title;
        std::string folder;
        std::string chosen;
        std::string indexFile;
    } cases[] = {
        {"the file through a link", site, Path({link, "img", "a.txt"}),
         Path({site, "img", "a.txt"})},
        {"the folder through a link", link, Path({site, "index.php"}), Path({link, "index.php"})},
    };
    for (const auto& c : cases) {
        view.SetText(ProjectDir, c.folder);
        view.answers.push_back(FileChoice{c.chosen, 0});
        window->TntButton2Click();
        EXPECT_EQ(view.Text(IndexFile), c.indexFile) << c.title;
        EXPECT_TRUE(view.warnings.empty()) << c.title;
    }
#endif
}

TEST_F(MainWindowTest, WithoutAProjectFolderTheFirstFileChoiceAsksForOne) {
    Create();
    view.SetText(IndexFile, "previous");
    window->TntButton2Click();
    // The folder is checked before the dialog opens, so the user is not asked for a file that
    // could not be judged.
    EXPECT_TRUE(view.opened.empty());
    EXPECT_EQ(view.messages, std::vector<std::string>{"Please specify project`s folder!"});
    EXPECT_EQ(view.Text(IndexFile), "previous");
}

TEST_F(MainWindowTest, TheFileDialogRemembersTheLastNameAndFilter) {
    Create();
    const std::string web = Path({"", "srv", "web"});
    view.SetText(ProjectDir, web);
    window->TntButton2Click();  // cancelled
    view.answers.push_back(FileChoice{Path({web, "page.htm"}), 2});
    window->TntButton2Click();
    view.answers.push_back(FileChoice{Path({"", "elsewhere", "page.php"}), 1});
    window->TntButton2Click();  // refused, but the dialog keeps it
    window->TntButton2Click();  // cancelled again: nothing is forgotten
    ASSERT_EQ(view.opened.size(), 4u);
    EXPECT_EQ(view.opened[0].filter, 0);
    EXPECT_EQ(view.opened[0].fileName, "");
    EXPECT_EQ(view.opened[1].fileName, "");
    EXPECT_EQ(view.opened[2].filter, 2);
    EXPECT_EQ(view.opened[2].fileName, Path({web, "page.htm"}));
    EXPECT_EQ(view.opened[3].filter, 1);
    // The name kept lies outside the project folder: the dialog opens in the folder instead.
    EXPECT_EQ(view.opened[3].fileName, "");
    EXPECT_EQ(view.opened[3].folder, web);
    EXPECT_EQ(view.opened[0].title, "Open first file of the script..");
    ASSERT_EQ(view.opened[0].filters.size(), 4u);
    EXPECT_EQ(view.opened[0].filters[0], (FileFilter{"Internet files", {"*.php*", "*.htm*"}}));
    EXPECT_EQ(view.opened[0].filters[3], (FileFilter{"All files", {"*.*"}}));
    EXPECT_EQ(view.Text(IndexFile), Path({web, "page.htm"}));
}

TEST(FirstFileAfterFolderChange, EmptiedUnlessItLiesInTheNewFolder) {
    const char s = test::Separator();
    const std::string web = Path({"", "srv", "web"});
    // The root is the special row: that folder already ends in a separator, so a rule that
    // demanded another one after it would lose the file. "/srv/we" is the opposite trap, being the
    // beginning of "/srv/web/index.php" without being its folder.
    const struct {
        const char* title;
        std::string file;
        std::string folder;
        std::string kept;
    } cases[] = {
        {"inside", Path({web, "index.php"}), web, Path({web, "index.php"})},
        {"below", Path({web, "admin", "start.php"}), web, Path({web, "admin", "start.php"})},
        {"a parent of the file", Path({web, "admin", "start.php"}), Path({web, "admin"}),
         Path({web, "admin", "start.php"})},
        {"the root", Path({web, "index.php"}), std::string(1, s), Path({web, "index.php"})},
        {"outside", Path({web, "index.php"}), Path({"", "srv", "other"}), ""},
        {"a neighbour whose name begins alike", Path({web, "index.php"}), Path({"", "srv", "we"}),
         ""},
        {"another letter case", Path({web, "index.php"}), Path({"", "srv", "Web"}), ""},
        {"no first file yet", "", web, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstFileAfterFolderChange(c.file, c.folder, s), c.kept) << c.title;
}

TEST(ParseFilters, LabelsAndPatterns) {
    // The text is a list of label|patterns pairs, with the patterns split at semicolons. A
    // bracketed ending is cut from the label when it lists the same patterns, even if spaced
    // differently: "(*.a *.b)" matches "*.a; *.b", while "(*.x)" does not match "*.php*" and
    // stays. A pair with empty patterns, or a label without a partner, yields no filter.
    const struct {
        const char* text;
        std::vector<FileFilter> filters;
    } cases[] = {
        {"PHP scripts (*.php*)|*.php*", {{"PHP scripts", {"*.php*"}}}},
        {"Both (*.a *.b)|*.a; *.b", {{"Both", {"*.a", "*.b"}}}},
        {"Other list (*.x)|*.php*", {{"Other list (*.x)", {"*.php*"}}}},
        {"No patterns||Text|*.txt", {{"Text", {"*.txt"}}}},
        {"a label alone", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFilters(c.text), c.filters) << c.text;
}

TEST_F(MainWindowTest, ChosenFolderEmptiesAFirstFileOutsideIt) {
    Create();
    const std::string web = Path({"", "srv", "web"});
    view.SetText(ProjectDir, web);
    view.SetText(IndexFile, Path({web, "index.php"}));
    // Moving down to "sub" leaves index.php outside the folder, so the field is emptied.
    window->SetProjectFolder(Path({web, "sub"}));
    EXPECT_EQ(view.Text(ProjectDir), Path({web, "sub"}));
    EXPECT_EQ(view.Text(IndexFile), "");
    view.SetText(IndexFile, Path({web, "sub", "index.php"}));
    // Moving up again keeps the file, since it lies in a sub-folder of the new project folder.
    window->SetProjectFolder(web);
    EXPECT_EQ(view.Text(IndexFile), Path({web, "sub", "index.php"}));
}

TEST_F(MainWindowTest, CompileWritesTheInstallerAndNewEmptiesTheWindow) {
    Create();
    const std::string site = FillInProject();
    window->Compile1Click();
    EXPECT_EQ(Read(Installer(site)).rfind(window->ScriptHeader(), 0), 0u);
    EXPECT_EQ(window->FileList().size(), 3u);
    EXPECT_NE(view.Text(TntMemo1).find("Found 3 file(s)!"), std::string::npos);
    // The log ends by naming the installer's full path.
    const std::string end =
        "Done! Check out project folder for *_qLp.php file!\nInstaller: " + Installer(site);
    EXPECT_EQ(view.Text(TntMemo1).rfind(end), view.Text(TntMemo1).size() - end.size());
    EXPECT_FALSE(view.disabled.contains(TntButton3));
    EXPECT_TRUE(view.readOnlyControls.empty());

    window->New1Click();
    for (ControlId field : {ProjectDir, ProjectName, IndexFile, TntMemo1})
        EXPECT_EQ(view.Text(field), "") << field;
    EXPECT_TRUE(window->FileList().empty());
    EXPECT_TRUE(window->Content().empty());
    EXPECT_EQ(window->ScriptBuffer().Text(), window->ScriptHeader());
    EXPECT_EQ(view.Text(kWindow), "Quillpack 1.0");
    EXPECT_EQ(view.Text(acURLLabel1), "https://example.org/");
}

TEST_F(MainWindowTest, AnEmptyFieldIsRefusedWithItsMessage) {
    Create();
    window->TntButton3Click();
    // No field has been filled in, yet there is a single message, so the check stops at the first
    // empty field instead of reporting each one.
    EXPECT_EQ(view.messages, std::vector<std::string>{"Please specify project`s folder!"});
    EXPECT_FALSE(window->IsCompileRunning());
}

TEST_F(MainWindowTest, WhileACompileRunsWhatWouldChangeItsInputsIsRefused) {
    Create();
    const struct {
        const char* title;
        std::function<void(MainWindow&)> command;
    } cases[] = {
        {"New", [](MainWindow& w) { w.New1Click(); }},
        {"Compile again", [](MainWindow& w) { w.TntButton3Click(); }},
        {"Compile from the menu", [](MainWindow& w) { w.Compile1Click(); }},
        {"the folder chooser", [](MainWindow& w) { w.TntButton1Click(); }},
        {"the first-file choice", [](MainWindow& w) { w.TntButton2Click(); }},
        {"the language chooser", [](MainWindow& w) { w.Settings1Click(); }},
        {"a folder chosen",
         [](MainWindow& w) {
             w.SetProjectFolder(Path({"", "elsewhere"}));
         }},
    };
    const std::string site = FillInProject();
    for (const auto& c : cases) {
        view.texts[TntMemo1].clear();
        view.answers.push_back(FileChoice{Below(site, "style.css"), 0});
        bool ran = false;
        bool readOnly = false;
        view.onEvents = [&] {
            if (std::exchange(ran, true))
                return;
            readOnly = view.readOnlyControls.contains(ProjectName);
            c.command(*window);
        };
        window->TntButton3Click();
        view.onEvents = nullptr;
        view.answers.clear();
        ASSERT_TRUE(ran) << c.title;
        EXPECT_TRUE(readOnly) << c.title << ": typing in the project name";
        EXPECT_EQ(view.Text(ProjectDir), site) << c.title;
        EXPECT_EQ(view.Text(ProjectName), "site") << c.title;
        EXPECT_EQ(view.Text(IndexFile), Below(site, "index.php")) << c.title;
        EXPECT_EQ(window->FileList().size(), 3u) << c.title;
        // One run from start to end, its log whole.
        const std::string log = view.Text(TntMemo1);
        EXPECT_EQ(log.find("Searching"), log.rfind("Searching")) << c.title;
        EXPECT_NE(log.find("Done!"), std::string::npos) << c.title;
        EXPECT_TRUE(view.opened.empty()) << c.title;
        EXPECT_EQ(folderChoices + languageChoices, 0) << c.title;
        EXPECT_TRUE(view.messages.empty()) << c.title;
        EXPECT_FALSE(window->IsCompileRunning());
        EXPECT_TRUE(view.readOnlyControls.empty()) << c.title;
    }
}

TEST_F(MainWindowTest, WhileACompileRunsHelpAboutAndTheLinkStillWork) {
    Create();
    FillInProject();
    view.onEvents = [&] {
        view.onEvents = nullptr;
        window->About1Click();
        window->OnlineHelpClick();
        window->acURLLabel1Click();
    };
    window->TntButton3Click();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].substr(0, 9), "Quillpack");
    EXPECT_EQ(view.messages[0].find("&&"), std::string::npos);
    // The openings come in click order, the help page first and then the sponsored link, which has
    // the address that Create draws by default.
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"https://quillpack.example/forum/",
                                                        "https://example.org/"}));
}

TEST_F(MainWindowTest, ALanguageChangeDuringARunReachesTheStoresOnceItHasEnded) {
    Create();
    const std::string site = FillInProject();
    std::string headerDuringRun;
    view.onEvents = [&] {
        view.onEvents = nullptr;
        catalogs.translator.SelectLanguage("de");
        window->Retranslate();
        headerDuringRun = window->ScriptHeader();
    };
    window->TntButton3Click();
    // The window's texts followed at once; the stores only after the run.
    EXPECT_EQ(view.Text(TntLabel1), "Projektordner:");
    EXPECT_EQ(headerDuringRun.find("gemacht"), std::string::npos);
    EXPECT_NE(window->ScriptHeader().find("// gemacht mit Quillpack\r\n"), std::string::npos);
    EXPECT_EQ(window->ScriptBuffer().Text(), window->ScriptHeader());
    // The installer was written with the header the run began with.
    EXPECT_EQ(Read(Installer(site)).find("gemacht"), std::string::npos);
}

TEST_F(MainWindowTest, ExitDuringARunClosesTheWindowOnceTheInstallerIsWritten) {
    Create();
    const std::string site = FillInProject();
    bool closable = true;
    std::size_t closedDuringRun = 0;
    view.onEvents = [&] {
        view.onEvents = [&] { closedDuringRun = view.closed.size(); };
        window->Exit1Click();
        closable = window->CloseQuery();  // the close box as well
    };
    window->TntButton3Click();
    EXPECT_FALSE(closable);
    EXPECT_EQ(closedDuringRun, 0u);
    // Asked once whether to stop; No lets the run finish.
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_NE(view.questions[0].find("Stop it now?"), std::string::npos);
    EXPECT_TRUE(Holds(Installer(site)));
    EXPECT_EQ(view.closed, std::vector<DialogOutcome>{DialogOutcome::Accepted});
    EXPECT_TRUE(window->CloseQuery());
}

// Each way to stop a run, taken once the first file's temporary exists: every temporary
// goes, the earlier installer stays as it was, the log ends on "Stopped.", and the window
// closes where the stop came with the end of the program.
TEST_F(MainWindowTest, AStoppedRunRemovesItsTemporariesAndLeavesTheEarlierInstaller) {
    UseDisk();
    Create();
    bool endAsked = false;
    window->SetEndAsked([&] { return endAsked; });
    const struct {
        const char* title;
        std::function<void()> stop;
        bool closes;
    } cases[] = {
        {"Stop compiling, or Esc", [&] { window->StopCompile1Click(); }, false},
        {"the close box answered Yes",
         [&] {
             view.yesNoAnswers.push_back(true);
             EXPECT_FALSE(window->CloseQuery());
         },
         true},
        {"the end of the desktop session", [&] { window->EndSession(); }, true},
        {"a signal its handler noted", [&] { endAsked = true; }, true},
    };
    const std::string site = FillInProject();
    const auto temporaries = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(site))
            count += entry.path().string().find(".~tmp") != std::string::npos ? 1 : 0;
        return count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        quillpack::test::WriteFile(Installer(site), quillpack::test::EarlierScript());
        view.texts[TntMemo1].clear();
        view.closed.clear();
        endAsked = false;
        std::size_t temporariesAtStop = 0;
        bool enabledDuringRun = false;
        view.onEvents = [&] {
            if (view.Text(TntMemo1).find("Loading file: ") == std::string::npos)
                return;
            view.onEvents = nullptr;
            temporariesAtStop = temporaries();
            enabledDuringRun = !view.disabled.contains(StopCompile1);
            c.stop();
        };
        window->TntButton3Click();
        EXPECT_GT(temporariesAtStop, 0u);
        EXPECT_TRUE(enabledDuringRun);
        EXPECT_EQ(temporaries(), 0u);
        EXPECT_EQ(quillpack::test::ReadFile(Installer(site)), quillpack::test::EarlierScript());
        EXPECT_EQ(LastLogLine(), "Stopped.");
        EXPECT_TRUE(view.errors.empty());
        EXPECT_FALSE(window->IsCompileRunning());
        EXPECT_TRUE(view.disabled.contains(StopCompile1));
        EXPECT_EQ(view.closed.size(), c.closes ? 1u : 0u);
    }
    // Without a run the end of the session closes the window at once; Stop does nothing.
    view.closed.clear();
    window->StopCompile1Click();
    EXPECT_TRUE(view.closed.empty());
    window->EndSession();
    EXPECT_EQ(view.closed, std::vector<DialogOutcome>{DialogOutcome::Accepted});
}

TEST_F(MainWindowTest, ARunShowsItsProgressInTheBarTheFiguresAndTheCaption) {
    Create();
    FillInProject();
    std::vector<std::string> captions;
    std::vector<std::string> figures;
    view.onEvents = [&] {
        captions.push_back(view.Text(kWindow));
        figures.push_back(view.Text(ProgressText1));
    };
    window->TntButton3Click();
    for (ControlId id : {ControlId{ProgressBar1}, kWindow}) {
        const std::vector<int>& values = view.progress[id];
        ASSERT_GE(values.size(), 2u) << id;
        EXPECT_EQ(values.back(), -1) << id;  // none once the run is over
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end() - 1)) << id;
        EXPECT_GE(values.front(), 0) << id;
        EXPECT_LE(values.end()[-2], 1000) << id;
    }
    ASSERT_FALSE(captions.empty());
    EXPECT_NE(captions.back().find("% - Quillpack 1.0"), std::string::npos) << captions.back();
    EXPECT_NE(figures.back().find(" of 3 files\n"), std::string::npos) << figures.back();
    EXPECT_EQ(view.Text(kWindow), "Quillpack 1.0");
    EXPECT_EQ(view.Text(ProgressText1), "");
}

// Program, Installer layout: each entry checked alone, stored beside the language, written by
// the next Compile, and taken again by the next start.
TEST_F(MainWindowTest, EachInstallerLayoutIsCheckedStoredWrittenAndKeptForTheNextStart) {
    Create();
    EXPECT_EQ(view.checked, std::set<ControlId>{LayoutOrdinary1});
    EXPECT_EQ(window->InstallerLayout(), ScriptLayoutKind::Ordinary);
    const std::string site = FillInProject();
    const struct {
        ControlId entry;
        const char* stored;
        ScriptLayoutKind layout;
        bool stepped;   // the data as entry lines after __halt_compiler();
        bool dataFile;  // those lines in a file of their own
    } cases[] = {
        {LayoutStepped1, "stepped", ScriptLayoutKind::Large, true, false},
        {LayoutDataFile1, "data-file", ScriptLayoutKind::DataFile, true, true},
        {LayoutOrdinary1, "ordinary", ScriptLayoutKind::Ordinary, false, false},
    };
    // The first page's entry line: its name and size, then its checksum.
    const std::string entryLine = "\r\n'index.php' 13 ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        window->InstallerLayoutClick(c.entry);
        EXPECT_EQ(view.checked, std::set<ControlId>{c.entry});
        EXPECT_EQ(window->InstallerLayout(), c.layout);
        EXPECT_EQ(sandbox.Stored(platform::kInstallerLayoutValueName), c.stored);

        view.texts[TntMemo1].clear();
        window->Compile1Click();
        // Done, the largest data file, then the installer and its data file by their full paths.
        const std::string done = "Done! Check out project folder for *_qLp.php file!";
        if (c.dataFile) {
            EXPECT_EQ(LastLogLine(), "Data file: " + DataFile(site));
            EXPECT_NE(view.Text(TntMemo1).find(done + "\nLargest data file: " +
                                               std::to_string(Read(DataFile(site)).size()) +
                                               " bytes (0.0 MiB)\nInstaller: " + Installer(site)),
                      std::string::npos);
        } else {
            EXPECT_EQ(LastLogLine(), "Installer: " + Installer(site));
        }
        const std::string script = Read(Installer(site));
        EXPECT_EQ(script.find("__halt_compiler();\r\n") != std::string::npos, c.stepped);
        EXPECT_EQ(script.find(entryLine) != std::string::npos, c.stepped && !c.dataFile);
        EXPECT_EQ(Holds(DataFile(site)), c.dataFile);
        if (c.dataFile) {
            const std::string data = Read(DataFile(site));
            EXPECT_EQ(data.rfind(packaging::kDataFileFirstLine, 0), 0u);
            EXPECT_NE(data.find(entryLine), std::string::npos);
            EXPECT_NE(script.find(" site_qLp-data.php\r\n"), std::string::npos);
        }
        Remove(Installer(site));
        Remove(DataFile(site));

        RecordingView again;
        MainWindow restarted(again, Services{catalogs.translator, settings, desktop});
        restarted.FormCreate();
        EXPECT_EQ(again.checked, std::set<ControlId>{c.entry});
        EXPECT_EQ(restarted.InstallerLayout(), c.layout);
    }
    // Anything else is no layout entry.
    window->InstallerLayoutClick(Compile1);
    EXPECT_EQ(view.checked, std::set<ControlId>{LayoutOrdinary1});
    EXPECT_TRUE(view.errors.empty());
}

// What each layout writes from the window is what the command line writes, byte for byte.
TEST_F(MainWindowTest, EachLayoutWritesTheCommandLinesFilesByteForByte) {
    UseDisk();  // held against the command line's files
    Create();
    const std::string site = FillInProject();
    const struct {
        ControlId entry;
        const char* option;  // nullptr: none
        bool dataFile;
    } cases[] = {
        {LayoutOrdinary1, nullptr, false},
        {LayoutStepped1, "--large", false},
        {LayoutDataFile1, "--data-file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        window->OnCommand(c.entry, Event::Click);
        window->OnCommand(TntButton3, Event::Click);
        const std::string script = quillpack::test::ReadFile(Installer(site));
        const std::string data = c.dataFile ? quillpack::test::ReadFile(DataFile(site)) : "";
        ASSERT_EQ(script.rfind("<?php", 0), 0u);
        fs::remove(Installer(site));
        fs::remove(DataFile(site));
        std::vector<std::string> args = {site,        "--name", "site", "--first-file",
                                         "index.php", "--lang", "en_US"};
        if (c.option != nullptr)
            args.push_back(c.option);
        std::ostringstream out, err;
        ASSERT_EQ(cli::Run(args, out, err), 0) << err.str();
        EXPECT_TRUE(quillpack::test::ReadFile(Installer(site)) == script)
            << "the window's installer differs from the command line's";
        EXPECT_EQ(fs::exists(DataFile(site)), c.dataFile);
        if (c.dataFile) {
            EXPECT_TRUE(quillpack::test::ReadFile(DataFile(site)) == data);
        }
        fs::remove(Installer(site));
        fs::remove(DataFile(site));
    }
}

TEST_F(MainWindowTest, AStoredLayoutThatIsNotKnownIsTheOrdinaryOne) {
    // The stored words are compared exactly: "large" is the enumerator's name and not the stored
    // word, which is "stepped", and "Stepped" fails by its capital letter.
    const struct {
        const char* stored;  // nullptr: a value of another type than text
        ControlId checked;
    } cases[] = {
        {"data-file", LayoutDataFile1}, {"large", LayoutOrdinary1}, {"Stepped", LayoutOrdinary1},
        {"", LayoutOrdinary1},          {nullptr, LayoutOrdinary1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no text");
        if (c.stored != nullptr)
            sandbox.Store(c.stored, platform::kInstallerLayoutValueName);
        else
            sandbox.StoreNonText(platform::kInstallerLayoutValueName);
        view = RecordingView();
        Create();
        EXPECT_EQ(view.checked, std::set<ControlId>{c.checked});
        // Unlike a language of the wrong type, an unusable layout value is passed over without a
        // start-up message.
        EXPECT_TRUE(startupMessage.empty());
    }
}

// After Done, the warning of the layout written, when its installer needs more than PHP's
// default memory_limit; none when it needs less.
TEST_F(MainWindowTest, TheLogWarnsInTheTermsOfTheLayoutWritten) {
    UseDisk();
    Create();
    const std::string site = FillInProject();
    const struct {
        ControlId entry;
        int mib;              // the size of a file of zeros in the project
        const char* warning;  // a part of the warning line; nullptr: none
        const char* advice;   // the layout it names by its menu entry
    } cases[] = {
        {LayoutOrdinary1, 50, "Warning: the installer script is 68 MiB; PHP needs about ",
         "Or choose Program > Installer layout > One file installed in steps, whose installer "
         "needs about 71 MiB."},
        {LayoutStepped1, 50, nullptr, nullptr},
        {LayoutStepped1, 96, "MiB; PHP 7.4 and later read a script whole before they run it",
         "Or choose Program > Installer layout > Program and data file, whose installer program "
         "loads in a few MiB"},
        {LayoutDataFile1, 96, nullptr, nullptr},
    };
    const std::string media = Path({site, "media.bin"});
    quillpack::test::WriteFile(media, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " " + std::to_string(c.mib));
        fs::resize_file(media, static_cast<std::uintmax_t>(c.mib) << 20);  // sparse
        window->InstallerLayoutClick(c.entry);
        view.texts[TntMemo1].clear();
        window->Compile1Click();
        const std::string log = view.Text(TntMemo1);
        // Done, the largest data file's size, then the installer and its data file by their
        // full paths.
        std::string done = "Done! Check out project folder for *_qLp.php file!";
        if (c.entry == LayoutDataFile1) {
            const auto size = fs::file_size(DataFile(site));
            char mib[32];
            std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(size) / (1 << 20));
            done += "\nLargest data file: " + std::to_string(size) + " bytes (" + mib + " MiB)";
        }
        done += "\nInstaller: " + Installer(site);
        if (c.entry == LayoutDataFile1)
            done += "\nData file: " + DataFile(site);
        if (c.warning == nullptr) {
            EXPECT_EQ(log.substr(log.size() - std::min(log.size(), done.size())), done);
        } else {
            EXPECT_NE(LastLogLine().find(c.warning), std::string::npos) << LastLogLine();
            EXPECT_NE(LastLogLine().find(c.advice), std::string::npos) << LastLogLine();
            EXPECT_EQ(LastLogLine().find("--"), std::string::npos) << LastLogLine();
            EXPECT_NE(log.find(done + "\n" + LastLogLine()), std::string::npos);
        }
        fs::remove(Installer(site));
        fs::remove(DataFile(site));
    }
}

// Program, Compress files: off at first, a check mark of its own beside the layout's bullet,
// stored as "yes" or "no", written by the next Compile in the layout chosen (a run keeps the
// choice it began with), and taken again by the next start.
TEST_F(MainWindowTest, CompressFilesIsCheckedStoredWrittenAndKeptForTheNextStart) {
    UseDisk();  // the real files and folders of the project
    Create();
    EXPECT_FALSE(window->CompressFiles());
    EXPECT_EQ(view.checked, std::set<ControlId>{LayoutOrdinary1});
    const std::string site = FillInProject();
    // What only the compressed programs hold: the inflater.
    const auto compressed = [&] {
        return quillpack::test::ReadFile(Installer(site)).find("function InflateBytes(") !=
               std::string::npos;
    };
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        window->OnCommand(CompressFiles1, Event::Click);
        EXPECT_EQ(window->CompressFiles(), on);
        EXPECT_EQ(view.checked.count(CompressFiles1), on ? 1u : 0u);
        EXPECT_EQ(view.checked.count(LayoutOrdinary1), 1u);
        EXPECT_EQ(sandbox.Stored(platform::kCompressFilesValueName), on ? "yes" : "no");
        for (const ControlId layout : {LayoutStepped1, LayoutOrdinary1}) {
            window->OnCommand(layout, Event::Click);
            window->OnCommand(Compile1, Event::Click);
            EXPECT_EQ(LastLogLine(), "Installer: " + Installer(site));
            EXPECT_EQ(compressed(), on);
        }
        RecordingView again;
        MainWindow restarted(again, Services{catalogs.translator, settings, desktop});
        restarted.FormCreate();
        EXPECT_EQ(restarted.CompressFiles(), on);
        EXPECT_EQ(again.checked.count(CompressFiles1), on ? 1u : 0u);
    }

    view.onEvents = [&] {
        view.onEvents = nullptr;
        window->CompressFiles1Click();
    };
    window->Compile1Click();
    EXPECT_TRUE(window->CompressFiles());
    EXPECT_FALSE(compressed());
    window->Compile1Click();
    EXPECT_TRUE(compressed());
    EXPECT_TRUE(view.errors.empty());

    // Only "yes" turns it on.
    for (const char* stored : {"yes", "Yes", "1", "on", ""}) {
        SCOPED_TRACE(stored);
        sandbox.Store(stored, platform::kCompressFilesValueName);
        view = RecordingView();
        Create();
        EXPECT_EQ(window->CompressFiles(), std::string(stored) == "yes");
    }
}

TEST_F(MainWindowTest, ALayoutChosenDuringARunIsTheNextRunsOne) {
    Create();
    const std::string site = FillInProject();
    view.onEvents = [&] {
        view.onEvents = nullptr;
        window->InstallerLayoutClick(LayoutDataFile1);
    };
    window->Compile1Click();
    EXPECT_EQ(view.checked, std::set<ControlId>{LayoutDataFile1});
    EXPECT_EQ(Read(Installer(site)).find("__halt_compiler();\r\n"), std::string::npos);
    EXPECT_FALSE(Holds(DataFile(site)));
    window->Compile1Click();
    EXPECT_TRUE(Holds(DataFile(site)));
}

// The program names its data file on a line of its own.
TEST_F(MainWindowTest, TheDataFileLayoutRefusesAProjectNameOfTwoLines) {
    Create();
    const std::string site = FillInProject();
    view.SetText(ProjectName, "si\nte");
    window->InstallerLayoutClick(LayoutDataFile1);
    window->Compile1Click();
    EXPECT_EQ(view.messages, std::vector<std::string>{packaging::texts::kNameNotAFileName});
    EXPECT_EQ(view.Text(TntMemo1), "");
    EXPECT_FALSE(window->IsCompileRunning());
    EXPECT_EQ(memory.Files().size(), 3u);
}

// A folder from outside the window (dropped, named at the start, handed on by a later start)
// goes where the folder chooser's Choose puts it, in the folder text's form.
TEST_F(MainWindowTest, AFolderFromOutsideIsTakenAsTheFolderChooserTakesIt) {
    UseDisk();  // folders in the system's own form, a drive's on Windows
    Create();
    const std::string site = FillInProject();
    const std::string sub = Path({site, "img"});
    const struct {
        const char* title;
        std::string given;
        bool taken;
        std::string folder;     // ProjectDir afterwards
        std::string firstFile;  // IndexFile afterwards
    } cases[] = {
        {"a sub-folder: the first file outside it is emptied", sub + test::Separator(), true, sub,
         ""},
        {"a file is no folder", Path({site, "index.php"}), false, sub, ""},
        {"a path that leads nowhere", Path({site, "gone"}), false, sub, ""},
        {"the folder by a way round", Path({sub, "..", ".", ""}), true, site, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        view.messages.clear();
        EXPECT_EQ(window->TakeFolder(c.given), c.taken);
        EXPECT_EQ(view.Text(ProjectDir), c.folder);
        EXPECT_EQ(view.Text(IndexFile), c.firstFile);
        if (c.taken) {
            EXPECT_TRUE(view.messages.empty());
        } else {
            ASSERT_EQ(view.messages.size(), 1u);
            EXPECT_NE(view.messages[0].find("is not a folder"), std::string::npos);
            EXPECT_NE(view.messages[0].find(c.given), std::string::npos);
        }
    }
    // While a Compile runs it is refused as the folder chooser is, without a word.
    view.SetText(IndexFile, Path({site, "index.php"}));
    bool takenDuringRun = true;
    view.onEvents = [&] {
        view.onEvents = nullptr;
        takenDuringRun = window->TakeFolder(sub);
    };
    window->Compile1Click();
    EXPECT_FALSE(takenDuringRun);
    EXPECT_EQ(view.Text(ProjectDir), site);
    EXPECT_TRUE(view.messages.empty());
}

// The fields at the close come back at the next start; every project compiled goes to the
// head of File, Recent projects, whose entries fill the three fields.
TEST_F(MainWindowTest, TheLastProjectComesBackAndRecentProjectsFillTheFields) {
    UseDisk();  // the real files and folders of the project
    Create();
    EXPECT_TRUE(view.disabled.contains(RecentProjects1));
    for (ControlId entry : kRecentEntries)
        EXPECT_TRUE(view.hidden.contains(entry));
    const std::string site = FillInProject();
    window->Compile1Click();
    const std::string other = project / "other";
    fs::create_directories(other);
    window->TakeFolder(other);
    view.SetText(ProjectName, "draft");
    ASSERT_TRUE(window->CloseQuery());

    view = RecordingView();
    Create();
    EXPECT_EQ(view.Text(ProjectDir), other);
    EXPECT_EQ(view.Text(ProjectName), "draft");
    EXPECT_EQ(view.Text(IndexFile), "");
    // Only the compiled project is recent.
    EXPECT_FALSE(view.disabled.contains(RecentProjects1));
    EXPECT_EQ(view.Text(Recent1), site + "  (site)");
    EXPECT_FALSE(view.hidden.contains(Recent1));
    EXPECT_TRUE(view.hidden.contains(Recent2));
    window->OnCommand(Recent1, Event::Click);
    EXPECT_EQ(view.Text(ProjectDir), site);
    EXPECT_EQ(view.Text(ProjectName), "site");
    EXPECT_EQ(view.Text(IndexFile), Path({site, "index.php"}));
    // The first-file dialog opens at the project's first file.
    window->TntButton2Click();
    ASSERT_EQ(view.opened.size(), 1u);
    EXPECT_EQ(view.opened[0].fileName, Path({site, "index.php"}));

    // A project whose folder has gone is said so and taken off the list, here and stored.
    fs::remove_all(site);
    window->OnCommand(Recent1, Event::Click);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].find(site), std::string::npos);
    EXPECT_TRUE(window->RecentProjects().empty());
    EXPECT_TRUE(view.hidden.contains(Recent1));
    EXPECT_TRUE(view.disabled.contains(RecentProjects1));
    EXPECT_EQ(sandbox.Stored("Recent1Folder"), "");
}

TEST(WithRecent, TheLatestFirstOnceAndEightAtMost) {
    std::vector<Project> list;
    for (int i = 0; i < 10; ++i)
        list = WithRecent(list, {"/p" + std::to_string(i), "n", ""});
    ASSERT_EQ(list.size(), kRecentProjectCount);
    EXPECT_EQ(list.front().folder, "/p9");
    EXPECT_EQ(list.back().folder, "/p2");
    // Met again: moved up, not listed twice; another name in the same folder is another project.
    list = WithRecent(list, {"/p5", "n", "/p5/index.php"});
    EXPECT_EQ(list.front(), (Project{"/p5", "n", "/p5/index.php"}));
    EXPECT_EQ(
        std::count_if(list.begin(), list.end(), [](const Project& p) { return p.folder == "/p5"; }),
        1);
    list = WithRecent(list, {"/p5", "other", ""});
    EXPECT_EQ(list[1].name, "n");
    EXPECT_EQ(WithRecent(list, {"", "no folder", ""}), list);
    EXPECT_EQ(RecentCaption({"/a&b", "x&y", ""}), "/a&&b  (x&&y)");
}

// After a Compile: File, Open project folder shows the folder with the installer picked out,
// and a window that is not the active one has the desktop tell the end.
TEST_F(MainWindowTest, AfterACompileTheFolderOpensAndAnInactiveWindowIsNoticed) {
    Create();
    window->OpenProjectFolder1Click();
    EXPECT_EQ(view.messages, std::vector<std::string>{"Please specify project`s folder!"});
    const std::string site = FillInProject();
    window->OpenProjectFolder1Click();
    window->Compile1Click();
    EXPECT_TRUE(desktop.notices.empty());  // the window was the active one
    window->OpenProjectFolder1Click();
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(desktop.folders, (std::vector<Pair>{{site, ""}, {site, Installer(site)}}));

    view.active = false;
    window->Compile1Click();
    view.onEvents = [&] {
        view.onEvents = nullptr;
        window->StopCompile1Click();
    };
    window->Compile1Click();
    EXPECT_EQ(desktop.notices, (std::vector<Pair>{{"Installer written", Installer(site)},
                                                  {"Compile stopped", "Stopped."}}));
}

TEST_F(MainWindowTest, ALayoutThatCannotBeStoredStaysForThisRun) {
#ifdef _WIN32
    GTEST_SKIP() << "the registry of the current user can always be written under Wine";
#else
    // A file where the settings folder would be: the key cannot be created, even by root.
    const std::string blocked = project / "not-a-folder";
    quillpack::test::WriteFile(blocked, "");
    // Set before the store is constructed, so that the store is made with the blocked folder in
    // its environment.
    testing::ScopedEnv config("XDG_CONFIG_HOME", blocked);
    platform::SettingsStore blockedStore;
    // Built by hand, because Create would pass the fixture's own working store.
    window =
        std::make_unique<MainWindow>(view, Services{catalogs.translator, blockedStore, desktop});
    window->FormCreate();
    window->InstallerLayoutClick(LayoutStepped1);
    // The failure is reported to the user, but the click still takes effect: the mark and the
    // layout in force both change.
    EXPECT_EQ(view.errors, std::vector<std::string>{"Failed to set data for 'InstallerLayout'"});
    EXPECT_EQ(view.checked, std::set<ControlId>{LayoutStepped1});
    EXPECT_EQ(window->InstallerLayout(), ScriptLayoutKind::Large);
#endif
}

}  // namespace
}  // namespace quillpack::forms
