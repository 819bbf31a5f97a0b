// The folder chooser driven as its user drives it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <initializer_list>
#include <utility>
#include <vector>

#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"
#include "ui/Unit2.h"
#include "ui/desktop.h"
#include "ui/drive_box.h"
#include "ui/folder_list.h"
#include "ui/ui_support.h"

namespace quillpack::ui {
namespace {

namespace fs = std::filesystem;

// Neither the type nor a simple prefix decides alone. A tmpfs counts as a drive at /tmp but not at
// /dev/shm or /run/user/1000; a stick below /run/media stays although other places below /run go;
// and "/devices" must not be caught by a match on "/dev".
TEST(DriveBox, LeavesPseudoFileSystemsOut) {
    const struct {
        const char* type;
        const char* root;
        bool pseudo;
    } cases[] = {
        {"ext4", "/", false},
        {"overlay", "/", false},
        {"vfat", "/media/anna/STICK", false},
        {"vfat", "/run/media/anna/STICK", false},
        {"tmpfs", "/tmp", false},
        {"nfs4", "/mnt/share", false},
        {"proc", "/proc", true},
        {"sysfs", "/sys", true},
        {"cgroup2", "/sys/fs/cgroup", true},
        {"tmpfs", "/sys/fs/cgroup", true},
        {"devtmpfs", "/dev", true},
        {"tmpfs", "/dev/shm", true},
        {"tmpfs", "/run/user/1000", true},
        {"binfmt_misc", "/proc/sys/fs/binfmt_misc", true},
        {"ext4", "/devices", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPseudoFileSystem(c.type, c.root), c.pseudo) << c.type << " " << c.root;
}

TEST(DriveBox, ListsTheRootAndNamesTheDrives) {
    DriveBox box;
    const auto& drives = box.Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(),
                            [](const Drive& drive) { return drive.root == "/"; }));
    // With an empty type, the mount point alone can mark a drive as pseudo, so this checks the
    // listed paths.
    for (const Drive& drive : drives)
        EXPECT_FALSE(IsPseudoFileSystem("", drive.root)) << drive.root;

    // A fixed list replaces the machine's own drives, so the texts below do not depend on where
    // the test runs. A drive without a label shows its bare root; a label follows in brackets.
    box.SetDrives({{"/", {}}, {"/media/stick", "STICK"}});
    EXPECT_EQ(box.itemText(0), u"/"_qs);
    EXPECT_EQ(box.itemText(1), u"/media/stick [STICK]"_qs);
    box.SelectDrive("/media/stick");
    EXPECT_EQ(box.SelectedDrive(), "/media/stick");
    // Selecting a root that is not listed clears the selection instead of keeping the stick: the
    // index becomes -1 and the selected drive empty.
    box.SelectDrive("//server/share");
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.SelectedDrive(), "");
}

// Builds a small folder tree and a real chooser for each test. Choosing a folder writes it to
// projectDir, so the tests read the outcome there, while list and drives give direct access to the
// two controls that are driven.
class FolderChooser : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"web/admin", "web/img", "other"})
            fs::create_directories(tree.path() / folder);
        // Must come before MakeChooser: a new chooser opens at the process's current folder.
        fs::current_path(tree.path() / "web");
        // A marker text. If it is still there after the dialog closes, the chosen callback has not
        // written a folder.
        projectDir.setText(u"unchanged"_qs);
        form = MakeChooser();
        list = form->findChild<FolderList*>(u"DirectoryListBox1"_qs);
        drives = form->findChild<DriveBox*>(u"DriveComboBox1"_qs);
        // The tests use both pointers unchecked. A fatal failure in SetUp keeps GoogleTest from
        // running the test body, so a renamed control fails here and does not crash later.
        ASSERT_TRUE(list && drives);
    }

    // The chooser as start-up makes it, Choose writing `projectDir` as the main window's does.
    std::unique_ptr<TForm2> MakeChooser() {
        auto chooser =
            std::make_unique<TForm2>(localisation::DefaultTranslator(), settings, desktop);
        // The callback captures the fixture, so a chooser made here must not outlive it.
        chooser->Presenter().SetChosen([this](const std::string& folder) {
            projectDir.setText(QString::fromStdString(folder));
        });
        return chooser;
    }
    // The drive shown in the drive box.
    std::string ShownDrive() const {
        // Turns the box's row into a root through the presenter's list, which relies on both
        // having the same order. With no row selected, or a row beyond the list, the result is
        // empty.
        const int row = drives->currentIndex();
        const auto& listed = form->Presenter().Drives();
        return row < 0 || row >= static_cast<int>(listed.size())
                   ? std::string()
                   : listed[static_cast<std::size_t>(row)].root;
    }

    void Show() {
        form->show();
        // A failed ASSERT in a helper leaves the helper, not the test that called it; the test is
        // marked as failed but runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Opens the drive list with Alt+Down, moves in it with `keys` and confirms with Enter.
    void PickDrive(std::initializer_list<Qt::Key> keys) {
        // The chooser must already be shown, since the list opens as a popup. The keys then go to
        // the popup's view, not to the box, and move from the row now selected: with the second
        // drive shown, one Up followed by Enter picks the first.
        drives->setFocus();
        QTest::keyClick(drives, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(drives->view()->isVisible());
        for (const Qt::Key key : keys)
            QTest::keyClick(drives->view(), key);
        QTest::keyClick(drives->view(), Qt::Key_Return);
        EXPECT_FALSE(drives->view()->isVisible());
    }
    void Click(const char* button) {
        auto* pushButton = form->findChild<QPushButton*>(QString::fromUtf8(button));
        ASSERT_NE(pushButton, nullptr) << button;
        QTest::mouseClick(pushButton, Qt::LeftButton);
    }

    test::CurrentFolderGuard folderGuard;
    test::TempDir tree;
    platform::SettingsStore settings;
    SystemDesktop desktop;  // the chooser shows no box
    QLineEdit projectDir;
    // Declared after the settings, the desktop and projectDir, so it is destroyed before them and
    // the callback cannot reach a line edit that is gone.
    std::unique_ptr<TForm2> form;
    // Both are children of the form, which deletes them; they are valid as long as the form is.
    FolderList* list = nullptr;
    DriveBox* drives = nullptr;
};

TEST_F(FolderChooser, LaidOutAsDesigned) {
    EXPECT_EQ(form->windowTitle(), u"Choose directory"_qs);
    // As drawn, or wider where the window manager needs room for the caption (the desktop's
    // font in bold) beside the close box.
    EXPECT_EQ(form->height(), 265);
    QFont title = QApplication::font();
    title.setBold(true);
    EXPECT_GE(form->width(),
              std::max(212, QFontMetrics(title).horizontalAdvance(form->windowTitle()) + 32));
    // Equal limits mean the user cannot resize the dialog.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    const struct {
        const char* name;
        QRect place;
        const char* text;
    } controls[] = {
        {"TntLabel1", {8, 8, 123, 13}, "Choose project directory:"},
        {"DriveComboBox1", {8, 32, 193, 19}, nullptr},
        {"DirectoryListBox1", {8, 56, 193, 169}, nullptr},
        {"TntButton1", {144, 232, 59, 25}, "Cancel"},
        {"TntButton2", {64, 232, 67, 25}, "Choose"},
    };
    for (const auto& c : controls) {
        auto* widget = form->findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        if (qobject_cast<QLabel*>(widget)) {
            // A label grows with its text: the designed font may be missing here.
            EXPECT_EQ(widget->pos(), c.place.topLeft());
            EXPECT_GE(widget->width(), std::max(c.place.width(), widget->sizeHint().width()));
        } else {
            EXPECT_EQ(widget->geometry(), c.place) << c.name;
        }
        if (c.text) {
            // Read as a property because labels and buttons both have "text" but share no base
            // class that declares it. The drive box and the folder list have a null text in the
            // table and skip this.
            EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(c.text)) << c.name;
        }
    }

    Show();
    form->activateWindow();
    // The focus widget is null while no window of the application is active, so the Tab walk has
    // to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    drives->setFocus();
    // Starting from the drive box, four Tabs must lead back to it, which shows that the focus
    // chain is closed and holds nothing else.
    for (const char* next : {"DirectoryListBox1", "TntButton1", "TntButton2", "DriveComboBox1"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromUtf8(next));
    }
    EXPECT_TRUE(form->findChild<QPushButton*>(u"TntButton2"_qs)->isDefault());
    // An auto-default button takes over as default when it gets the focus. With this off for
    // Cancel, Choose remains the dialog's default.
    EXPECT_FALSE(form->findChild<QPushButton*>(u"TntButton1"_qs)->autoDefault());
}

TEST_F(FolderChooser, StartsAtTheProcesssFolderAndItsDrive) {
    EXPECT_EQ(list->CurrentFolder(), tree / "web");
    EXPECT_EQ(ShownDrive(), list->Drive());
    // The rows above "web" are its parent folders and depend on where the temporary tree lies, so
    // the last three rows are compared: the current folder, then its sub-folders.
    EXPECT_EQ(test::RowTexts(*list).mid(test::RowTexts(*list).size() - 3),
              (QStringList{u"web"_qs, u"admin"_qs, u"img"_qs}));
}

TEST_F(FolderChooser, ChooseTakesTheCurrentFolderNotTheHighlightedOne) {
    Show();
    // A single click moves the highlight without entering the folder, so the result is still
    // "web".
    test::ClickRow(*list, test::RowOf(*list, u"admin"_qs));
    Click("TntButton2");
    EXPECT_EQ(projectDir.text().toStdString(), tree / "web");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(FolderChooser, EnterChoosesTheFolderEntered) {
    Show();
    test::DoubleClickRow(*list, test::RowOf(*list, u"img"_qs));
    // After the double click the highlight is on "img", now the current folder, so Enter has
    // nothing to enter and chooses it.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(projectDir.text().toStdString(), tree / "web/img");
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FolderChooser, CancelAndTheCloseBoxChangeNothing) {
    // Both ways out are taken on the same form, so the second round also covers a chooser that is
    // shown again after a cancel.
    for (const bool closeBox : {false, true}) {
        Show();
        test::DoubleClickRow(*list, test::RowOf(*list, u"web"_qs));
        if (closeBox)
            form->close();
        else
            Click("TntButton1");
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(projectDir.text(), u"unchanged"_qs) << closeBox;
    }
}

TEST_F(FolderChooser, OpenedAgainItShowsTheLastFolder) {
    Show();
    test::DoubleClickRow(*list, test::RowOf(*list, u"admin"_qs));
    // Cancelling discards the choice but not the place: the list stays in "web/admin" for the next
    // showing.
    Click("TntButton1");
    // Two changes while the dialog is hidden. The new folder must appear, so showing has to read
    // the disk again; the process's move to the tree's top must not draw the list away from
    // "web/admin".
    fs::create_directory(tree.path() / "web/admin/new");
    fs::current_path(tree.path());
    Show();
    EXPECT_EQ(list->CurrentFolder(), tree / "web/admin");
    EXPECT_EQ(test::RowTexts(*list).last(), u"new"_qs);
    Click("TntButton2");
    EXPECT_EQ(projectDir.text().toStdString(), tree / "web/admin");
}

TEST_F(FolderChooser, TheRootIsChosenWithItsSeparator) {
    ASSERT_TRUE(list->SetDrive(tree.str()));
    // The tree is entered as a drive of its own, second after "/", so that a single Up reaches the
    // root.
    form->Presenter().SetDrives({{"/", {}}, {tree.str(), {}}});
    Show();
    PickDrive({Qt::Key_Up});  // another drive: its root is entered
    ASSERT_EQ(ShownDrive(), "/");
    EXPECT_EQ(list->CurrentFolder(), "/");
    Click("TntButton2");
    // The root's separator is its whole name; stripping it as a trailing one would leave an empty
    // path.
    EXPECT_EQ(projectDir.text(), u"/"_qs);
}

TEST_F(FolderChooser, ADriveChangeEntersTheDriveUnlessItCannotBeEntered) {
    const std::string stick = tree / "other";
    const std::string gone = tree / "gone";
    // Ordinary folders stand in for drives, and "gone" is not created, so entering it must fail.
    // Home in the opened list reaches it at row 0, End reaches the stick at row 2.
    form->Presenter().SetDrives({{gone, "NO MEDIUM"}, {tree / "web", {}}, {stick, "STICK"}});
    Show();

    PickDrive({Qt::Key_End});
    EXPECT_EQ(list->CurrentFolder(), stick);
    // One row: the drive's root has no parent rows above it, and "other" has no sub-folders.
    EXPECT_EQ(test::RowTexts(*list), QStringList{QString::fromStdString(stick)});

    PickDrive({Qt::Key_Home});
    // After the failed change the box shows the drive that was picked, while the list and the
    // process's current folder stay on the last one that could be entered.
    EXPECT_EQ(ShownDrive(), gone);
    EXPECT_EQ(list->CurrentFolder(), stick);
    EXPECT_EQ(fs::current_path(), fs::path(stick));

    // Back on the list's own drive: it stays in the folder it shows.
    drives->setCurrentIndex(2);
    QTest::keyClick(list, Qt::Key_Down);
    // Qt sends activated for a user's choice, not for setCurrentIndex, so the signal is raised by
    // hand.
    emit drives->activated(drives->currentIndex());
    EXPECT_EQ(list->CurrentFolder(), stick);
}

TEST_F(FolderChooser, TheDriveBoxSwitchesOnlyWhenAChoiceIsConfirmed) {
    const std::string stick = tree / "other";
    ASSERT_TRUE(list->SetDrive(tree / "web"));
    // "web" is the middle row on purpose: a key that wrongly took effect would show "/" after Up
    // or Home and the stick after Down or End, so a change in either direction is noticed.
    form->Presenter().SetDrives({{"/", {}}, {tree / "web", {}}, {stick, "STICK"}});
    Show();
    const struct {
        const char* what;
        // The first key on the box opens the list. Those after it are still sent to the box, to
        // show that they change nothing there either.
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> onTheBox;
        std::vector<Qt::Key> inTheList;  // then Escape
    } cases[] = {
        {"Down", {{Qt::Key_Down, {}}}, {}},
        {"Up, End, PageDown", {{Qt::Key_Up, {}}, {Qt::Key_End, {}}, {Qt::Key_PageDown, {}}}, {}},
        {"Home", {{Qt::Key_Home, {}}}, {}},
        {"a letter", {{Qt::Key_Slash, {}}}, {}},
        {"the list left with Escape", {{Qt::Key_Down, Qt::AltModifier}}, {Qt::Key_Down}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drives->setFocus();
        for (const auto& [key, modifiers] : c.onTheBox)
            QTest::keyClick(drives, key, modifiers);
        // The list is open and waits; the box and the folders stay as they were.
        EXPECT_TRUE(drives->view()->isVisible());
        for (const Qt::Key key : c.inTheList)
            QTest::keyClick(drives->view(), key);
        QTest::keyClick(drives->view(), Qt::Key_Escape);
        EXPECT_FALSE(drives->view()->isVisible());
        EXPECT_EQ(ShownDrive(), tree / "web");
        EXPECT_EQ(list->CurrentFolder(), tree / "web");
    }
    // One notch of the wheel downwards over the closed box. A plain combo box would move on to the
    // next row, here the stick; this one must stay on "web".
    QWheelEvent wheel(QPointF(5, 5), drives->mapToGlobal(QPointF(5, 5)), {}, {0, -120},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(drives, &wheel);
    EXPECT_EQ(ShownDrive(), tree / "web");

    // The counterpart to the cases above: the same Down, confirmed with Enter, does switch.
    PickDrive({Qt::Key_Down});
    EXPECT_EQ(ShownDrive(), stick);
    EXPECT_EQ(list->CurrentFolder(), stick);
}

TEST_F(FolderChooser, TheKeyboardAloneEntersAndLeavesFoldersAndChooses) {
    fs::create_directories(tree.path() / "web/inc/css");
    // The folder was created after the form had read the disk, so the list must be told to read it
    // again.
    list->Refresh();
    Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The steps build on each other, each starting where the last one ended. Entering a folder
    // puts the highlight on its own row, as does going back up: Backspace in "web/admin" leads to
    // the row "web", not to "admin". The parents' rows can be entered too, so in "web/inc" Up
    // followed by Space returns to "web".
    const struct {
        Qt::Key key;
        const char* current;      // below the tree
        const char* highlighted;  // the row the keyboard is on
    } steps[] = {
        {Qt::Key_Down, "web", "admin"},
        {Qt::Key_Return, "web/admin", "admin"},
        {Qt::Key_Backspace, "web", "web"},
        {Qt::Key_I, "web", "img"},  // the next row starting with the letter...
        {Qt::Key_I, "web", "inc"},  // ...and the next
        {Qt::Key_Space, "web/inc", "inc"},
        {Qt::Key_Down, "web/inc", "css"},
        {Qt::Key_Enter, "web/inc/css", "css"},
        {Qt::Key_Backspace, "web/inc", "inc"},
        {Qt::Key_Up, "web/inc", "web"},
        {Qt::Key_Space, "web", "web"},
        {Qt::Key_Space, "web", "web"},  // the current folder's own row: nothing to enter
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.current);
        // Key_Enter is the keypad's key, Key_Return the main one; the modifier makes the event
        // look as it does from a real keyboard.
        QTest::keyClick(list, step.key,
                        step.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(list->CurrentFolder(), tree / step.current);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(), QString::fromUtf8(step.highlighted));
        EXPECT_TRUE(form->isVisible());
    }
    // Enter on the current folder's row chooses it.
    QTest::keyClick(list, Qt::Key_Return);
    // Here Enter and Space differ: on this same row the last two Space steps left the dialog open.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(projectDir.text().toStdString(), tree / "web");
    // The next showing starts on the folders again, and Backspace goes on up to the root.
    form->findChild<QPushButton*>(u"TntButton1"_qs)->setFocus();
    Show();
    // The focus was put on Cancel while the form was hidden, so showing it must have moved it
    // back.
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The bound keeps a list that stops short of the root from looping for ever; the check after
    // the loop then fails instead.
    for (std::size_t up = 0; up < 64 && list->CurrentFolder() != "/"; ++up)
        QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(list->CurrentFolder(), "/");
    // One more Backspace at the root, where there is no parent left, must change nothing.
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(list->CurrentFolder(), "/");
}

TEST_F(FolderChooser, EnterPressesTheFocusedButton) {
    Show();
    test::DoubleClickRow(*list, test::RowOf(*list, u"admin"_qs));
    auto* cancel = form->findChild<QPushButton*>(u"TntButton1"_qs);
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    // Choose is the dialog's default button. Had Enter gone there instead of to the focused
    // Cancel, the result would be Accepted and the marker text overwritten.
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(projectDir.text(), u"unchanged"_qs);
    Show();
    auto* choose = form->findChild<QPushButton*>(u"TntButton2"_qs);
    choose->setFocus();
    QTest::keyClick(choose, Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The folder entered before the cancel is still current in the second showing, so it is the
    // one chosen.
    EXPECT_EQ(projectDir.text().toStdString(), tree / "web/admin");
}

TEST_F(FolderChooser, ScreenReadersHearTheLabelTheDriveAndEachFoldersLevel) {
    const QString label = form->findChild<QLabel*>(u"TntLabel1"_qs)->text();
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(drives);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    // The box has no caption of its own, so it borrows the label's text as its name; the folder
    // list below does the same.
    EXPECT_EQ(box->text(QAccessible::Name), label);
    EXPECT_EQ(box->text(QAccessible::Value), drives->currentText());
    ASSERT_EQ(box->childCount(), 1);
    EXPECT_EQ(box->child(0)->object(), drives->view());
    EXPECT_EQ(box->indexOfChild(box->child(0)), 0);
    // Opens the list through the accessibility interface, as a screen reader would, without a key
    // or a click.
    box->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(drives->view()->isVisible());
    EXPECT_TRUE(box->state().expanded);
    drives->hidePopup();

    QAccessibleInterface* folders = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->role(), QAccessible::List);
    EXPECT_EQ(folders->text(QAccessible::Name), label);
    // The rows are read as cells of a one-column table, the folder in the name and its level in
    // the description.
    ASSERT_NE(folders->tableInterface(), nullptr);
    const fs::path treePath(tree.str());
    // Counts the path's elements, the root included: "/tmp/x" has three, so "web" inside it is
    // level 4 and its sub-folders are level 5.
    const auto depth = std::distance(treePath.begin(), treePath.end());
    QStringList heard;
    for (int row = 0; row < list->count(); ++row) {
        QAccessibleInterface* cell = folders->tableInterface()->cellAt(row, 0);
        ASSERT_NE(cell, nullptr);
        heard.append(cell->text(QAccessible::Name) + u' ' + cell->text(QAccessible::Description));
    }
    // "/" is level 1, each folder below it one more; the sub-folders of "web" one below it.
    const QString web = QStringLiteral("Level %1").arg(depth + 1);
    const QString sub = QStringLiteral("Level %1").arg(depth + 2);
    EXPECT_EQ(heard.first(), u"/ Level 1"_qs);
    EXPECT_EQ(heard.mid(heard.size() - 3),
              (QStringList{u"web "_qs + web, u"admin "_qs + sub, u"img "_qs + sub}));

    // In the language of the dialog's translator, when the screen reader asks.
    localisation::DefaultTranslator().SelectLanguage("de");
    // The list was built in English and is not rebuilt, so the German text shows that the level is
    // worded at the moment of asking.
    EXPECT_EQ(folders->tableInterface()->cellAt(0, 0)->text(QAccessible::Description),
              u"Ebene 1"_qs);
    // The default translator is shared with the other tests, which expect English.
    localisation::DefaultTranslator().SelectLanguage("en");
}

TEST_F(FolderChooser, TranslatesItselfInTheActiveLanguage) {
    localisation::DefaultTranslator().SelectLanguage("de");
    const std::unique_ptr<TForm2> chooser = MakeChooser();
    TForm2& german = *chooser;
    localisation::DefaultTranslator().SelectLanguage("en");
    // The language was switched back before these checks, so the German texts show that a chooser
    // takes its captions when it is made and keeps them after a later switch.
    EXPECT_EQ(german.windowTitle(), u"Ordner wählen"_qs);
    const auto* label = german.findChild<QLabel*>(u"TntLabel1"_qs);
    EXPECT_EQ(label->text(), u"Projektordner wählen:"_qs);
    // The label must have grown to fit the translated text, or its end would be cut off.
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(german.findChild<QPushButton*>(u"TntButton1"_qs)->text(), u"Abbrechen"_qs);
    EXPECT_EQ(german.findChild<QPushButton*>(u"TntButton2"_qs)->text(), u"Wählen"_qs);
}

}  // namespace
}  // namespace quillpack::ui
