// The layout tables and the one rule for captions that grow with their text.
#include "forms/layouts.h"

#include <gtest/gtest.h>

#include <set>

#include "forms/window_texts.h"
#include "recording_view.h"

namespace quillpack::forms {
namespace {

// Checks the layout tables of the three windows and the arithmetic that adapts them to text and
// font size. The tables are tested as data: numbers, tab order, bounds and links between controls.
// FitCaption works out one caption's place from plain numbers, while FitCaptions measures the
// texts in a view and moves the controls there. Grown scales table units to pixels by the factor
// from GrowthFor, and Ungrown leads back from measured pixels to table units. No state is shared
// between the tests; those that need a view make their own.
TEST(Layouts, EveryControlHasItsOwnNumberAndLiesInTheClientArea) {
    for (const WindowLayout* window :
         {&MainWindowLayout(), &FolderChooserLayout(), &LanguageChooserLayout()}) {
        // Fresh sets for each window: numbers and tab positions have to be unique within one
        // window, not across the three.
        std::set<ControlId> ids;
        std::set<int> tabs;
        for (const ControlLayout& control : window->controls) {
            // kWindow stands for the window itself, so a control with that number could not be
            // told from it.
            EXPECT_NE(control.id, kWindow) << control.name;
            EXPECT_TRUE(ids.insert(control.id).second) << control.name;
            // Controls with a tab order of 0 or less are left out, so they may share that value.
            if (control.tabOrder > 0) {
                EXPECT_TRUE(tabs.insert(control.tabOrder).second) << control.name;
            }
            // Menus and their entries take no room in the client area, so the bounds below do not
            // apply to them.
            if (control.kind == ControlKind::Menu || control.kind == ControlKind::MenuEntry ||
                control.kind == ControlKind::SubMenu)
                continue;
            EXPECT_GE(control.place.left, 0) << control.name;
            EXPECT_LE(control.place.Right(), window->client.width) << control.name;
            EXPECT_LE(control.place.top + control.place.height, window->client.height)
                << control.name;
            // Here kWindow means that there is no buddy; any other value must name a control of
            // the same window.
            if (control.buddy != kWindow) {
                EXPECT_NE(window->Find(control.buddy), nullptr) << control.name;
            }
        }
    }
}

TEST(Layouts, TabOrderAsDrawn) {
    using namespace form1;
    // The other two windows are written with form2:: and form3:: because names such as TntButton1
    // exist in all three namespaces.
    EXPECT_EQ(TabOrder(MainWindowLayout()),
              (std::vector<ControlId>{ProjectDir, TntButton1, ProjectName, IndexFile, TntButton2,
                                      TntButton3, TntMemo1, acURLLabel1}));
    EXPECT_EQ(TabOrder(FolderChooserLayout()),
              (std::vector<ControlId>{form2::DriveComboBox1, form2::DirectoryListBox1,
                                      form2::TntButton1, form2::TntButton2}));
    EXPECT_EQ(TabOrder(LanguageChooserLayout()),
              (std::vector<ControlId>{form3::TntListBox1, form3::TntButton1}));
    EXPECT_EQ(MainWindowLayout().Find(TntMemo1)->place, (Rect{192, 224, 337, 185}));
    EXPECT_EQ(MainWindowLayout().Find(OnlineHelp1)->parent, Help1);
}

TEST(FitCaption, GrowsWithItsTextFromTheDrawnPlace) {
    // A right-aligned caption keeps its right edge, here 8 + 73 = 81. Needing 78 it starts at 81 -
    // 78 = 3. Needing 100 it would start at -19, so it starts at 0 and its buddy moves by 19.
    const struct {
        const char* title;
        Rect drawn;
        int needed;
        bool right;
        Rect place;
        int shift;
    } cases[] = {
        {"narrower text keeps the drawn width", {8, 208, 84, 13}, 50, false, {8, 208, 84, 13}, 0},
        {"wider text widens rightwards", {8, 208, 84, 13}, 120, false, {8, 208, 120, 13}, 0},
        {"up to the client area's edge", {8, 8, 123, 13}, 300, false, {8, 8, 204, 13}, 0},
        {"right-aligned widens leftwards", {8, 424, 73, 13}, 78, true, {3, 424, 78, 13}, 0},
        {"too wide for its left: pushes its buddy",
         {8, 424, 73, 13},
         100,
         true,
         {0, 424, 100, 13},
         19},
    };
    for (const auto& c : cases) {
        // 212 is the client width: a caption starting at 8 can grow to 212 - 8 = 204, even when it
        // needs 300. The measured height of 15 is not taken over; the place keeps its drawn 13.
        const FittedCaption fitted = FitCaption(c.drawn, {c.needed, 15}, c.right, 212);
        EXPECT_EQ(fitted.place, c.place) << c.title;
        EXPECT_EQ(fitted.buddyShift, c.shift) << c.title;
    }
}

TEST(FitCaptions, MovesARightAlignedLabelsBuddyFromItsDrawnPlace) {
    test::RecordingView view;
    view.SetText(form1::TntLabel5, std::string(15, 'x'));  // 105 pixels
    FitCaptions(MainWindowLayout(), view);
    EXPECT_EQ(view.places[form1::TntLabel5], (Rect{0, 424, 105, 13}));
    // The label's drawn right edge is 81, so 105 pixels reach 24 too far and the buddy moves by
    // that much. The gap of 7 stays: 88 - 81 before, 112 - 105 after.
    EXPECT_EQ(view.places[form1::acURLLabel1], (Rect{88 + 24, 424, 137, 13}));
    // Labels that do not grow, and other controls, are left where they are.
    EXPECT_FALSE(view.places.contains(form1::TntButton3));
}

// A dialog whose caption needs more room than its drawn width widens to it; one that fits
// keeps its size, so a view that cannot measure its caption changes nothing.
TEST(FitCaptions, ADialogWidensForItsCaption) {
    // 22 letters need 154 pixels and still fit; 23 need 161, which becomes the new width.
    const struct {
        std::size_t captionBytes;  // seven pixels each
        bool placed;
        int width;
    } cases[] = {{10, false, 0}, {22, false, 0}, {23, true, 161}, {40, true, 280}};
    for (const auto& c : cases) {
        test::RecordingView view;
        view.SetText(kWindow, std::string(c.captionBytes, 'x'));
        FitCaptions(LanguageChooserLayout(), view);
        // Asked before places[kWindow] is read, since the index operator would add an entry.
        ASSERT_EQ(view.places.contains(kWindow), c.placed) << c.captionBytes;
        if (c.placed) {
            EXPECT_EQ(view.places[kWindow], (Rect{0, 0, c.width, 193}));
        }
    }
}

// Edges that merely touch do not overlap: a rectangle ending at 10 and one starting at 10 are
// neighbours.
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.Right() && b.left < a.Right() && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

struct FaceCase {
    double userPoints;  // the desktop's font
    int textHeight;     // the line of text of the window's face at that size
    double points;      // the window's face
    double growth;      // of its places
};

TEST(Layouts, PlacesGrowWithTheFaceAndNeverShrink) {
    const WindowLayout& window = MainWindowLayout();
    // The face is 8 points for a desktop font of 9, and its line of text is 13 pixels high. A
    // 13-point font gives 8 * 13 / 9, about 11.6 points, and a growth of 20 / 13, about 1.54. At 7
    // points both results would fall below the drawn size, so they stay at 8 and 1.
    const FaceCase cases[] = {
        {9, 13, 8, 1},  // the ordinary desktop: the window as drawn
        {7, 11, 8, 1},  // smaller text keeps the drawn size
        {13, 20, 8 * 13 / 9.0, 20 / 13.0},
        {24, 37, 8 * 24 / 9.0, 37 / 13.0},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.userPoints);
        EXPECT_DOUBLE_EQ(FacePointsFor(window, c.userPoints), c.points);
        const double growth = GrowthFor(c.textHeight);
        EXPECT_DOUBLE_EQ(growth, c.growth);
        const Size client = Grown(window.client, growth);
        std::vector<std::pair<Rect, Rect>> placed;
        for (const ControlLayout& control : window.controls) {
            // No width means no drawn place, so there is nothing to scale or compare.
            if (control.place.width == 0)
                continue;
            const Rect grown = Grown(control.place, growth);
            if (growth == 1) {
                EXPECT_EQ(grown, control.place) << control.name;
            }
            // Rounding may cost a rectangle one pixel against its height grown alone, but no more.
            EXPECT_GE(grown.height, Grown(control.place.height, growth) - 1) << control.name;
            EXPECT_LE(grown.Right(), client.width) << control.name;
            EXPECT_LE(grown.top + grown.height, client.height) << control.name;
            // Compares with the controls already placed, so each pair is met once. Rounding must
            // neither make separate controls collide nor part those drawn over each other.
            for (const auto& [drawn, other] : placed) {
                EXPECT_EQ(Overlap(grown, other), Overlap(control.place, drawn)) << control.name;
            }
            placed.emplace_back(control.place, grown);
        }
    }
}

TEST(Layouts, MeasuredPixelsComeBackInTableUnitsThatHoldThem) {
    for (const double growth : {1.0, 20 / 13.0, 37 / 13.0}) {
        for (int pixels = 0; pixels < 400; ++pixels) {
            // The result is the smallest table value that still holds the pixels. At a growth of
            // 20 / 13, 20 pixels come back as 13, because 12 grows to only about 18.5.
            const int table = Ungrown(pixels, growth);
            EXPECT_GE(Grown(table, growth), pixels) << growth << " " << pixels;
            // Zero has no smaller value to try.
            if (table > 0) {
                EXPECT_LT(Grown(table - 1, growth), pixels) << growth << " " << pixels;
            }
        }
    }
}

}  // namespace
}  // namespace quillpack::forms
