// The main window's look, its creation and its commands, driven as widgets.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "localisation/interface_texts.h"
#include "packaging/settings.h"
#include "ui/link_label.h"
#include "ui/window_support.h"

namespace quillpack::ui::test {
namespace {

namespace texts = localisation::texts;

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The suffix goes after each address, so one helper serves both checks of the link: the default
// gives the addresses as they stand, and "de/" gives them as the tw catalog translates them.
QStringList SponsoredAddresses(const QString& suffix = {}) {
    QStringList list;
    for (const char* address : texts::kSponsoredAddresses)
        list.append(Q(address) + suffix);
    return list;
}

struct ControlCase {
    const char* name;
    QRect place;
    // An empty string is still compared, so the two path fields, the project name and the log have
    // to start out empty; nullptr skips the comparison.
    const char* text;  // nullptr: not a text control
    const char* hint;  // empty: none
};

// The link has nullptr for its text because that is drawn anew at each start; the test checks it
// against the list of addresses instead. With nullptr it also falls under the exact geometry
// check, like the banner.
const ControlCase kControls[] = {
    {"Image1", {0, 0, 546, 200}, nullptr, ""},
    {"TntLabel1",
     {8, 208, 84, 13},
     "Project directory:",
     "Specify where program can find your script files."},
    {"ProjectDir", {8, 224, 121, 21}, "", ""},
    {"TntButton1", {136, 224, 33, 25}, "...", "Browse..."},
    {"TntLabel2", {8, 256, 67, 13}, "Project name:", "Name of your project (php script)."},
    {"ProjectName", {8, 272, 161, 21}, "", ""},
    {"TntLabel3",
     {8, 304, 103, 13},
     "First file of the script:",
     "This represents file where browser will be redirected after extract (e.g. install.php)."},
    {"IndexFile", {8, 320, 121, 21}, "", ""},
    {"TntButton2", {136, 320, 33, 25}, "...", "Browse..."},
    {"TntButton3", {48, 384, 97, 25}, "Compile >", "This will pack whole script in one .php file."},
    {"TntLabel4", {192, 208, 46, 13}, "Progress:", ""},
    {"TntMemo1", {192, 224, 337, 185}, "", ""},
    {"TntLabel5", {8, 424, 73, 13}, "Sponsored link:", ""},
    {"acURLLabel1", {88, 424, 137, 13}, nullptr, ""},
};

// The casts try the widget classes the table uses, one after the other. A widget of another class
// yields a marker that equals none of the expected texts, so it cannot pass as an empty control.
QString TextOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        return memo->toPlainText();
    return QStringLiteral("<no text>");
}

TEST(MainWindow, ControlsStandWhereTheyBelongWithTheirTextsAndHints) {
    WindowHarness h;
    h.window->show();
    QWidget* client = h.window->centralWidget();
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        auto* widget = h.Find<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        // geometry() is relative to the parent, so the numbers in the table hold only for direct
        // children of the central widget.
        EXPECT_EQ(widget->parentWidget(), client);
        if (auto* label = qobject_cast<QLabel*>(widget); label && c.text) {
            // A caption fits its text: the drawn width at least, a right-aligned one keeps
            // its right edge.
            const QRect at = widget->geometry();
            EXPECT_EQ(at.top(), c.place.top());
            EXPECT_EQ(at.height(), c.place.height());
            // TntLabel2, drawn 67 wide, must be 75 wide if its text needs 75, and stays 67 if its
            // text needs 60.
            EXPECT_EQ(at.width(), std::max(c.place.width(), label->sizeHint().width()));
            // TntLabel5 stands at x 8 with width 73, so its right edge is pixel 80. A longer text
            // has to push its left edge outwards, because growing to the right would run into the
            // link at x 88.
            if (label->alignment() & Qt::AlignRight)
                EXPECT_EQ(at.right(), c.place.right());
            else
                EXPECT_EQ(at.left(), c.place.left());
        } else {
            EXPECT_EQ(widget->geometry(), c.place);
        }
        EXPECT_TRUE(widget->isVisible());
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(widget), Q(c.text));
        }
        EXPECT_EQ(widget->toolTip(), Q(c.hint));
    }
    EXPECT_TRUE(SponsoredAddresses().contains(h.Find<QLabel>("acURLLabel1")->text()));
    EXPECT_TRUE(h.window->ProjectDir()->isReadOnly());
    EXPECT_TRUE(h.window->IndexFile()->isReadOnly());
    EXPECT_FALSE(h.window->ProjectName()->isReadOnly());
    // The mask drops the vertical bits, so the comparison holds however the label is aligned
    // vertically. It also confirms that the loop above took its right-aligned branch for this
    // label.
    EXPECT_EQ(h.Find<QLabel>("TntLabel5")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(MainWindow, WindowIsFixedWhiteCentredWithTheBannerAndTheLogAsDesigned) {
    WindowHarness h;
    TForm1& w = *h.window;
    w.show();
    EXPECT_EQ(w.windowTitle(), Q("Quillpack 1.0"));
    EXPECT_EQ(w.centralWidget()->size(), QSize(546, 442));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w.centralWidget()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w.font().family(), Q("Tahoma"));
    EXPECT_EQ(w.font().pointSize(), 8);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed before the frame is known: centred within the frame's margins.
    const int frame =
        w.frameGeometry().width() - w.width() + w.frameGeometry().height() - w.height();
    // frame adds up what the frame takes in width and in height. Without a frame it is 0 and the
    // two centres must coincide; with borders of 2 pixels and a title bar of 24 it is 4 + 26 = 30,
    // and the fixed bound below becomes the stricter one.
    EXPECT_LE((w.geometry().center() - screen.center()).manhattanLength(), frame);
    EXPECT_LT((w.geometry().center() - screen.center()).manhattanLength(), 20);

    const QPixmap banner = h.Find<QLabel>("Image1")->pixmap();
    EXPECT_EQ(banner.size(), QSize(450, 200));
    EXPECT_EQ(h.Find<QLabel>("Image1")->alignment(), Qt::AlignCenter);

    auto* log = h.Find<QPlainTextEdit>("TntMemo1");
    // With both scroll bars off, a line wider than the log could not be scrolled into view, so
    // wrapping at the widget's width is what keeps it readable.
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Output only, yet its text can be selected and copied.
    EXPECT_TRUE(log->isReadOnly());
    // QPlainTextEdit::setReadOnly(true) resets the interaction flags to selection by mouse, so the
    // keyboard flag has to be set after it; in the opposite order it would be lost.
    EXPECT_TRUE(log->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));

    auto* link = h.Find<LinkLabel>("acURLLabel1");
    EXPECT_EQ(link->font().family(), Q("MS Sans Serif"));
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
}

TEST(MainWindow, WithALargerDesktopFontTheRowsGrowAndNothingOverlaps) {
    for (const qreal points : {13.0, 20.0}) {
        SCOPED_TRACE(points);
        // The font is declared before the harness so that it is in force while the window is
        // built, and it outlives the window at the end of the round.
        const ScopedApplicationFont desktopFont(points);
        WindowHarness h;
        h.window->show();
        QWidget* client = h.window->centralWidget();
        // The face grew, so the window did.
        EXPECT_GT(h.window->font().pointSizeF(), 8);
        EXPECT_GT(client->width(), 546);
        EXPECT_GT(client->height(), 442);
        ExpectControlsHoldTheirFaceApart(*client, 15);
    }
}

TEST(MainWindow, MenuHasItsEntriesWithF1AndHelpAtTheRightEdge) {
    WindowHarness h;
    TForm1& w = *h.window;
    QMenuBar* bar = w.menuBar();
    EXPECT_EQ(bar->objectName(), Q("TntMainMenu1"));
    QStringList top;
    for (QAction* action : bar->actions()) {
        if (!action->isSeparator())
            top.append(action->text());
    }
    EXPECT_EQ(top, QStringList({Q("File"), Q("Program"), Q("Help")}));

    // Help is the bar's own last entry, drawn against its right edge.
    w.show();
    // last() counts separators too, so nothing at all may follow Help on the bar.
    QAction* help = bar->actions().last();
    EXPECT_EQ(help->menu(), h.Find<QMenu>("Help1"));
    const QRect helpPlace = bar->actionGeometry(help);
    // Up to 12 pixels may stay free at the edge, but the entry may not reach past the bar.
    EXPECT_GE(helpPlace.right(), bar->width() - 12);
    EXPECT_LE(helpPlace.right(), bar->width());
    EXPECT_LT(bar->actionGeometry(h.Find<QMenu>("File1")->menuAction()).left(), 12);
    EXPECT_LT(bar->actionGeometry(h.Find<QMenu>("Program1")->menuAction()).right(),
              helpPlace.left() - 100);

    const struct {
        const char* menu;
        QStringList entries;
    } menus[] = {{"File1", {Q("New"), Q("Recent projects"), Q("Open project folder"), Q("Exit")}},
                 {"Program1",
                  {Q("Compile project"), Q("Stop compiling"), Q("Choose language..."),
                   Q("Installer layout"), Q("Compress files"), Q("Installer password...")}},
                 {"InstallerLayout1",
                  {Q("One file"), Q("One file installed in steps"), Q("Program and data file")}},
                 {"Help1", {Q("Quillpack online help..."), Q("About...")}}};
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu);
        QStringList entries;
        // Nothing is filtered here, so order and number count, and a separator added to one of
        // these menus would appear as an additional entry.
        for (QAction* action : h.Find<QMenu>(m.menu)->actions())
            entries.append(action->text());
        EXPECT_EQ(entries, m.entries);
    }
    EXPECT_EQ(h.Find<QAction>("OnlineHelp1")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(h.Find<QAction>("StopCompile1")->shortcut(), QKeySequence(Qt::Key_Escape));
    // Only a running Compile can be stopped.
    EXPECT_FALSE(h.Find<QAction>("StopCompile1")->isEnabled());
}

TEST(MainWindow, TabOrderAndAccessibleNamesServeTheKeyboardAndScreenReaders) {
    WindowHarness h;
    TForm1& w = *h.window;
    w.show();
    // Without an active window QApplication::focusWidget() is null, and the first pass of the loop
    // would stop the test.
    QApplication::setActiveWindow(&w);
    w.ProjectDir()->setFocus();
    QStringList order;
    // There are eight stops, so the ninth step has to be back at the first one: the chain closes
    // and skips no control listed below. It also shows that the log hands Tab on instead of
    // keeping the key for itself.
    for (int step = 0; step < 9; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        order.append(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({Q("ProjectDir"), Q("TntButton1"), Q("ProjectName"),
                                  Q("IndexFile"), Q("TntButton2"), Q("TntButton3"), Q("TntMemo1"),
                                  Q("acURLLabel1"), Q("ProjectDir")}));

    // The fields and the log are announced by the caption that belongs to them. The two browse
    // buttons show the same "..." and would sound alike, so they need names of their own.
    const struct {
        const char* name;
        const char* accessible;
    } names[] = {{"ProjectDir", "Project directory:"},
                 {"ProjectName", "Project name:"},
                 {"IndexFile", "First file of the script:"},
                 {"TntMemo1", "Progress:"},
                 {"TntButton1", "Browse for the project directory"},
                 {"TntButton2", "Browse for the first file"},
                 {"TntButton3", "Compile >"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(h.Find<QWidget>(n.name));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), Q(n.accessible));
    }
}

TEST(MainWindow, CreationTranslatesBeforeTheVersionStepAndKeepsTheDrawnLink) {
    // The caption of tw has the version in front of the name, unlike the English one, so the
    // version went into the translated text. The caption of nv comes out without a version, and
    // that is accepted as it is.
    const struct {
        const char* language;
        const char* caption;
    } cases[] = {{"tw", "1.0 Quillpack %ver"}, {"nv", "Quillpack"}, {"en_US", "Quillpack 1.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        WindowHarness h(c.language);
        EXPECT_EQ(h.translator.ActiveLanguage(), c.language);
        EXPECT_EQ(h.window->windowTitle(), Q(c.caption));
    }
    // The link is drawn before the translation, so it shows the drawn address translated.
    WindowHarness h("tw");
    EXPECT_TRUE(SponsoredAddresses(Q("de/")).contains(h.Find<QLabel>("acURLLabel1")->text()));
    EXPECT_EQ(h.Find<QLabel>("TntLabel1")->text(), Q("Projektordner:"));
    EXPECT_EQ(h.Find<QMenu>("Help1")->title(), Q("Hilfe"));
    EXPECT_NE(h.window->ScriptHeader().find("// gemacht mit Quillpack\r\n"), std::string::npos);
    EXPECT_EQ(h.window->ScriptBuffer().Text(), h.window->ScriptHeader());
    QAccessibleInterface* dir = QAccessible::queryAccessibleInterface(h.window->ProjectDir());
    EXPECT_EQ(dir->text(QAccessible::Name), Q("Projektordner:"));
}

TEST(MainWindow, StoredLanguageThatIsNoTextIsReportedOnceTheWindowIsUp) {
    WindowHarness h("\"broken");  // a quoted value that does not decode
    EXPECT_EQ(h.window->windowTitle(), Q("Quillpack 1.0"));
    EXPECT_EQ(h.Find<QMenu>("Help1")->title(), Q("Help"));
    // The error is held back at creation and arrives through the event loop, so the list is still
    // empty here and processEvents() below delivers it. Comparing the whole list also rules out a
    // second report.
    EXPECT_TRUE(h.desktop.errors.isEmpty());
    h.window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.desktop.errors, QList<QString>({Q("Invalid data type for 'Language'")}));
}

TEST(MainWindow, EachStartDrawsItsLinkFromTheFourAddresses) {
    QSet<QString> seen;
    // The loop ends as soon as two different addresses were seen. The bound of 40 matters if the
    // draw is stuck: with four equally likely addresses, 40 equal draws have a chance of 1 in 4 to
    // the 39th power.
    for (int start = 0; start < 40 && seen.size() < 2; ++start) {
        WindowHarness h;
        const QString link = h.Find<QLabel>("acURLLabel1")->text();
        EXPECT_TRUE(SponsoredAddresses().contains(link)) << link.toStdString();
        seen.insert(link);
    }
    EXPECT_GE(seen.size(), 2);
}

TEST(MainWindow, AboutShowsTheAddressWithSingleAmpersands) {
    {
        WindowHarness h;
        h.Find<QAction>("About1")->trigger();
        ASSERT_EQ(h.desktop.messages.size(), 1);
        EXPECT_EQ(h.desktop.messages[0], Q("Quillpack\n") + Q(texts::kAboutMaker) + Q("\n\n") +
                                             Q(packaging::kProductPageAddress));
    }
    WindowHarness h("tw");
    h.Find<QAction>("About1")->trigger();
    ASSERT_EQ(h.desktop.messages.size(), 1);
    // The whole message is compared, so an ampersand left doubled in the translated address, or a
    // line end changed on the way, fails here.
    EXPECT_EQ(h.desktop.messages[0], Q("Quillpack\r\nGemacht von Tallowmere, 2026\r\n\r\n") +
                                         Q(packaging::kProductPageAddress) + Q("?a=1&b=2"));
}

TEST(MainWindow, HelpF1AndTheLinkOpenTheirAddresses) {
    WindowHarness h;
    TForm1& w = *h.window;
    w.show();
    QApplication::setActiveWindow(&w);
    w.ProjectName()->setFocus();
    // The key goes to a text field, not to the menu: the shortcut has to work while the user is
    // typing, and it takes an active window for Qt to match it.
    QTest::keyClick(w.ProjectName(), Qt::Key_F1);
    h.Find<QAction>("OnlineHelp1")->trigger();
    auto* link = h.Find<LinkLabel>("acURLLabel1");
    QTest::mouseClick(link, Qt::LeftButton);
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    const QUrl help(Q(packaging::kOnlineHelpAddress));
    const QUrl shown(link->text());
    // The order is F1, the menu entry, the mouse click and the Return key; the last two show that
    // the link opens the address it displays.
    EXPECT_EQ(h.desktop.opened, QList<QUrl>({help, help, shown, shown}));
    EXPECT_TRUE(h.desktop.messages.isEmpty());
}

TEST(LinkLabel, TurnsRedWhileHoveredAndBlueAgainAfter) {
    LinkLabel link;
    link.show();
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(Qt::blue));
    // sendEvent() delivers the event at once, so hovering is tested without moving the real
    // pointer.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&link, &enter);
    EXPECT_TRUE(link.IsHovered());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(link.font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(Qt::blue));
}

}  // namespace
}  // namespace quillpack::ui::test
