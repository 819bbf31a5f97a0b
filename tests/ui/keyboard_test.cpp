// The main window reached by the keyboard alone and through the accessibility tree.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "localisation/interface_texts.h"
#include "packaging/settings.h"
#include "ui/window_support.h"

namespace quillpack::ui::test {
namespace {

namespace texts = localisation::texts;

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The window shown and active, the keyboard in the project name field.
struct ActiveWindow {
    // The order matters: the window is shown and activated, the wait lets activation arrive, and
    // then focus is set, because focusWidget() reports a widget of the active window. The harness
    // h is a member, so it is built before this body runs. A window that never activates is
    // recorded as a failure, and the test goes on.
    ActiveWindow() {
        h.window->show();
        QApplication::setActiveWindow(h.window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
        h.window->ProjectName()->setFocus();
    }
    TForm1& Window() { return *h.window; }
    WindowHarness h;
};

// Where a key goes: an open menu, else the focused widget.
QWidget* KeyTarget() {
    // An open popup comes first because it takes the keyboard in a live session, while a
    // synthesised key goes to whichever widget it is handed.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget();
}

void Press(int key) {
    QWidget* target = KeyTarget();
    // A failed assertion leaves just this function; the calling test carries on with its next key.
    ASSERT_NE(target, nullptr);
    if (key == Qt::Key_Alt) {
        // Alt pressed and let go on its own.
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        // The target is looked up anew, since the press may already have moved the keyboard
        // elsewhere.
        QTest::keyRelease(KeyTarget(), Qt::Key_Alt);
    } else {
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    }
}

QString ActiveEntry(QMenuBar* bar) {
    // With no active entry the result is a null string, which compares equal to an empty one.
    QAction* active = bar->activeAction();
    return active != nullptr ? active->text() : QString();
}

QString OpenMenu() {
    // A popup that is not a menu gives the same empty result as no popup, which is what the cases
    // with "" for the menu expect.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr ? menu->objectName() : QString();
}

void CloseMenus() {
    // Closing one popup can uncover another, so the active one is asked for again until none is
    // left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST(MainWindowKeyboard, AltF10AndTheArrowsReachEveryMenuHelpIncluded) {
    // Alt alone puts the keyboard on File without opening a menu, while F10 opens File1 at once.
    // Left from File wraps to Help, and three Rights go Program, Help and back to File. Once a
    // menu is open, the arrows open the neighbour's menu as well.
    const struct {
        const char* what;
        std::vector<int> keys;
        const char* entry;  // the bar's entry the keyboard is on
        const char* menu;   // the menu open, empty for none
    } cases[] = {
        {"Alt", {Qt::Key_Alt}, "File", ""},
        {"Alt, Right", {Qt::Key_Alt, Qt::Key_Right}, "Program", ""},
        {"Alt, Right, Right", {Qt::Key_Alt, Qt::Key_Right, Qt::Key_Right}, "Help", ""},
        {"Alt, Left", {Qt::Key_Alt, Qt::Key_Left}, "Help", ""},
        {"the arrows cycle",
         {Qt::Key_Alt, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right},
         "File",
         ""},
        {"Alt, Left, Down", {Qt::Key_Alt, Qt::Key_Left, Qt::Key_Down}, "Help", "Help1"},
        {"F10", {Qt::Key_F10}, "File", "File1"},
        {"F10, Left", {Qt::Key_F10, Qt::Key_Left}, "Help", "Help1"},
        {"F10, Right", {Qt::Key_F10, Qt::Key_Right}, "Program", "Program1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so that no active entry or open menu carries over.
        ActiveWindow a;
        for (int key : c.keys)
            Press(key);
        EXPECT_EQ(ActiveEntry(a.Window().menuBar()), Q(c.entry));
        EXPECT_EQ(OpenMenu(), Q(c.menu));
        // A menu left open would be the target of the next case's first key.
        CloseMenus();
    }
}

TEST(MainWindowKeyboard, AboutAndOnlineHelpAreReachedByKeys) {
    // Online help is the first entry of Help and About the second. After Alt and Left the menu is
    // still closed, so one Down opens it on online help and a second reaches About. After F10 and
    // Left it is already open, so About takes one Down and online help none.
    const struct {
        std::vector<int> keys;
        int messages;
        int opened;
    } cases[] = {
        {{Qt::Key_Alt, Qt::Key_Left, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 1, 0},
        {{Qt::Key_Alt, Qt::Key_Left, Qt::Key_Down, Qt::Key_Return}, 0, 1},
        // A menu opened by the arrows from another starts on its first entry.
        {{Qt::Key_F10, Qt::Key_Left, Qt::Key_Down, Qt::Key_Return}, 1, 0},
        {{Qt::Key_F10, Qt::Key_Left, Qt::Key_Return}, 0, 1},
    };
    for (const auto& c : cases) {
        // The trace is the row's index, which works because c is a reference into the array and
        // not a copy.
        SCOPED_TRACE(&c - cases);
        ActiveWindow a;
        for (int key : c.keys)
            Press(key);
        // The desktop belongs to this case's own harness, so these are totals from zero: a row of
        // 1 and 0 also proves that the other command did not run.
        EXPECT_EQ(a.h.desktop.messages.size(), c.messages);
        EXPECT_EQ(a.h.desktop.opened.size(), c.opened);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Back where the keyboard was.
        EXPECT_EQ(QApplication::focusWidget(), a.Window().ProjectName());
    }
}

TEST(MainWindowKeyboard, TheEntryTheKeyboardIsOnIsHighlighted) {
    ActiveWindow a;
    QMenuBar* bar = a.Window().menuBar();
    QAction* file = a.h.Find<QMenu>("File1")->menuAction();
    // The rectangle is taken once, and each later grab covers the same part of the bar.
    const QRect place = bar->actionGeometry(file);
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    // Each call renders the entry afresh and counts the pixels that match the palette's highlight
    // colour exactly.
    auto highlighted = [&] {
        const QImage shot = bar->grab(place).toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == highlight ? 1 : 0;
        return count;
    };
    // The zero count beforehand shows that the colour is not otherwise part of the entry, so a
    // later count comes from the highlight.
    EXPECT_EQ(highlighted(), 0);
    Press(Qt::Key_Alt);
    // Were another entry active, the pixels at this place would say nothing, so the test stops
    // here.
    ASSERT_EQ(bar->activeAction(), file);
    // A third leaves room for the text and its smoothed edges: an entry of 30 by 18 pixels needs
    // more than 180 matching ones.
    EXPECT_GT(highlighted(), place.width() * place.height() / 3);
    Press(Qt::Key_Escape);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_EQ(highlighted(), 0);
}

TEST(MainWindowKeyboard, EnterPressesTheFocusedButton) {
    const struct {
        const char* button;
        int folderChoices;
        int firstFileDialogs;
        const char* message;
    } cases[] = {
        {"TntButton1", 1, 0, ""},
        {"TntButton2", 0, 0, texts::kNoProjectFolder},  // asks for the folder first
        {"TntButton3", 0, 0, texts::kNoProjectFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Made anew for each key as well as each button; otherwise the second Enter on
            // TntButton1 would bring folderChoices to 2.
            ActiveWindow a;
            auto* button = a.h.Find<QPushButton>(c.button);
            button->setFocus();
            // Key_Enter is the one on the keypad and is sent with the modifier that a real keypad
            // adds.
            QTest::keyClick(button, key,
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(a.h.folderChoices, c.folderChoices);
            EXPECT_EQ(static_cast<int>(a.h.firstFile.opened.size()), c.firstFileDialogs);
            // An empty message in the table stands for no message at all, not for one with empty
            // text.
            EXPECT_EQ(QStringList(a.h.desktop.messages),
                      *c.message ? QStringList{Q(c.message)} : QStringList{});
        }
    }
}

// Every interface below `face` with the role and name, depth first.
void Collect(QAccessibleInterface* face, QAccessible::Role role, const QString& name,
             std::vector<QAccessibleInterface*>& found, int depth = 0) {
    // A child may be null, and the depth limit ends the walk at twelve levels below the starting
    // interface.
    if (face == nullptr || depth > 12)
        return;
    if (face->role() == role && face->text(QAccessible::Name) == name)
        found.push_back(face);
    // The walk also goes below a match, so a nested second match is found and counted too.
    for (int i = 0; i < face->childCount(); ++i)
        Collect(face->child(i), role, name, found, depth + 1);
}

QAccessibleInterface* FindOne(QWidget* window, QAccessible::Role role, const char* name) {
    std::vector<QAccessibleInterface*> found;
    Collect(QAccessible::queryAccessibleInterface(window), role, Q(name), found);
    // Two matches fail as surely as none, since a name must identify one command. EXPECT is used
    // because ASSERT cannot return from a function with a result; callers must still check for
    // null.
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? nullptr : found.front();
}

TEST(MainWindowAccessibility, EveryCommandIsFoundByRoleAndNameAndRunsFromThere) {
    ActiveWindow a;
    const struct {
        QAccessible::Role role;
        const char* name;
    } commands[] = {
        {QAccessible::MenuItem, "File"},
        {QAccessible::MenuItem, "New"},
        {QAccessible::MenuItem, "Exit"},
        {QAccessible::MenuItem, "Program"},
        {QAccessible::MenuItem, "Compile project"},
        {QAccessible::MenuItem, "Choose language..."},
        {QAccessible::MenuItem, "Help"},
        {QAccessible::MenuItem, "Quillpack online help..."},
        {QAccessible::MenuItem, "About..."},
        {QAccessible::PushButton, "Browse for the project directory"},
        {QAccessible::PushButton, "Browse for the first file"},
        {QAccessible::PushButton, "Compile >"},
        {QAccessible::EditableText, "Project name:"},
    };
    // The result is dropped because the check is the count inside FindOne. No menu has been
    // opened, so the menu entries must be reachable while closed.
    for (const auto& c : commands)
        FindOne(a.h.window.get(), c.role, c.name);

    // Help is one of the menu bar's own entries, after File and Program.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(a.Window().menuBar());
    ASSERT_NE(bar, nullptr);
    QStringList entries;
    for (int i = 0; i < bar->childCount(); ++i) {
        // Children with other roles are passed over; the names that remain are compared in order.
        if (bar->child(i)->role() == QAccessible::MenuItem)
            entries.append(bar->child(i)->text(QAccessible::Name));
    }
    EXPECT_EQ(entries, QStringList({Q("File"), Q("Program"), Q("Help")}));

    // The counts are running totals for one window, so the order of the rows matters: online help
    // still expects the 1 message left by About, and the folder button expects 1, 1, 1.
    const struct {
        const char* name;
        QAccessible::Role role;
        int messages;
        int opened;
        int folderChoices;
    } runs[] = {
        {"About...", QAccessible::MenuItem, 1, 0, 0},
        {"Quillpack online help...", QAccessible::MenuItem, 1, 1, 0},
        {"Browse for the project directory", QAccessible::PushButton, 1, 1, 1},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        QAccessibleInterface* face = FindOne(a.h.window.get(), r.role, r.name);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->actionInterface(), nullptr);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // A button pressed from there shows its press before it clicks.
        EXPECT_TRUE(QTest::qWaitFor([&] { return a.h.folderChoices >= r.folderChoices; },
                                    quillpack::test::kPatienceMs));
        EXPECT_EQ(a.h.desktop.messages.size(), r.messages);
        EXPECT_EQ(a.h.desktop.opened.size(), r.opened);
        EXPECT_EQ(a.h.folderChoices, r.folderChoices);
    }
    // The first line of the message is compared. value(0) gives an empty value for an empty list,
    // so a missing record fails here without reading out of range.
    EXPECT_EQ(a.h.desktop.messages.value(0).section(QLatin1Char('\n'), 0, 0), Q("Quillpack"));
    EXPECT_EQ(a.h.desktop.opened.value(0), QUrl(Q(packaging::kOnlineHelpAddress)));
}

}  // namespace
}  // namespace quillpack::ui::test
