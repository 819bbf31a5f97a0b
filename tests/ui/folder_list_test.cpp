// The folder list's rows and how it is walked, on a real folder tree.
#include "ui/folder_list.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

#include "support/temp_dir.h"
#include "ui/ui_support.h"

namespace quillpack::ui {
namespace {

namespace fs = std::filesystem;
using Kind = FolderRow::Kind;

// One call of FolderRows and its result. The separator is an input, so the drive letter case runs
// on any system; each expected row gives path, shown name, depth and kind.
struct RowsCase {
    const char* title;
    std::string root;
    std::string current;
    std::vector<std::string> subFolders;
    char separator;
    std::vector<FolderRow> rows;
};

// The drive's root is row 0, each folder on the way down is one level deeper and Open, and the
// subfolders follow one level below the current folder: for "/srv/my web/site" the site is at
// depth 3 and admin at 4. A root that ends in the separator gets no second one, so "/" and "etc"
// make "/etc". "/media/sticker" is not below "/media/stick", so it becomes the single top row
// itself.
TEST(FolderRows, RootWayDownCurrentThenSubFolders) {
    const std::vector<RowsCase> cases = {
        {"the root itself",
         "/",
         "/",
         {"etc", "usr"},
         '/',
         {{"/", "/", 0, Kind::Open}, {"/etc", "etc", 1, Kind::Sub}, {"/usr", "usr", 1, Kind::Sub}}},
        {"a deep folder",
         "/",
         "/srv/my web/site",
         {"admin"},
         '/',
         {{"/", "/", 0, Kind::Open},
          {"/srv", "srv", 1, Kind::Open},
          {"/srv/my web", "my web", 2, Kind::Open},
          {"/srv/my web/site", "site", 3, Kind::Open},
          {"/srv/my web/site/admin", "admin", 4, Kind::Sub}}},
        {"a mount point as the drive",
         "/media/stick",
         "/media/stick/web",
         {},
         '/',
         {{"/media/stick", "/media/stick", 0, Kind::Open},
          {"/media/stick/web", "web", 1, Kind::Open}}},
        {"a folder whose name only begins like the drive",
         "/media/stick",
         "/media/sticker",
         {},
         '/',
         {{"/media/sticker", "/media/sticker", 0, Kind::Open}}},
        {"a drive letter",
         "C:\\",
         "C:\\web",
         {"img"},
         '\\',
         {{"C:\\", "C:\\", 0, Kind::Open},
          {"C:\\web", "web", 1, Kind::Open},
          {"C:\\web\\img", "img", 2, Kind::Sub}}},
    };
    for (const RowsCase& c : cases)
        EXPECT_EQ(FolderRows(c.root, c.current, c.subFolders, c.separator), c.rows) << c.title;
}

// The tree holds a deep path, a folder with mixed contents and one whose rights a test takes away.
// TearDown gives those rights back before the tree member is destroyed, since members go only
// after it has run.
class FolderListOnTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sort order depends on the locale, so it is fixed here instead of taken from the
        // machine. The default is process-wide, which is why TearDown sets it again.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const char* folder : {"a/b/c/d", "mixed", "locked"})
            fs::create_directories(tree.path() / folder);
        test::WriteFile(tree / "mixed/readme.txt", "not a folder");
        // Of the file and the two links in mixed, only the link that leads to a folder may be
        // listed.
        fs::create_directory_symlink(tree / "a", tree / "mixed/link to a");
        fs::create_directory_symlink(tree / "missing", tree / "mixed/broken link");
    }
    void TearDown() override {
        fs::permissions(tree / "locked", fs::perms::owner_all);
        QLocale::setDefault(QLocale::c());
    }

    // The list with the tree standing in for a drive, shown so that it can be clicked.
    void Open(FolderList& list, const std::string& folder) {
        // The drive comes first: with the tree as the drive, its path is the top row and the
        // folders above it stay out of the rows.
        ASSERT_TRUE(list.SetDrive(tree.str()));
        ASSERT_TRUE(list.Enter(folder));
        list.resize(193, 169);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    test::CurrentFolderGuard folderGuard;
    test::TempDir tree;
};

TEST_F(FolderListOnTree, SubFoldersSortAsTheUserReadsThem) {
    // Capitals, blanks, non-ASCII letters and bytes that are no UTF-8 at all.
    for (const char* name : {"zeta", "Zulu", "beta", "Alpha", "alpha two", "\xC3\x84rger", "case",
                             "Case", "_x", "\xFF\xFE"})
        fs::create_directory(tree.path() / "mixed" / name);
    // Case is ignored, except that "case" comes before "Case" where nothing else differs, and the
    // A with two dots sorts among the a's, before "beta". The name that is not valid UTF-8 comes
    // last with its bytes unchanged, so it can still be opened. "link to a" comes from SetUp.
    EXPECT_EQ(SubFolderNames(tree / "mixed"),
              (std::vector<std::string>{"_x", "Alpha", "alpha two", "\xC3\x84rger", "beta", "case",
                                        "Case", "link to a", "zeta", "Zulu", "\xFF\xFE"}));
    // A folder that cannot be read yields an empty list, not an exception.
    EXPECT_TRUE(SubFolderNames(tree / "not there").empty());
}

TEST_F(FolderListOnTree, RowsOfTheTree) {
    const QString top = QString::fromStdString(tree.str());
    const struct {
        const char* folder;
        QStringList rows;
        // The highlighted row counted from zero, which equals the folder's depth below the drive:
        // 4 for a/b/c/d.
        int current;
    } cases[] = {
        {"", {top, u"a"_qs, u"locked"_qs, u"mixed"_qs}, 0},
        {"a/b/c/d", {top, u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}, 4},
        {"mixed", {top, u"mixed"_qs, u"link to a"_qs}, 1},
    };
    // One list serves all cases, so rows left over from an earlier folder would show up as a
    // failure.
    FolderList list;
    for (const auto& c : cases) {
        const std::string folder = *c.folder ? tree / c.folder : tree.str();
        Open(list, folder);
        EXPECT_EQ(test::RowTexts(list), c.rows) << c.folder;
        EXPECT_EQ(list.CurrentFolder(), folder);
        EXPECT_EQ(fs::current_path(), fs::path(folder));
        EXPECT_EQ(list.currentRow(), c.current) << "the current folder is highlighted";
    }
}

TEST_F(FolderListOnTree, TheFileSystemRootHasNoFolderAbove) {
    FolderList list;
    ASSERT_TRUE(list.Enter("/"));
    ASSERT_EQ(list.CurrentFolder(), "/");
    ASSERT_GE(list.count(), 2);
    EXPECT_EQ(test::RowTexts(list).front(), u"/"_qs);
    EXPECT_TRUE(test::RowTexts(list).contains(u"tmp"_qs));
    EXPECT_FALSE(test::RowTexts(list).contains(u"."_qs));
    EXPECT_FALSE(test::RowTexts(list).contains(u".."_qs));
    // Below "/" the path is the separator and the name, with no doubled slash.
    EXPECT_EQ(list.Rows()[1].path, "/" + list.Rows()[1].name);
}

TEST_F(FolderListOnTree, DoubleClickEntersClickAndArrowsOnlyHighlight) {
    FolderList list;
    Open(list, tree.str());
    // The spy is made after Open, so the signals of that first entry are not counted.
    QSignalSpy changed(&list, &FolderList::CurrentFolderChanged);
    const int mixed = test::RowOf(list, u"mixed"_qs);

    test::ClickRow(list, mixed);
    EXPECT_EQ(list.currentRow(), mixed);
    // The rows are the tree, a, locked and mixed, so Up moves the highlight from mixed to locked
    // without entering either.
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.currentRow(), mixed - 1);
    EXPECT_EQ(list.CurrentFolder(), tree.str());
    EXPECT_EQ(fs::current_path(), tree.path());
    EXPECT_EQ(changed.count(), 0);

    test::DoubleClickRow(list, test::RowOf(list, u"mixed"_qs));
    EXPECT_EQ(list.CurrentFolder(), tree / "mixed");
    EXPECT_EQ(fs::current_path(), tree.path() / "mixed");
    EXPECT_EQ(changed.count(), 1);

    // Up the way again, by the tree's own row.
    test::DoubleClickRow(list, 0);
    EXPECT_EQ(list.CurrentFolder(), tree.str());
}

TEST_F(FolderListOnTree, ALinkIsEnteredAsTheFolderItLeadsTo) {
    FolderList list;
    Open(list, tree / "mixed");
    test::DoubleClickRow(list, test::RowOf(list, u"link to a"_qs));
    // The current folder is the link's target, so going up from here leads to the tree and not
    // back to mixed.
    EXPECT_EQ(list.CurrentFolder(), tree / "a");
    EXPECT_EQ(test::RowTexts(list).last(), u"b"_qs);
}

TEST_F(FolderListOnTree, AFolderRemovedWhileShownIsNotEntered) {
    FolderList list;
    Open(list, tree.str());
    const QStringList rows = test::RowTexts(list);
    // The folder goes after the rows were read, so its row is still there to be clicked. The entry
    // must fail and leave the rows as they were, the stale one included.
    fs::remove_all(tree.path() / "a");
    test::DoubleClickRow(list, test::RowOf(list, u"a"_qs));
    EXPECT_EQ(list.CurrentFolder(), tree.str());
    EXPECT_EQ(test::RowTexts(list), rows);
    EXPECT_EQ(fs::current_path(), tree.path());
}

TEST_F(FolderListOnTree, AFolderThatCannotBeEnteredChangesNothing) {
    fs::permissions(tree / "locked", fs::perms::none);
    // Permission bits do not stop root, so the checks run as an ordinary user and come back as one
    // bool. An empty result means that the user could not be changed, and the test is then
    // skipped, not passed.
    const std::optional<bool> unchanged = test::AsUnprivilegedUser([&] {
        FolderList list;
        Open(list, tree.str());
        const QStringList rows = test::RowTexts(list);
        test::DoubleClickRow(list, test::RowOf(list, u"locked"_qs));
        // Enter is tried last, after the state left by the double click has been compared, and
        // must itself report the failure.
        return list.CurrentFolder() == tree.str() && test::RowTexts(list) == rows &&
               fs::current_path() == tree.path() && !list.Enter(tree / "locked");
    });
    if (!unchanged)
        GTEST_SKIP() << "the tests run as root and could not become the user nobody (65534)";
    EXPECT_TRUE(*unchanged);
}

}  // namespace
}  // namespace quillpack::ui
