#include "forms/layouts.h"

#include <algorithm>
#include <cmath>

#include "localisation/interface_texts.h"

namespace quillpack::forms {

namespace texts = localisation::texts;

// Searches the rows from the top, so if a number stood in two rows the first would win. kWindow
// has no row of its own in these tables: asking for 0 gives nullptr, and the window's caption has
// to be taken from WindowLayout::caption instead.
const ControlLayout* WindowLayout::Find(ControlId id) const {
    const auto found =
        std::find_if(controls.begin(), controls.end(),
                     [id](const ControlLayout& control) { return control.id == id; });
    // Points into the table itself, since the span does not own its rows. The pointer is good for
    // as long as the table is, and the caller must not delete it.
    return found == controls.end() ? nullptr : &*found;
}

// Gathers pointers to the rows that take part, sorts those and then copies out the numbers, so the
// table keeps its own order. For the folder chooser the label drops out and the result is 2, 3, 4,
// 5: drive box, folder list, Cancel, Choose.
std::vector<ControlId> TabOrder(const WindowLayout& window) {
    std::vector<const ControlLayout*> focusable;
    for (const ControlLayout& control : window.controls) {
        // Labels, the picture and the menu rows leave tabOrder at 0, which keeps them out of the
        // result altogether instead of sorting them to the front.
        if (control.tabOrder > 0)
            focusable.push_back(&control);
    }
    // The stable sort keeps rows with the same tabOrder in table order, so a repeated number still
    // gives the same sequence each time.
    std::stable_sort(
        focusable.begin(), focusable.end(),
        [](const ControlLayout* a, const ControlLayout* b) { return a->tabOrder < b->tabOrder; });
    std::vector<ControlId> order;
    for (const ControlLayout* control : focusable)
        order.push_back(control->id);
    return order;
}

double FacePointsFor(const WindowLayout& window, double userPoints) {
    const double drawn = window.fontPoints;
    if (!(userPoints > kOrdinaryTextPoints))
        return drawn;
    return drawn * userPoints / kOrdinaryTextPoints;
}

double GrowthFor(int textHeight) {
    return std::max(1.0, static_cast<double>(textHeight) / kDrawnTextHeight);
}

int Grown(int pixels, double growth) {
    return static_cast<int>(std::lround(pixels * growth));
}

int Ungrown(int pixels, double growth) {
    int table = static_cast<int>(std::ceil(pixels / growth));
    // Guard against a quotient that lands just above a whole number.
    while (table > 0 && Grown(table - 1, growth) >= pixels)
        --table;
    return table;
}

Rect Grown(const Rect& place, double growth) {
    const int left = Grown(place.left, growth);
    const int top = Grown(place.top, growth);
    return {left, top, Grown(place.Right(), growth) - left,
            Grown(place.top + place.height, growth) - top};
}

Size Grown(Size size, double growth) {
    return {Grown(size.width, growth), Grown(size.height, growth)};
}

namespace {

using enum ControlKind;

// The tables read as rows: one control a line, its fields in the order of ControlLayout.
// clang-format off
constexpr ControlLayout kMainControls[] = {
    {form1::Image1, "Image1", Picture, {0, 0, 546, 200}},
    {form1::TntLabel1, "TntLabel1", Label, {8, 208, 84, 13}, texts::kProjectDirectory,
     texts::kProjectDirectoryHint, 0, kGrowsWithText, form1::ProjectDir},
    {form1::ProjectDir, "ProjectDir", Edit, {8, 224, 121, 21}, nullptr, nullptr, 1, kReadOnly},
    {form1::TntButton1, "TntButton1", Button, {136, 224, 33, 25}, texts::kBrowseButton,
     texts::kBrowseHint, 2, kNoFlags, form1::TntLabel1, kWindow, nullptr, nullptr,
     texts::kBrowseFolderName},
    {form1::TntLabel2, "TntLabel2", Label, {8, 256, 67, 13}, texts::kProjectName,
     texts::kProjectNameHint, 0, kGrowsWithText, form1::ProjectName},
    {form1::ProjectName, "ProjectName", Edit, {8, 272, 161, 21}, nullptr, nullptr, 3},
    {form1::TntLabel3, "TntLabel3", Label, {8, 304, 103, 13}, texts::kFirstFile,
     texts::kFirstFileHint, 0, kGrowsWithText, form1::IndexFile},
    {form1::IndexFile, "IndexFile", Edit, {8, 320, 121, 21}, nullptr, nullptr, 4, kReadOnly},
    {form1::TntButton2, "TntButton2", Button, {136, 320, 33, 25}, texts::kBrowseButton,
     texts::kBrowseHint, 5, kNoFlags, form1::TntLabel3, kWindow, nullptr, nullptr,
     texts::kBrowseFirstFileName},
    {form1::TntButton3, "TntButton3", Button, {48, 384, 97, 25}, texts::kCompileButton,
     texts::kCompileHint, 6},
    {form1::TntLabel4, "TntLabel4", Label, {192, 208, 46, 13}, texts::kProgress, nullptr, 0,
     kGrowsWithText, form1::TntMemo1},
    // Output only: selecting and copying stay.
    {form1::TntMemo1, "TntMemo1", Memo, {192, 224, 337, 185}, nullptr, nullptr, 7, kReadOnly},
    // In the room left between the first file and Compile, and right of the sponsored link.
    {form1::ProgressText1, "ProgressText1", Label, {8, 350, 161, 28}},
    {form1::ProgressBar1, "ProgressBar1", ProgressBar, {232, 423, 297, 14}, nullptr, nullptr, 0,
     kNoFlags, kWindow, kWindow, nullptr, nullptr, texts::kProgressBarName},
    {form1::TntLabel5, "TntLabel5", Label, {8, 424, 73, 13}, texts::kSponsoredLink, nullptr, 0,
     kGrowsWithText | kRightAligned, form1::acURLLabel1},
    // Its caption is the address drawn at creation; before that the first one.
    {form1::acURLLabel1, "acURLLabel1", LinkLabel, {88, 424, 137, 13},
     texts::kSponsoredAddresses[0], nullptr, 8, kNoFlags, kWindow, kWindow, texts::kLinkFont},
    {form1::File1, "File1", Menu, {}, texts::kMenuFile},
    {form1::New1, "New1", MenuEntry, {}, texts::kMenuNew, nullptr, 0, kNoFlags, kWindow,
     form1::File1},
    {form1::RecentProjects1, "RecentProjects1", SubMenu, {}, texts::kMenuRecentProjects, nullptr,
     0, kNoFlags, kWindow, form1::File1},
    // Their captions are the projects'; the unused ones are hidden.
    {form1::Recent1, "Recent1", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::Recent2, "Recent2", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::Recent3, "Recent3", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::Recent4, "Recent4", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::Recent5, "Recent5", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::Recent6, "Recent6", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::Recent7, "Recent7", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::Recent8, "Recent8", MenuEntry, {}, nullptr, nullptr, 0, kNoFlags, kWindow,
     form1::RecentProjects1},
    {form1::OpenProjectFolder1, "OpenProjectFolder1", MenuEntry, {}, texts::kMenuOpenProjectFolder,
     nullptr, 0, kNoFlags, kWindow, form1::File1},
    {form1::Exit1, "Exit1", MenuEntry, {}, texts::kMenuExit, nullptr, 0, kNoFlags, kWindow,
     form1::File1},
    {form1::Program1, "Program1", Menu, {}, texts::kMenuProgram},
    {form1::Compile1, "Compile1", MenuEntry, {}, texts::kMenuCompile, nullptr, 0, kNoFlags,
     kWindow, form1::Program1},
    {form1::StopCompile1, "StopCompile1", MenuEntry, {}, texts::kMenuStopCompile, nullptr, 0,
     kNoFlags, kWindow, form1::Program1, nullptr, "Esc"},
    {form1::Settings1, "Settings1", MenuEntry, {}, texts::kMenuLanguage, nullptr, 0, kNoFlags,
     kWindow, form1::Program1},
    {form1::InstallerLayout1, "InstallerLayout1", SubMenu, {}, texts::kMenuInstallerLayout,
     nullptr, 0, kNoFlags, kWindow, form1::Program1},
    {form1::LayoutOrdinary1, "LayoutOrdinary1", MenuEntry, {}, texts::kMenuLayoutOrdinary,
     nullptr, 0, kRadioEntry, kWindow, form1::InstallerLayout1},
    {form1::LayoutStepped1, "LayoutStepped1", MenuEntry, {}, texts::kMenuLayoutStepped,
     nullptr, 0, kRadioEntry, kWindow, form1::InstallerLayout1},
    {form1::LayoutDataFile1, "LayoutDataFile1", MenuEntry, {}, texts::kMenuLayoutDataFile,
     nullptr, 0, kRadioEntry, kWindow, form1::InstallerLayout1},
    {form1::CompressFiles1, "CompressFiles1", MenuEntry, {}, texts::kMenuCompressFiles, nullptr,
     0, kCheckEntry, kWindow, form1::Program1},
    {form1::InstallerPassword1, "InstallerPassword1", MenuEntry, {}, texts::kMenuInstallerPassword,
     nullptr, 0, kNoFlags, kWindow, form1::Program1},
    // Stands at the right edge of the menu bar.
    {form1::Help1, "Help1", Menu, {}, texts::kMenuHelp},
    {form1::OnlineHelp1, "OnlineHelp1", MenuEntry, {}, texts::kMenuOnlineHelp, nullptr, 0,
     kNoFlags, kWindow, form1::Help1, nullptr, "F1"},
    {form1::About1, "About1", MenuEntry, {}, texts::kMenuAbout, nullptr, 0, kNoFlags, kWindow,
     form1::Help1},
};

// Cancel comes before Choose in the Tab order (3 and 4) although it stands to the right of it, at
// 144 against 64. Enter still goes to Choose, which alone carries kDefaultButton. The rows are
// stacked by hand: the drive box ends at 32 + 19 = 51, the list runs from 56 to 225 and the
// buttons from 232 to 257, inside a client height of 265. A taller control means moving those
// below it and raising that height.
constexpr ControlLayout kFolderControls[] = {
    {form2::TntLabel1, "TntLabel1", Label, {8, 8, 123, 13}, texts::kFolderChooserLabel, nullptr,
     0, kGrowsWithText},
    // The one label names both for screen readers.
    {form2::DriveComboBox1, "DriveComboBox1", DriveBox, {8, 32, 193, 19}, nullptr, nullptr, 1,
     kNoFlags, kWindow, kWindow, nullptr, nullptr, texts::kFolderChooserLabel},
    {form2::DirectoryListBox1, "DirectoryListBox1", FolderList, {8, 56, 193, 169}, nullptr,
     nullptr, 2, kNoFlags, kWindow, kWindow, nullptr, nullptr, texts::kFolderChooserLabel},
    {form2::TntButton1, "TntButton1", Button, {144, 232, 59, 25}, texts::kCancel, nullptr, 3,
     kNotDefault},
    {form2::TntButton2, "TntButton2", Button, {64, 232, 67, 25}, texts::kChoose, nullptr, 4,
     kDefaultButton},
};

constexpr ControlLayout kLanguageControls[] = {
    {form3::TntLabel1, "TntLabel1", Label, {8, 8, 133, 13}, texts::kLanguageChooserLabel,
     nullptr, 0, kGrowsWithText, form3::TntListBox1},
    {form3::TntListBox1, "TntListBox1", ListBox, {8, 24, 137, 129}, nullptr, nullptr, 1,
     kNoFlags, kWindow, kWindow, nullptr, nullptr, texts::kLanguageChooserLabel},
    // Not a default button, so Enter in the list applies nothing.
    {form3::TntButton1, "TntButton1", Button, {40, 160, 75, 25}, texts::kTranslate, nullptr, 2,
     kNotDefault},
};
constexpr ControlLayout kPasswordControls[] = {
    {form4::TntLabel1, "TntLabel1", Label, {8, 8, 49, 13}, texts::kPasswordLabel, nullptr, 0,
     kGrowsWithText, form4::TntEdit1},
    {form4::TntEdit1, "TntEdit1", Edit, {8, 24, 241, 21}, nullptr, nullptr, 1, kPassword},
    {form4::TntLabel2, "TntLabel2", Label, {8, 52, 104, 13}, texts::kPasswordRepeatLabel, nullptr,
     0, kGrowsWithText, form4::TntEdit2},
    {form4::TntEdit2, "TntEdit2", Edit, {8, 68, 241, 21}, nullptr, nullptr, 2, kPassword},
    {form4::TntButton1, "TntButton1", Button, {8, 100, 75, 25}, texts::kOk, nullptr, 3,
     kDefaultButton},
    {form4::TntButton2, "TntButton2", Button, {91, 100, 75, 25}, texts::kCancel, nullptr, 4,
     kNotDefault},
    {form4::TntButton3, "TntButton3", Button, {174, 100, 75, 25}, texts::kNoPassword, nullptr, 5,
     kNotDefault},
};
// clang-format on

}  // namespace

// The static is set up on the first call and shared by later ones, so callers may keep the
// reference. The client width of 546 is exactly that of Image1, which starts at 0; a change to one
// leaves a gap or cuts the picture unless the other follows.
const WindowLayout& MainWindowLayout() {
    static const WindowLayout layout{"Form1",      texts::kMainCaption, {546, 442},
                                     Frame::Main,  texts::kWindowFont,  8,
                                     kMainControls};
    return layout;
}

// The values are matched to the fields of WindowLayout by position. Caption and font are both
// const char*, so swapping them would compile and only show on screen.
const WindowLayout& FolderChooserLayout() {
    static const WindowLayout layout{"Form2",        texts::kFolderChooserCaption, {212, 265},
                                     Frame::Dialog,  texts::kWindowFont,           8,
                                     kFolderControls};
    return layout;
}

// Same pattern as the two above: the caption is an English key, still to be translated, and the
// size is that of the client area, without the frame.
const WindowLayout& LanguageChooserLayout() {
    static const WindowLayout layout{"Form3",
                                     texts::kLanguageChooserCaption,
                                     {156, 193},
                                     Frame::Dialog,
                                     texts::kWindowFont,
                                     8,
                                     kLanguageControls};
    return layout;
}

const WindowLayout& PasswordDialogLayout() {
    static const WindowLayout layout{"Form4",
                                     texts::kPasswordDialogCaption,
                                     {257, 133},
                                     Frame::Dialog,
                                     texts::kWindowFont,
                                     8,
                                     kPasswordControls};
    return layout;
}

}  // namespace quillpack::forms
