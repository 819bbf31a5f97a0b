// The folder chooser's rules over a recording view: the folder list's rows on a real tree,
// entering folders, the drive box and its coupling to the list, Choose and Cancel.
#include "forms/folder_chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "forms_support.h"
#include "recording_view.h"

namespace quillpack::forms {
namespace {

namespace fs = std::filesystem;
using namespace form2;
using test::Path;
using test::RecordingView;

// Puts the process's current folder back when the test ends.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard() : saved_(fs::current_path()) {}
    ~CurrentFolderGuard() {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing; an exception leaving a
        // destructor would end the program.
        fs::current_path(saved_, ignored);
    }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

  private:
    fs::path saved_;
};

// Letter case ignored by lowering ASCII; counted by the bytes.
class AsciiCollation final : public Collation {
  public:
    int Compare(std::string_view a, std::string_view b, LetterCase letterCase) const override {
        std::string x(a), y(b);
        if (letterCase == LetterCase::Ignored) {
            // tolower gets an unsigned char because a negative value other than EOF is undefined
            // for it. Ignoring case puts alpha before Beta, while the plain bytes put B (66)
            // before a (97).
            for (std::string* text : {&x, &y})
                std::transform(text->begin(), text->end(), text->begin(),
                               [](unsigned char c) { return std::tolower(c); });
        }
        return x.compare(y);
    }
};

// Two folders of the test tree stand for two drives, a third drive cannot be entered.
class TreeVolumes final : public Volumes {
  public:
    std::vector<Drive> Drives() override { return drives; }
    std::string DriveOf(const std::string& folder) override {
        // The first match wins, so c answers for c/missing too, which lies below it. The separator
        // after the root keeps a root ending in /c from claiming a sibling such as /cache.
        for (const Drive& drive : drives) {
            if (folder == drive.root || folder.starts_with(drive.root + test::Separator()))
                return drive.root;
        }
        return fs::path(folder).root_path().string();
    }
    std::vector<Drive> drives;
};

class FolderChooserTest : public ::testing::Test {
  protected:
    FolderChooserTest() {
        for (const char* folder :
             {"c/web/admin", "c/web/Beta", "c/web/alpha", "c/web/gamma", "d/stick", "c/web/site"})
            fs::create_directories(tree.path() / folder);
        quillpack::test::WriteFile(tree / "c/web/index.php", "not a folder");
        c = fs::path(tree / "c").make_preferred().string();
        d = fs::path(tree / "d").make_preferred().string();
        volumes.drives = {{c, "System"}, {d, ""}, {Path({c, "missing"}), "No medium"}};
        // The member guard has saved the original folder before this body runs. The browser made
        // in Create starts from the folder set here.
        fs::current_path(Path({c, "web"}));
    }

    void Create() {
        browser = std::make_unique<FolderBrowser>(volumes, collation);
        browser->SetListener([this] {
            view.SetRows(DirectoryListBox1, FolderListRows(browser->Rows()),
                         CurrentFolderRow(browser->Rows()));
        });
        chooser = std::make_unique<FolderChooser>(
            view, Services{catalogs.translator, settings, desktop}, volumes, *browser,
            [this](const std::string& folder) { chosen.push_back(folder); });
        chooser->FormCreate();
    }
    void PickDrive(int row) {
        view.currentRows[DriveComboBox1] = row;
        chooser->OnCommand(form2::DriveComboBox1, Event::Change);
    }

    CurrentFolderGuard guard;
    quillpack::test::TempDir tree;
    std::string c;
    std::string d;
    TreeVolumes volumes;
    AsciiCollation collation;
    test::SettingsSandbox sandbox;
    test::TestCatalogs catalogs;
    platform::SettingsStore settings;
    test::RecordingDesktop desktop;
    RecordingView view;
    std::unique_ptr<FolderBrowser> browser;
    std::unique_ptr<FolderChooser> chooser;
    std::vector<std::string> chosen;
};

TEST_F(FolderChooserTest, StartsAtTheProcesssFolderWithItsDriveShown) {
    Create();
    EXPECT_EQ(browser->CurrentFolder(), Path({c, "web"}));
    EXPECT_EQ(browser->Drive(), c);
    EXPECT_EQ(
        view.rows[DriveComboBox1],
        (std::vector<ListRow>{{c + " [System]"}, {d}, {Path({c, "missing"}) + " [No medium]"}}));
    EXPECT_EQ(view.CurrentRow(DriveComboBox1), 0);
    // The root with its whole path, the way down, then the sub-folders: letter case decides
    // only between names otherwise alike; files are no rows.
    EXPECT_EQ(view.rows[DirectoryListBox1], (std::vector<ListRow>{{c, 0, true},
                                                                  {"web", 1, true},
                                                                  {"admin", 2, false},
                                                                  {"alpha", 2, false},
                                                                  {"Beta", 2, false},
                                                                  {"gamma", 2, false},
                                                                  {"site", 2, false}}));
    EXPECT_EQ(view.CurrentRow(DirectoryListBox1), 1);
    EXPECT_EQ(view.Text(kWindow), "Choose directory");
    EXPECT_EQ(view.Text(TntButton2), "Choose");
}

TEST_F(FolderChooserTest, EnteringARowRebuildsTheRowsAndMovesTheProcess) {
    Create();
    // Rows 0 and 1 are c and web, 2 to 5 are admin, alpha, Beta and gamma, so 6 is site. Once
    // inside it the way down is c, web, site, which gives 3 rows with the current one at 2.
    ASSERT_TRUE(browser->EnterRow(6));  // site
    EXPECT_EQ(browser->CurrentFolder(), Path({c, "web", "site"}));
    EXPECT_EQ(fs::current_path(), fs::path(Path({c, "web", "site"})));
    EXPECT_EQ(view.rows[DirectoryListBox1].size(), 3u);
    EXPECT_EQ(view.CurrentRow(DirectoryListBox1), 2);
    ASSERT_TRUE(browser->EnterRow(0));  // up to the root
    EXPECT_EQ(browser->CurrentFolder(), c);
    // At c the rows are c and web, so 7 is past the end. A row, file or folder that cannot be
    // entered returns false and leaves the current folder alone.
    EXPECT_FALSE(browser->EnterRow(7));
    EXPECT_FALSE(browser->Enter(Path({c, "web", "index.php"})));
    EXPECT_FALSE(browser->Enter(Path({c, "gone"})));
    EXPECT_EQ(browser->CurrentFolder(), c);
}

TEST_F(FolderChooserTest, AFolderRemovedSinceTheLastShowingIsGoneFromTheRows) {
    Create();
    fs::remove(tree.path() / "c/web/gamma");
    fs::create_directories(tree.path() / "c/web/delta");
    // The rows built in Create are stale until this showing reads the disk again.
    chooser->FormShow();
    const auto& rows = view.rows[DirectoryListBox1];
    EXPECT_EQ(std::count(rows.begin(), rows.end(), ListRow{"gamma", 2, false}), 0);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), ListRow{"delta", 2, false}), 1);
}

TEST_F(FolderChooserTest, ADriveChangeEntersTheDriveUnlessItCannotBeEntered) {
    Create();
    // The steps run on one chooser, so each starts where the last one ended. Going back to row 0
    // lands on c itself, not on c/web where the test began.
    const struct {
        int row;
        std::string current;
        std::string drive;
    } steps[] = {
        {1, d, d},  // another drive: its root
        {1, d, d},  // the same drive again: nothing moves
        {2, d, d},  // no medium: the list stays where it was
        {0, c, c},  // back
    };
    for (const auto& s : steps) {
        PickDrive(s.row);
        EXPECT_EQ(browser->CurrentFolder(), s.current) << s.row;
        EXPECT_EQ(browser->Drive(), s.drive) << s.row;
        // The box keeps the drive picked.
        EXPECT_EQ(view.CurrentRow(DriveComboBox1), s.row);
    }
}

TEST_F(FolderChooserTest, ChooseTakesTheCurrentFolderAndCancelNothing) {
    Create();
    view.selected[DirectoryListBox1] = {3};  // a row only highlighted
    chooser->OnCommand(form2::TntButton1, Event::Click);
    EXPECT_TRUE(chosen.empty());
    chooser->OnCommand(form2::TntButton2, Event::Click);
    EXPECT_EQ(chosen, std::vector<std::string>{Path({c, "web"})});
    EXPECT_EQ(view.closed,
              (std::vector<DialogOutcome>{DialogOutcome::Cancelled, DialogOutcome::Accepted}));
}

TEST_F(FolderChooserTest, TranslatedAtCreationAndRetranslatedOnAChange) {
    catalogs.translator.SelectLanguage("de");
    Create();
    EXPECT_EQ(view.Text(TntButton2), "Wählen");
    EXPECT_EQ(view.faces[kWindow], "Arial");
    catalogs.translator.SelectLanguage("fr");
    chooser->Retranslate();
    // Neither the German caption nor Arial is carried over from the previous language.
    EXPECT_EQ(view.Text(TntButton2), "Choose");
    EXPECT_EQ(view.faces[kWindow], "Tahoma");
}

TEST(FolderRows, RootWayDownCurrentThenSubFolders) {
    using Kind = FolderRow::Kind;
    // Depth grows by one for each step from the root to the current folder, and the sub-folders
    // share the next one: web is at 2, a and b at 3. A root that already ends in the separator
    // gets no second one, so the child of / is /srv.
    EXPECT_EQ(FolderRows("/", "/srv/web", {"a", "b"}, '/'),
              (std::vector<FolderRow>{{"/", "/", 0, Kind::Open},
                                      {"/srv", "srv", 1, Kind::Open},
                                      {"/srv/web", "web", 2, Kind::Open},
                                      {"/srv/web/a", "a", 3, Kind::Sub},
                                      {"/srv/web/b", "b", 3, Kind::Sub}}));
    EXPECT_EQ(
        FolderRows("C:\\", "C:\\", {"x"}, '\\'),
        (std::vector<FolderRow>{{"C:\\", "C:\\", 0, Kind::Open}, {"C:\\x", "x", 1, Kind::Sub}}));
    // Outside its drive the folder is a root of its own.
    EXPECT_EQ(FolderRows("/media/stick", "/srv", {}, '/'),
              (std::vector<FolderRow>{{"/srv", "/srv", 0, Kind::Open}}));
}

TEST(Drives, PseudoFileSystemsAndLetterCase) {
    EXPECT_TRUE(IsPseudoFileSystem("proc", "/proc"));
    // The place under /run does not decide by itself: a tmpfs there is a pseudo file system, a
    // vfat stick is a drive.
    EXPECT_TRUE(IsPseudoFileSystem("tmpfs", "/run/user/1000"));
    EXPECT_FALSE(IsPseudoFileSystem("vfat", "/run/media/me/STICK"));
    EXPECT_FALSE(IsPseudoFileSystem("ext4", "/"));
#ifdef _WIN32
    EXPECT_TRUE(SameDrive("c:\\", "C:\\"));
#else
    EXPECT_FALSE(SameDrive("/media/a", "/media/A"));
#endif
    const std::vector<Drive> drives{{"/", ""}, {"/media/stick", ""}, {"/media", ""}};
    // The longest root that holds the folder wins, whatever the order of the list. Whole names are
    // matched: /media/sticky is not inside /media/stick and falls to /media. A folder outside the
    // listed roots gives an empty string.
    EXPECT_EQ(DriveHolding(drives, "/media/stick/site", '/'), "/media/stick");
    EXPECT_EQ(DriveHolding(drives, "/media/sticky", '/'), "/media");
    EXPECT_EQ(DriveHolding(drives, "/srv", '/'), "/");
    EXPECT_EQ(DriveHolding({{"C:\\", ""}}, "D:\\web", '\\'), "");
    EXPECT_EQ(DriveText({"/", "root"}), "/ [root]");
    EXPECT_EQ(DriveText({"/boot", ""}), "/boot");
}

}  // namespace
}  // namespace quillpack::forms
