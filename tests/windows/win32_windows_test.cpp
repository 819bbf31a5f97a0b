#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "localisation/interface_texts.h"
#include "packaging/settings.h"
#include "platform/wide_text.h"
#include "ui/win32/link_label.h"
#include "win32_window_support.h"
#include "windows_test_support.h"

namespace quillpack::wintest {
namespace {

namespace texts = localisation::texts;
using ui::win32::TForm1;
using ui::win32::TForm2;
using ui::win32::TForm3;

std::wstring W(const std::string& utf8) {
    return platform::WideFromUtf8(utf8);
}

// The three windows of one start, over the real registry (each test starts with no key) and
// a recording desktop.
class Win32WindowsTest : public ::testing::Test {
  protected:
    void SetUp() override { RemoveSettingsKey(); }
    void TearDown() override {
        windows_.reset();
        RemoveSettingsKey();
    }

    app::win32::ProgramWindows& Start() {
        windows_.reset();
        translator_ = std::make_unique<localisation::Translator>();
        windows_ = std::make_unique<app::win32::ProgramWindows>(*translator_, settings_, desktop_);
        return *windows_;
    }
    HWND Main() { return windows_->form1.Handle(); }
    HWND Item(int id) { return ::GetDlgItem(Main(), id); }
    std::string Translated(const char* english) { return translator_->Translate(english); }

    platform::SettingsStore settings_;
    RecordingDesktop desktop_;
    std::unique_ptr<localisation::Translator> translator_;
    std::unique_ptr<app::win32::ProgramWindows> windows_;
};

struct ExpectedControl {
    int id;
    const wchar_t* className;
    int left, top, width, height;
    const char* caption;  // English; nullptr: not checked
    bool grows;           // a label, which may widen to its text
};

// Each control at its place (labels at least as wide as drawn), with its translated caption
// set in a face that fits it, in the tab order given by the order of the rows that take focus.
void ExpectWindowBuiltFrom(HWND window, const std::vector<ExpectedControl>& table,
                           const std::vector<int>& tabOrder, localisation::Translator& translator,
                           int clientWidth, int clientHeight) {
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, clientWidth);
    EXPECT_EQ(client.bottom, clientHeight);
    for (const ExpectedControl& row : table) {
        SCOPED_TRACE("control " + std::to_string(row.id));
        HWND control = ::GetDlgItem(window, row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), row.className);
        const RECT place = PlaceOf(control);
        EXPECT_EQ(place.top, row.top);
        if (row.height != 0) {  // 0: as high as the system makes it for its font
            EXPECT_EQ(place.bottom - place.top, row.height);
        }
        if (row.grows) {
            EXPECT_GE(place.right - place.left, row.width);
        } else {
            EXPECT_EQ(place.left, row.left);
            EXPECT_EQ(place.right - place.left, row.width);
        }
        if (row.caption == nullptr)
            continue;
        const std::wstring caption = TextOf(control);
        EXPECT_EQ(caption, W(translator.Translate(row.caption)));
        // The caption fits its control in the control's own font.
        HDC dc = ::GetDC(control);
        HGDIOBJ before =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        ::SelectObject(dc, before);
        ::ReleaseDC(control, dc);
        EXPECT_LE(extent.cx, place.right - place.left) << "caption wider than its control";
        EXPECT_LE(extent.cy, place.bottom - place.top);
    }
    std::vector<int> order;
    HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
    for (HWND at = first; at != nullptr && order.size() < tabOrder.size() + 2;) {
        order.push_back(::GetDlgCtrlID(at));
        at = ::GetNextDlgTabItem(window, at, FALSE);
        if (at == first)
            break;
    }
    EXPECT_EQ(order, tabOrder);
}

TEST_F(Win32WindowsTest, TheMainWindowIsBuiltFromItsTable) {
    Start();
    const std::vector<ExpectedControl> table = {
        {ui::win32::kImage1, L"Static", 0, 0, 546, 200, nullptr, false},
        {ui::win32::kTntLabel1, L"Static", 8, 208, 84, 13, texts::kProjectDirectory, true},
        {ui::win32::kProjectDir, L"Edit", 8, 224, 121, 21, nullptr, false},
        {ui::win32::kTntButton1, L"Button", 136, 224, 33, 25, texts::kBrowseButton, false},
        {ui::win32::kTntLabel2, L"Static", 8, 256, 67, 13, texts::kProjectName, true},
        {ui::win32::kProjectName, L"Edit", 8, 272, 161, 21, nullptr, false},
        {ui::win32::kTntLabel3, L"Static", 8, 304, 103, 13, texts::kFirstFile, true},
        {ui::win32::kIndexFile, L"Edit", 8, 320, 121, 21, nullptr, false},
        {ui::win32::kTntButton2, L"Button", 136, 320, 33, 25, texts::kBrowseButton, false},
        {ui::win32::kTntButton3, L"Button", 48, 384, 97, 25, texts::kCompileButton, false},
        {ui::win32::kTntLabel4, L"Static", 192, 208, 46, 13, texts::kProgress, true},
        {ui::win32::kTntMemo1, L"Edit", 192, 224, 337, 185, nullptr, false},
        {ui::win32::kTntLabel5, L"Static", 8, 424, 73, 13, texts::kSponsoredLink, true},
        {ui::win32::kAcUrlLabel1, L"Static", 88, 424, 137, 13, nullptr, true},
    };
    ExpectWindowBuiltFrom(Main(), table,
                          {ui::win32::kProjectDir, ui::win32::kTntButton1, ui::win32::kProjectName,
                           ui::win32::kIndexFile, ui::win32::kTntButton2, ui::win32::kTntButton3,
                           ui::win32::kTntMemo1, ui::win32::kAcUrlLabel1},
                          *translator_, 546, 442);
    EXPECT_EQ(TextOf(Main()), L"Quillpack 1.0");
    EXPECT_TRUE(::GetWindowLongW(Item(ui::win32::kProjectDir), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(::GetWindowLongW(Item(ui::win32::kIndexFile), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(::GetWindowLongW(Item(ui::win32::kProjectName), GWL_STYLE) & ES_READONLY);
    // A fixed frame with a minimise box and no maximise box.
    const LONG style = ::GetWindowLongW(Main(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    // One of the four sponsored addresses.
    const std::wstring link = TextOf(Item(ui::win32::kAcUrlLabel1));
    bool known = false;
    for (const char* address : texts::kSponsoredAddresses)
        known = known || link == W(address);
    EXPECT_TRUE(known) << platform::Utf8FromWide(link);
}

TEST_F(Win32WindowsTest, HintsStandOnTheThreeLabelsAndTheThreeButtons) {
    Start();
    const std::vector<std::pair<int, const char*>> hinted = {
        {ui::win32::kTntLabel1, texts::kProjectDirectoryHint},
        {ui::win32::kTntLabel2, texts::kProjectNameHint},
        {ui::win32::kTntLabel3, texts::kFirstFileHint},
        {ui::win32::kTntButton1, texts::kBrowseHint},
        {ui::win32::kTntButton2, texts::kBrowseHint},
        {ui::win32::kTntButton3, texts::kCompileHint}};
    for (const auto& [id, hint] : hinted)
        EXPECT_EQ(ui::win32::HintOf(Main(), id), W(hint)) << id;
    for (int id : {ui::win32::kProjectDir, ui::win32::kTntMemo1, ui::win32::kTntLabel4})
        EXPECT_EQ(ui::win32::HintOf(Main(), id), L"") << id;
}

TEST_F(Win32WindowsTest, TheMenuBarHasHelpAtItsRightEdgeAndF1OpensTheHelp) {
    Start();
    HMENU bar = ::GetMenu(Main());
    ASSERT_EQ(::GetMenuItemCount(bar), 3);
    const wchar_t* captions[] = {L"File", L"Program", L"Help"};
    for (UINT at = 0; at < 3; ++at) {
        wchar_t text[64] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING | MIIM_FTYPE;
        item.dwTypeData = text;
        item.cch = 64;
        ASSERT_TRUE(::GetMenuItemInfoW(bar, at, TRUE, &item));
        EXPECT_STREQ(text, captions[at]);
        EXPECT_EQ((item.fType & MFT_RIGHTJUSTIFY) != 0, at == 2) << at;
    }
    // Help's entry sits at the bar's right end.
    RECT help{}, program{}, window{};
    ASSERT_TRUE(::GetMenuItemRect(Main(), bar, 2, &help));
    ::GetMenuItemRect(Main(), bar, 1, &program);
    ::GetWindowRect(Main(), &window);
    EXPECT_GT(help.left, program.right + 200);

    ::ShowWindow(Main(), SW_SHOW);
    ::SetForegroundWindow(Main());
    ::SetFocus(Item(ui::win32::kProjectName));
    Pump();
    MSG f1{Item(ui::win32::kProjectName), WM_KEYDOWN, VK_F1, 0x003B0001, 0, {}};
    ::PostMessageW(f1.hwnd, f1.message, f1.wParam, f1.lParam);
    windows_->form1.Pump().LetMessagesThrough();
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0], W(packaging::kOnlineHelpAddress));
}

TEST_F(Win32WindowsTest, TheDialogsAreBuiltFromTheirTables) {
    Start();
    ExpectWindowBuiltFrom(
        windows_->form2.Handle(),
        {{TForm2::kTntLabel1, L"Static", 8, 8, 123, 13, texts::kFolderChooserLabel, true},
         {TForm2::kDriveComboBox1, L"ComboBox", 8, 32, 193, 0, nullptr, false},
         {TForm2::kDirectoryListBox1, L"ListBox", 8, 56, 193, 169, nullptr, false},
         {TForm2::kTntButton1, L"Button", 144, 232, 59, 25, texts::kCancel, false},
         {TForm2::kTntButton2, L"Button", 64, 232, 67, 25, texts::kChoose, false}},
        {TForm2::kDriveComboBox1, TForm2::kDirectoryListBox1, TForm2::kTntButton1,
         TForm2::kTntButton2},
        *translator_, 212, 265);
    EXPECT_EQ(TextOf(windows_->form2.Handle()), L"Choose directory");
    ExpectWindowBuiltFrom(
        windows_->form3.Handle(),
        {{TForm3::kTntLabel1, L"Static", 8, 8, 133, 13, texts::kLanguageChooserLabel, true},
         {TForm3::kTntListBox1, L"ListBox", 8, 24, 137, 129, nullptr, false},
         {TForm3::kTntButton1, L"Button", 40, 160, 75, 25, texts::kTranslate, false}},
        {TForm3::kTntListBox1, TForm3::kTntButton1}, *translator_, 156, 193);
    EXPECT_EQ(TextOf(windows_->form3.Handle()), L"Settings...");
    // Choose answers Enter in the folder chooser; the language chooser has no default button.
    EXPECT_EQ(
        ::GetWindowLongW(::GetDlgItem(windows_->form2.Handle(), TForm2::kTntButton2), GWL_STYLE) &
            0x0F,
        BS_DEFPUSHBUTTON);
    EXPECT_EQ(::SendMessageW(windows_->form3.Handle(), DM_GETDEFID, 0, 0), 0);
    EXPECT_EQ(::SendDlgItemMessageW(windows_->form3.Handle(), TForm3::kTntListBox1,
                                    LB_GETITEMHEIGHT, 0, 0),
              13);
}

// A small site: a page, a sub-folder with a style sheet.
void MakeSite(const TempFolder& dir) {
    ASSERT_TRUE(MakeTree(dir.path(), {{"site", 0, true},
                                      {"site\\index.php", 0, false},
                                      {"site\\css", 0, true},
                                      {"site\\css\\site.css", 0, false}}));
}

void FillJob(HWND main, const std::string& folder, const std::wstring& name,
             const std::string& first) {
    ::SendDlgItemMessageW(main, ui::win32::kProjectDir, WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(W(folder).c_str()));
    ::SendDlgItemMessageW(main, ui::win32::kProjectName, WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(name.c_str()));
    ::SendDlgItemMessageW(main, ui::win32::kIndexFile, WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(W(first).c_str()));
}

TEST_F(Win32WindowsTest, CompileFromTheWindowWritesTheCommandLinesInstaller) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    FillJob(Main(), site, L"shop", site + "\\index.php");
    ::SendMessageW(Item(ui::win32::kTntButton3), BM_CLICK, 0, 0);
    const std::string fromWindow = FileBytes(site + "\\shop_qLp.php");
    ASSERT_EQ(fromWindow.rfind("<?php", 0), 0u) << fromWindow.substr(0, 200);
    const std::wstring log = TextOf(Item(ui::win32::kTntMemo1));
    EXPECT_NE(log.find(W(texts::kLogDone)), std::wstring::npos) << platform::Utf8FromWide(log);
    EXPECT_TRUE(desktop_.errors.empty() && desktop_.messages.empty());
    EXPECT_TRUE(::IsWindowEnabled(Item(ui::win32::kTntButton3)));

    ASSERT_TRUE(::DeleteFileA((site + "\\shop_qLp.php").c_str()));
    std::ostringstream out, err;
    ASSERT_EQ(cli::Run({site, "--name", "shop", "--first-file", "index.php"}, out, err), 0)
        << err.str();
    EXPECT_EQ(FileBytes(site + "\\shop_qLp.php"), fromWindow);

    // The menu's entry runs the same Compile; an empty field stops it with its message.
    ::SendDlgItemMessageW(Main(), ui::win32::kProjectName, WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(L""));
    ::SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ui::win32::kCompile1, 0), 0);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0], W(texts::kNoProjectName));
}

// What a message let through during a run tries, and what must still hold after it.
struct DuringRun {
    const char* what;
    UINT message;
    int target;  // a control id, or 0 for the window
    WPARAM wParam;
};

TEST_F(Win32WindowsTest, WhileACompileRunsNothingChangesTheJobAndExitWaitsForTheInstaller) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    bool folderAsked = false, languageAsked = false;
    windows_->form1.SetDialogs({[&] { folderAsked = true; }, [&] { languageAsked = true; }});
    const std::vector<DuringRun> cases = {
        {"New", WM_COMMAND, 0, MAKEWPARAM(ui::win32::kNew1, 0)},
        {"second Compile by menu", WM_COMMAND, 0, MAKEWPARAM(ui::win32::kCompile1, 0)},
        {"second Compile by button", WM_COMMAND, 0, MAKEWPARAM(ui::win32::kTntButton3, BN_CLICKED)},
        {"folder chooser", WM_COMMAND, 0, MAKEWPARAM(ui::win32::kTntButton1, BN_CLICKED)},
        {"first-file choice", WM_COMMAND, 0, MAKEWPARAM(ui::win32::kTntButton2, BN_CLICKED)},
        {"language chooser", WM_COMMAND, 0, MAKEWPARAM(ui::win32::kSettings1, 0)},
        {"typing in the name", WM_CHAR, ui::win32::kProjectName, L'x'},
        {"Exit", WM_COMMAND, 0, MAKEWPARAM(ui::win32::kExit1, 0)},
    };
    desktop_.chosenFile = W(site + "\\css\\site.css");
    FillJob(Main(), site, L"shop", site + "\\index.php");
    for (const DuringRun& attempt : cases) {
        HWND target = attempt.target == 0 ? Main() : Item(attempt.target);
        ::PostMessageW(target, attempt.message, attempt.wParam, 0);
    }
    ::SendMessageW(Item(ui::win32::kTntButton3), BM_CLICK, 0, 0);

    // Exit during the run ended the program once the installer was written.
    EXPECT_FALSE(::IsWindow(Main()));
    MSG quit{};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(folderAsked);
    EXPECT_FALSE(languageAsked);
    EXPECT_TRUE(desktop_.dialogTitles.empty());
    EXPECT_TRUE(desktop_.messages.empty());
    // One run, one installer, made of the job as it stood.
    const std::string installer = FileBytes(site + "\\shop_qLp.php");
    ASSERT_EQ(installer.rfind("<?php", 0), 0u);
    EXPECT_NE(installer.find("index.php"), std::string::npos);
    EXPECT_EQ(windows_->form1.FileList().size(), 2u);
}

TEST_F(Win32WindowsTest, TheFirstFileMustLieInTheProjectFolder) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    struct Case {
        std::string chosen;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {site + "\\index.php", true},
        {site + "\\css\\site.css", true},
        {site + "x\\index.php", false},  // a neighbour whose name starts alike
        {dir.path() + "\\index.php", false},
    };
    ::SendDlgItemMessageW(Main(), ui::win32::kProjectDir, WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(W(site).c_str()));
    std::wstring previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        desktop_.warnings.clear();
        desktop_.chosenFile = W(c.chosen);
        ::SendMessageW(Item(ui::win32::kTntButton2), BM_CLICK, 0, 0);
        const std::wstring shown = TextOf(Item(ui::win32::kIndexFile));
        if (c.accepted) {
            EXPECT_EQ(shown, W(c.chosen));
            EXPECT_TRUE(desktop_.warnings.empty());
        } else {
            EXPECT_EQ(shown, previous);
            ASSERT_EQ(desktop_.warnings.size(), 1u);
            EXPECT_EQ(desktop_.warnings[0],
                      W(std::string(texts::kWarningCaption) + "|" + texts::kFirstFileOutside));
        }
        previous = shown;
    }
    ASSERT_FALSE(desktop_.dialogTitles.empty());
    EXPECT_EQ(desktop_.dialogTitles[0], W(texts::kOpenDialogTitle));
    // A cancelled dialog changes nothing and says nothing.
    desktop_.warnings.clear();
    desktop_.chosenFile.reset();
    ::SendMessageW(Item(ui::win32::kTntButton2), BM_CLICK, 0, 0);
    EXPECT_EQ(TextOf(Item(ui::win32::kIndexFile)), previous);
    EXPECT_TRUE(desktop_.warnings.empty());
    // The four filters, in the dialog's form.
    static const wchar_t filters[] =
        L"Internet files (*.php*;*.htm*)\0*.php*;*.htm*\0PHP scripts (*.php*)\0*.php*\0"
        L"HTML files (*.htm*)\0*.htm*\0All files (*.*)\0*.*\0";
    EXPECT_EQ(windows_->form1.FirstFileDialog().DialogFilter(),
              std::wstring(filters, std::size(filters)));
}

TEST_F(Win32WindowsTest, NewEmptiesTheJobAndTheLogAndTheLinkOpensItsAddress) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    FillJob(Main(), site, L"shop", site + "\\index.php");
    ::SendMessageW(Item(ui::win32::kTntButton3), BM_CLICK, 0, 0);
    ASSERT_FALSE(TextOf(Item(ui::win32::kTntMemo1)).empty());
    ::SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ui::win32::kNew1, 0), 0);
    for (int id : {ui::win32::kProjectDir, ui::win32::kProjectName, ui::win32::kIndexFile,
                   ui::win32::kTntMemo1})
        EXPECT_EQ(TextOf(Item(id)), L"") << id;
    EXPECT_TRUE(windows_->form1.FileList().empty());
    EXPECT_EQ(windows_->form1.ScriptBuffer().Text(), windows_->form1.ScriptHeader());
    EXPECT_EQ(TextOf(Main()), L"Quillpack 1.0");

    HWND link = Item(ui::win32::kAcUrlLabel1);
    ::SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(ui::win32::IsLinkHovered(link));
    ::SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0], TextOf(link));
    // The hand cursor stands over it.
    ::SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));

    ::SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(ui::win32::kAbout1, 0), 0);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].rfind(L"Quillpack\n", 0), 0u);
}

TEST_F(Win32WindowsTest, TheLanguageChooserStoresTheChoiceAndTheNextStartComesUpInIt) {
    TempFolder dir;
    ASSERT_TRUE(PutFile(dir / "lang.lst", "en_US\r\nde\r\n"));
    Start();
    TForm3& chooser = windows_->form3;
    chooser.SetLanguageListPath(dir / "lang.lst");
    ::SendDlgItemMessageW(Main(), ui::win32::kProjectName, WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(L"kept"));
    chooser.FormShow();
    HWND list = ::GetDlgItem(chooser.Handle(), TForm3::kTntListBox1);
    EXPECT_EQ(chooser.Entries(), (std::vector<std::string>{"en_US", "de"}));
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    ::SendDlgItemMessageW(chooser.Handle(), TForm3::kTntButton1, BM_CLICK, 0, 0);

    EXPECT_EQ(StoredLanguage(), L"de");
    const std::wstring german = W(Translated(texts::kProjectDirectory));
    ASSERT_NE(german, W(texts::kProjectDirectory)) << "no German catalog beside the tests";
    EXPECT_EQ(TextOf(Item(ui::win32::kTntLabel1)), german);
    EXPECT_EQ(TextOf(Item(ui::win32::kProjectName)), L"kept");
    EXPECT_EQ(TextOf(::GetDlgItem(windows_->form2.Handle(), TForm2::kTntButton1)),
              W(Translated(texts::kCancel)));
    EXPECT_EQ(TextOf(::GetDlgItem(chooser.Handle(), TForm3::kTntButton1)),
              W(Translated(texts::kTranslate)));
    EXPECT_NE(TextOf(Main()).find(L"1.0"), std::wstring::npos);

    // The next start reads the registry and comes up in German, Help's entry included.
    Start();
    EXPECT_EQ(TextOf(Item(ui::win32::kTntLabel1)), german);
    wchar_t help[64] = {};
    ::GetMenuStringW(::GetMenu(Main()), 2, help, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(help), W(Translated(texts::kMenuHelp)));
    EXPECT_EQ(W(Translated(texts::kMenuHelp)), L"Hilfe");

    // An empty list changes nothing and says so.
    ASSERT_TRUE(PutFile(dir / "lang.lst", ""));
    windows_->form3.SetLanguageListPath(dir / "lang.lst");
    windows_->form3.FormShow();
    ::SendDlgItemMessageW(windows_->form3.Handle(), TForm3::kTntButton1, BM_CLICK, 0, 0);
    ASSERT_EQ(desktop_.errors.size(), 1u);
    EXPECT_EQ(StoredLanguage(), L"de");
}

TEST_F(Win32WindowsTest, TheFolderChooserEntersFoldersAndChangesDrives) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    TForm2& chooser = windows_->form2;
    ASSERT_TRUE(chooser.Enter(W(site)));
    const std::vector<ui::win32::FolderRow>& rows = chooser.Rows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].path, W(site.substr(0, 3)));
    EXPECT_EQ(rows.back().name, L"css");
    EXPECT_EQ(rows.back().level, rows[rows.size() - 2].level + 1);
    EXPECT_EQ(rows[rows.size() - 2].path, W(site));
    HWND list = ::GetDlgItem(chooser.Handle(), TForm2::kDirectoryListBox1);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(rows.size()));

    // A click only highlights; Choose takes the folder entered last.
    ::SendMessageW(list, LB_SETCURSEL, rows.size() - 1, 0);
    ::SendDlgItemMessageW(chooser.Handle(), TForm2::kTntButton2, BM_CLICK, 0, 0);
    EXPECT_EQ(TextOf(Item(ui::win32::kProjectDir)), W(site));
    // A double-click enters the row.
    ::SendMessageW(list, LB_SETCURSEL, rows.size() - 1, 0);
    ::SendMessageW(chooser.Handle(), WM_COMMAND, MAKEWPARAM(TForm2::kDirectoryListBox1, LBN_DBLCLK),
                   reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(chooser.CurrentFolder(), W(site + "\\css"));
    char current[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(std::string(current), site + "\\css");

    // The drive box lists the system's drives; another drive opens at its current folder.
    const char* drive = std::getenv("QUILLPACK_TEST_DRIVE");
    if (drive == nullptr)
        GTEST_SKIP() << "QUILLPACK_TEST_DRIVE names no drive; ctest maps one";
    const std::wstring other = W(std::string(drive) + "\\");
    HWND box = ::GetDlgItem(chooser.Handle(), TForm2::kDriveComboBox1);
    const auto& drives = chooser.Drives();
    LRESULT at = -1;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (::lstrcmpiW(W(drives[i].root).c_str(), other.c_str()) == 0)
            at = static_cast<LRESULT>(i);
    }
    ASSERT_GE(at, 0) << "the mapped drive is not listed";
    EXPECT_EQ(::SendMessageW(box, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(drives.size()));
    ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    ::SendMessageW(chooser.Handle(), WM_COMMAND, MAKEWPARAM(TForm2::kDriveComboBox1, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(chooser.CurrentFolder(), other);
    EXPECT_EQ(chooser.Rows().size(), 1u);
    // Back on the first drive, at the folder entered there last.
    LRESULT first = -1;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (::lstrcmpiW(W(drives[i].root).c_str(), W(site.substr(0, 3)).c_str()) == 0)
            first = static_cast<LRESULT>(i);
    }
    ASSERT_GE(first, 0);
    ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(first), 0);
    ::SendMessageW(chooser.Handle(), WM_COMMAND, MAKEWPARAM(TForm2::kDriveComboBox1, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(chooser.CurrentFolder(), W(site + "\\css"));
}

}  // namespace
}  // namespace quillpack::wintest
