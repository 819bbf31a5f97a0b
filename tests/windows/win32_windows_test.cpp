#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>
#include <cstring>

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "forms/first_file.h"
#include "localisation/interface_texts.h"
#include "packaging/password_gate.h"
#include "packaging/run_texts.h"
#include "packaging/settings.h"
#include "platform/text_encoding.h"
#include "ui/win32/frame_fit.h"
#include "ui/win32/link_label.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/system_dialogs.h"
#include "win32_window_support.h"
#include "windows_test_support.h"

namespace quillpack::wintest {
namespace {

namespace texts = localisation::texts;
using ui::win32::FormWindow;
namespace form1 = forms::form1;
namespace form2 = forms::form2;
namespace form3 = forms::form3;

std::wstring W(const std::string& utf8) {
    return platform::WideFromUtf8(utf8);
}

std::string Utf8(const std::wstring& wide) {
    return platform::Utf8FromWide(wide);
}

// A menu entry's type, state and id, and its caption, by its place in the menu.
struct MenuEntry {
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    std::wstring caption;
};
MenuEntry EntryAt(HMENU menu, int at) {
    wchar_t text[64] = {};
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    item.dwTypeData = text;
    item.cch = 64;
    EXPECT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(at), TRUE, &item)) << at;
    return {item.fType, item.fState, item.wID, text};
}

// A menu entry or a key, as the system sends them.
void PostMenu(HWND window, forms::ControlId id) {
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(FormWindow::Win32Id(id), 0), 0);
}
void SendMenu(HWND window, forms::ControlId id) {
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(FormWindow::Win32Id(id), 0), 0);
}
void Type(HWND field, const std::string& utf8) {
    ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(W(utf8).c_str()));
}

// The three windows of one start, over the real registry (each test starts with no key) and
// a recording desktop.
class Win32WindowsTest : public ::testing::Test {
  protected:
    // Clearing before as well as after keeps a key left by an interrupted run from choosing the
    // language or layout here.
    void SetUp() override { RemoveSettingsKey(); }
    void TearDown() override {
        // The windows go first, so nothing they do on their way out can bring the key back after
        // its removal.
        windows_.reset();
        RemoveSettingsKey();
    }

    // A second call within one test plays the next start of the program. The old windows go before
    // the translator they were built on, and both are made anew, while the registry and the
    // recorders keep what they hold. Lists such as dialogs_.messages therefore run on across
    // starts.
    app::win32::ProgramWindows& Start(std::string listPath = {}) {
        windows_.reset();
        translator_ = std::make_unique<localisation::Translator>();
        windows_ = std::make_unique<app::win32::ProgramWindows>(
            forms::Services{*translator_, settings_, desktop_}, dialogs_, std::move(listPath));
        return *windows_;
    }
    HWND Main() { return windows_->form1.Handle(); }
    HWND Item(forms::ControlId id) { return windows_->form1.Control(id); }
    forms::MainWindow& Presenter() { return windows_->form1.Presenter(); }
    std::string Translated(const char* english) { return translator_->Translate(english); }

    platform::SettingsStore settings_;
    RecordingDesktop desktop_;
    RecordingDialogs dialogs_;
    std::unique_ptr<localisation::Translator> translator_;
    // Declared last and so destroyed first, before the translator, recorders and settings it was
    // built on.
    std::unique_ptr<app::win32::ProgramWindows> windows_;
};

// One row of a window's table, in pixels of the parent's client area. The id is the form's own
// number; FormWindow::Win32Id turns it into the one the system knows.
struct ExpectedControl {
    int id;
    const wchar_t* className;
    int left, top, width, height;
    const char* caption;  // English; nullptr: not checked
    bool grows;           // a label, which may widen to its text
};

// Each control at its place (labels at least as wide as drawn), with its translated caption
// set in a face that fits it, in the tab order given by the order of the rows that take focus.
void ExpectWindowBuiltFrom(const FormWindow& window, const std::vector<ExpectedControl>& table,
                           const std::vector<forms::ControlId>& tabOrder,
                           localisation::Translator& translator, int clientWidth,
                           int clientHeight) {
    RECT client{};
    ::GetClientRect(window.Handle(), &client);
    // A dialog may be wider for its title; its controls then stand in the middle.
    const bool dialog = window.Layout().frame == forms::Frame::Dialog;
    if (dialog)
        EXPECT_GE(client.right, clientWidth);
    else
        EXPECT_EQ(client.right, clientWidth);
    const int shift = dialog ? (client.right - clientWidth) / 2 : 0;
    EXPECT_EQ(client.bottom, clientHeight);
    for (const ExpectedControl& row : table) {
        SCOPED_TRACE("control " + std::to_string(row.id));
        HWND control = window.Control(row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(control), FormWindow::Win32Id(row.id));
        EXPECT_EQ(ClassOf(control), row.className);
        const RECT place = PlaceOf(control);
        EXPECT_EQ(place.top, row.top);
        if (row.height != 0) {  // 0: as high as the system makes it for its font
            EXPECT_EQ(place.bottom - place.top, row.height);
        }
        if (row.grows) {
            EXPECT_GE(place.right - place.left, row.width);
        } else {
            EXPECT_EQ(place.left, row.left + shift);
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
    std::vector<forms::ControlId> order;
    HWND first = ::GetNextDlgTabItem(window.Handle(), nullptr, FALSE);
    for (HWND at = first; at != nullptr && order.size() < tabOrder.size() + 2;) {
        order.push_back(::GetDlgCtrlID(at) - FormWindow::kIdBase);
        at = ::GetNextDlgTabItem(window.Handle(), at, FALSE);
        if (at == first)
            break;
    }
    EXPECT_EQ(order, tabOrder);
}

TEST_F(Win32WindowsTest, TheMainWindowIsBuiltFromItsTable) {
    Start();
    const std::vector<ExpectedControl> table = {
        {form1::Image1, L"Static", 0, 0, 546, 200, nullptr, false},
        {form1::TntLabel1, L"Static", 8, 208, 84, 13, texts::kProjectDirectory, true},
        {form1::ProjectDir, L"Edit", 8, 224, 121, 21, nullptr, false},
        {form1::TntButton1, L"Button", 136, 224, 33, 25, texts::kBrowseButton, false},
        {form1::TntLabel2, L"Static", 8, 256, 67, 13, texts::kProjectName, true},
        {form1::ProjectName, L"Edit", 8, 272, 161, 21, nullptr, false},
        {form1::TntLabel3, L"Static", 8, 304, 103, 13, texts::kFirstFile, true},
        {form1::IndexFile, L"Edit", 8, 320, 121, 21, nullptr, false},
        {form1::TntButton2, L"Button", 136, 320, 33, 25, texts::kBrowseButton, false},
        {form1::TntButton3, L"Button", 48, 384, 97, 25, texts::kCompileButton, false},
        {form1::TntLabel4, L"Static", 192, 208, 46, 13, texts::kProgress, true},
        {form1::TntMemo1, L"Edit", 192, 224, 337, 185, nullptr, false},
        {form1::TntLabel5, L"Static", 8, 424, 73, 13, texts::kSponsoredLink, true},
        {form1::acURLLabel1, L"Static", 88, 424, 137, 13, nullptr, true},
        {form1::ProgressText1, L"Static", 8, 350, 161, 28, nullptr, false},
        {form1::ProgressBar1, L"msctls_progress32", 232, 423, 297, 14, nullptr, false},
    };
    ExpectWindowBuiltFrom(
        windows_->form1, table,
        {form1::ProjectDir, form1::TntButton1, form1::ProjectName, form1::IndexFile,
         form1::TntButton2, form1::TntButton3, form1::TntMemo1, form1::acURLLabel1},
        *translator_, 546, 442);
    EXPECT_EQ(TextOf(Main()), L"Quillpack 1.0");
    EXPECT_TRUE(::GetWindowLongW(Item(form1::ProjectDir), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(::GetWindowLongW(Item(form1::IndexFile), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(::GetWindowLongW(Item(form1::ProjectName), GWL_STYLE) & ES_READONLY);
    // The log is output: nothing typed or pasted reaches it.
    EXPECT_TRUE(::GetWindowLongW(Item(form1::TntMemo1), GWL_STYLE) & ES_READONLY);
    // A fixed frame with a minimise box and no maximise box.
    const LONG style = ::GetWindowLongW(Main(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    // The window's face, and the link's own, underlined.
    LOGFONTW face{}, link{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Item(form1::TntLabel1), WM_GETFONT, 0, 0)),
                 sizeof face, &face);
    ::GetObjectW(
        reinterpret_cast<HFONT>(::SendMessageW(Item(form1::acURLLabel1), WM_GETFONT, 0, 0)),
        sizeof link, &link);
    EXPECT_STREQ(face.lfFaceName, L"Tahoma");
    EXPECT_EQ(face.lfHeight, -11);
    EXPECT_STREQ(link.lfFaceName, L"MS Sans Serif");
    EXPECT_TRUE(link.lfUnderline);
    // One of the four sponsored addresses.
    const std::wstring address = TextOf(Item(form1::acURLLabel1));
    bool known = false;
    for (const char* sponsored : texts::kSponsoredAddresses)
        known = known || address == W(sponsored);
    EXPECT_TRUE(known) << Utf8(address);
}

// The system's message font at `points` while it stands, as a user's larger text sets it; for
// this process's session only, and put back after.
class ScopedMessageFont {
  public:
    explicit ScopedMessageFont(int points) {
        before_.cbSize = sizeof before_;
        set_ = ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof before_, &before_, 0);
        NONCLIENTMETRICSW larger = before_;
        larger.lfMessageFont.lfHeight =
            -::MulDiv(points, static_cast<int>(ui::win32::DpiOf(nullptr)), 72);
        set_ = set_ && ::SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof larger, &larger, 0);
    }
    ~ScopedMessageFont() {
        if (set_)
            ::SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof before_, &before_, 0);
    }
    bool Set() const { return set_; }

  private:
    NONCLIENTMETRICSW before_{};
    bool set_ = false;
};

TEST_F(Win32WindowsTest, WithALargerSystemFontTheRowsGrowAndNothingOverlaps) {
    // Both fit the test display of 1024 by 768.
    for (const int points : {11, 13}) {
        SCOPED_TRACE(points);
        const ScopedMessageFont userText(points);
        ASSERT_TRUE(userText.Set());
        Start();
        RECT client{};
        ::GetClientRect(Main(), &client);
        const int dpi = static_cast<int>(windows_->form1.Dpi());
        EXPECT_GT(client.right, ::MulDiv(546, dpi, 96));
        EXPECT_GT(client.bottom, ::MulDiv(442, dpi, 96));
        std::vector<HWND> controls;
        for (HWND child = ::GetWindow(Main(), GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)
                controls.push_back(child);
        }
        ASSERT_GE(controls.size(), 15u);
        for (HWND control : controls) {
            SCOPED_TRACE("control " + std::to_string(::GetDlgCtrlID(control)));
            const RECT place = PlaceOf(control);
            EXPECT_GE(place.left, 0);
            EXPECT_GE(place.top, 0);
            EXPECT_LE(place.right, client.right);
            EXPECT_LE(place.bottom, client.bottom);
            const std::wstring caption = TextOf(control);
            if (ClassOf(control) == L"Static" && !caption.empty()) {
                // The whole line, descenders included, and the whole caption.
                HDC dc = ::GetDC(control);
                HGDIOBJ before = ::SelectObject(
                    dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
                TEXTMETRICW face{};
                ::GetTextMetricsW(dc, &face);
                SIZE extent{};
                ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()),
                                        &extent);
                ::SelectObject(dc, before);
                ::ReleaseDC(control, dc);
                EXPECT_GT(face.tmHeight, ::MulDiv(13, dpi, 96));
                EXPECT_GE(place.bottom - place.top, face.tmHeight);
                EXPECT_GE(place.right - place.left, extent.cx);
            }
            for (HWND other : controls) {
                RECT both{};
                const RECT there = PlaceOf(other);
                if (other != control) {
                    EXPECT_FALSE(::IntersectRect(&both, &place, &there))
                        << "over control " << ::GetDlgCtrlID(other);
                }
            }
        }
    }
}

TEST_F(Win32WindowsTest, HintsStandOnTheThreeLabelsAndTheThreeButtons) {
    Start();
    const std::vector<std::pair<forms::ControlId, const char*>> hinted = {
        {form1::TntLabel1, texts::kProjectDirectoryHint},
        {form1::TntLabel2, texts::kProjectNameHint},
        {form1::TntLabel3, texts::kFirstFileHint},
        {form1::TntButton1, texts::kBrowseHint},
        {form1::TntButton2, texts::kBrowseHint},
        {form1::TntButton3, texts::kCompileHint}};
    // The main window keeps its tooltip window under this property, and the test has no other way
    // to it.
    HWND tips = reinterpret_cast<HWND>(::GetPropW(Main(), L"QuillpackTips"));
    ASSERT_NE(tips, nullptr);
    // Gives a control's hint, or an empty text if the tooltip window doesn't know the control, so
    // that the same helper can check that a hint is absent.
    auto hintOf = [&](forms::ControlId id) {
        wchar_t text[1024] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = Main();
        // A tool is known by its owner window together with this id, which here is the control's
        // handle and not its number.
        tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
        tool.lpszText = text;
        if (!::SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
            return std::wstring();
        // The first call writes into the structure, so the pointer is set again to make the text
        // land in this buffer.
        tool.lpszText = text;
        ::SendMessageW(tips, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    for (const auto& [id, hint] : hinted)
        EXPECT_EQ(hintOf(id), W(hint)) << id;
    // A field, the log and a plain label stand for the controls that must have no hint.
    for (forms::ControlId id : {form1::ProjectDir, form1::TntMemo1, form1::TntLabel4})
        EXPECT_EQ(hintOf(id), L"") << id;
}

TEST_F(Win32WindowsTest, TheMenuBarHasHelpAtItsRightEdgeAndF1OpensTheHelp) {
    Start();
    HMENU bar = ::GetMenu(Main());
    ASSERT_EQ(::GetMenuItemCount(bar), 3);
    const wchar_t* captions[] = {L"File", L"Program", L"Help"};
    for (UINT at = 0; at < 3; ++at) {
        wchar_t text[64] = {};
        // Made afresh for each entry, because the call overwrites cch with the length of the text
        // it found.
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
    RECT help{}, program{};
    ASSERT_TRUE(::GetMenuItemRect(Main(), bar, 2, &help));
    ::GetMenuItemRect(Main(), bar, 1, &program);
    // Without right alignment Help would start where Program ends; the 200 pixels show that it
    // really moved to the far side.
    EXPECT_GT(help.left, program.right + 200);
    // Its entries, the online help with its key.
    HMENU helpMenu = ::GetSubMenu(bar, 2);
    wchar_t entry[64] = {};
    ::GetMenuStringW(helpMenu, 0, entry, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(entry), W(texts::kMenuOnlineHelp) + L"\tF1");

    ::ShowWindow(Main(), SW_SHOW);
    ::SetForegroundWindow(Main());
    ::SetFocus(Item(form1::ProjectName));
    // Showing the window and moving the focus leave messages behind, which are worked off before
    // the key goes in.
    Pump();
    ::PostMessageW(Item(form1::ProjectName), WM_KEYDOWN, VK_F1, 0x003B0001);
    // The key was posted, not sent, so it passes through the program's loop, where a key can
    // become a menu command. A sent key would go straight to the edit field.
    windows_->pump.LetMessagesThrough();
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0], packaging::kOnlineHelpAddress);
}

TEST_F(Win32WindowsTest, TheDialogsAreBuiltFromTheirTables) {
    Start();
    // Cancel comes before Choose in the tab order although it stands to the right of it, at 144
    // against 64. The drive box has height 0, because a combo box takes its height from its font.
    ExpectWindowBuiltFrom(
        windows_->form2,
        {{form2::TntLabel1, L"Static", 8, 8, 123, 13, texts::kFolderChooserLabel, true},
         {form2::DriveComboBox1, L"ComboBox", 8, 32, 193, 0, nullptr, false},
         {form2::DirectoryListBox1, L"ListBox", 8, 56, 193, 169, nullptr, false},
         {form2::TntButton1, L"Button", 144, 232, 59, 25, texts::kCancel, false},
         {form2::TntButton2, L"Button", 64, 232, 67, 25, texts::kChoose, false}},
        {form2::DriveComboBox1, form2::DirectoryListBox1, form2::TntButton1, form2::TntButton2},
        *translator_, 212, 265);
    EXPECT_EQ(TextOf(windows_->form2.Handle()), L"Choose directory");
    ExpectWindowBuiltFrom(
        windows_->form3,
        {{form3::TntLabel1, L"Static", 8, 8, 133, 13, texts::kLanguageChooserLabel, true},
         {form3::TntListBox1, L"ListBox", 8, 24, 137, 129, nullptr, false},
         {form3::TntButton1, L"Button", 40, 160, 75, 25, texts::kTranslate, false}},
        {form3::TntListBox1, form3::TntButton1}, *translator_, 156, 193);
    EXPECT_EQ(TextOf(windows_->form3.Handle()), L"Settings...");
    // Choose answers Enter in the folder chooser; the language chooser has no default button.
    EXPECT_EQ(::GetWindowLongW(windows_->form2.Control(form2::TntButton2), GWL_STYLE) & 0x0F,
              BS_DEFPUSHBUTTON);
    // The answer holds the default button's id in its low word and DC_HASDEFID in its high word; a
    // window without a default button answers 0.
    EXPECT_EQ(::SendMessageW(windows_->form2.Handle(), DM_GETDEFID, 0, 0),
              MAKELRESULT(FormWindow::Win32Id(form2::TntButton2), DC_HASDEFID));
    EXPECT_EQ(::SendMessageW(windows_->form3.Handle(), DM_GETDEFID, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(windows_->form3.Control(form3::TntListBox1), LB_GETITEMHEIGHT, 0, 0),
              13);
    EXPECT_EQ(
        ::SendMessageW(windows_->form2.Control(form2::DirectoryListBox1), LB_GETITEMHEIGHT, 0, 0),
        16);
}

// The title bar's text and the close box side by side take at most the client width: nothing
// of the title is cut.
void ExpectTitleFits(HWND window) {
    const std::wstring title = TextOf(window);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = ::GetDC(window);
    HGDIOBJ before = ::SelectObject(dc, font);
    SIZE text{};
    ::GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &text);
    ::SelectObject(dc, before);
    ::ReleaseDC(window, dc);
    ::DeleteObject(font);
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_LE(text.cx + ::GetSystemMetrics(SM_CXSIZE), client.right)
        << Utf8(title) << " is cut in a client area " << client.right << " wide";
}

// Both dialogs, in each shipped language, are as wide as their titles need; a longer title
// widens a dialog about its centre with its controls in the middle, a shorter one gives it
// its own width back.
TEST_F(Win32WindowsTest, TheDialogsAreWideEnoughForTheirTitlesInEveryLanguage) {
    for (const wchar_t* language : {L"en_US", L"de", L"fr"}) {
        SCOPED_TRACE(Utf8(language));
        StoreLanguage(language);
        Start();
        for (const FormWindow* dialog : {static_cast<FormWindow*>(&windows_->form2),
                                         static_cast<FormWindow*>(&windows_->form3)})
            ExpectTitleFits(dialog->Handle());
    }
    Start();
    FormWindow& chooser = windows_->form3;
    HWND button = chooser.Control(form3::TntButton1);
    RECT outer{};
    ::GetWindowRect(chooser.Handle(), &outer);
    const int centre = (outer.left + outer.right) / 2;
    RECT own{};
    ::GetClientRect(chooser.Handle(), &own);
    const std::string longTitle =
        "Sprache der Benutzeroberfl\xC3\xA4"
        "che ausw\xC3\xA4hlen";
    chooser.SetText(forms::kWindow, longTitle);
    ExpectTitleFits(chooser.Handle());
    RECT client{};
    ::GetClientRect(chooser.Handle(), &client);
    EXPECT_GT(client.right, own.right);
    const RECT place = PlaceOf(button);
    EXPECT_LE(std::abs((place.left + place.right) - client.right), 2)
        << "the button stands in the middle";
    ::GetWindowRect(chooser.Handle(), &outer);
    EXPECT_LE(std::abs((outer.left + outer.right) / 2 - centre), 1) << "grown about its centre";

    chooser.SetText(forms::kWindow, "Settings...");
    ::GetClientRect(chooser.Handle(), &client);
    EXPECT_EQ(client.right, own.right) << "back to its own width";
    ExpectWindowBuiltFrom(
        chooser,
        {{form3::TntLabel1, L"Static", 8, 8, 133, 13, texts::kLanguageChooserLabel, true},
         {form3::TntListBox1, L"ListBox", 8, 24, 137, 129, nullptr, false},
         {form3::TntButton1, L"Button", 40, 160, 75, 25, texts::kTranslate, false}},
        {form3::TntListBox1, form3::TntButton1}, *translator_, 156, 193);
}

// The system's message box grows for a caption longer than its text, about its centre, its
// button in the middle.
TEST(Win32MessageBox, IsWideEnoughForItsCaption) {
    struct Seen {
        std::wstring caption;
        HWND box = nullptr;
        RECT client{};
        RECT button{};
    };
    static Seen seen;
    seen = Seen{};
    seen.caption = L"Quillpack \x2014 a caption much longer than the text of its box";
    // Looks for the box while its loop waits; closes it once measured.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = ::FindWindowW(L"#32770", seen.caption.c_str());
        if (box == nullptr || seen.box != nullptr)
            return;
        seen.box = box;
        ::GetClientRect(box, &seen.client);
        seen.button = PlaceOf(::GetDlgItem(box, IDOK));
        ExpectTitleFits(box);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ui::win32::WindowsDialogs dialogs;
    dialogs.ShowWarning(nullptr, Utf8(seen.caption), "OK?");
    ::KillTimer(nullptr, timer);
    ASSERT_NE(seen.box, nullptr);
    // Within the few pixels by which the system itself sets it off the middle.
    EXPECT_LE(std::abs((seen.button.left + seen.button.right) - seen.client.right), 8)
        << "the button stands in the middle: " << seen.button.left << "-" << seen.button.right
        << " of " << seen.client.right;
}

// At any dots per inch the banner is as large as its frame is scaled: 450 by 200 at 96.
TEST_F(Win32WindowsTest, TheBannerGrowsWithTheWindowsDotsPerInch) {
    Start();
    HWND picture = Item(form1::Image1);
    const auto shown =
        reinterpret_cast<HBITMAP>(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP size{};
    ASSERT_NE(::GetObjectW(shown, sizeof size, &size), 0);
    const UINT dpi = windows_->form1.Dpi();
    EXPECT_EQ(size.bmWidth, ::MulDiv(450, static_cast<int>(dpi), 96));
    EXPECT_EQ(size.bmHeight, ::MulDiv(200, static_cast<int>(dpi), 96));

    HBITMAP original = static_cast<HBITMAP>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILLPACK_BANNER), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(original, nullptr);
    HBITMAP large = ui::win32::ScaledPicture(original, 144);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(::GetObjectW(large, sizeof size, &size), 0);
    EXPECT_EQ(size.bmWidth, 675);
    EXPECT_EQ(size.bmHeight, 300);
    // The same picture: the colours at the same places of both agree.
    HDC screen = ::GetDC(nullptr);
    HDC small = ::CreateCompatibleDC(screen);
    HDC big = ::CreateCompatibleDC(screen);
    HGDIOBJ smallBefore = ::SelectObject(small, original);
    HGDIOBJ bigBefore = ::SelectObject(big, large);
    for (const POINT at : {POINT{10, 10}, POINT{225, 20}, POINT{440, 190}, POINT{60, 150}}) {
        const COLORREF a = ::GetPixel(small, at.x, at.y);
        const COLORREF b = ::GetPixel(big, at.x * 3 / 2, at.y * 3 / 2);
        for (int shiftBits : {0, 8, 16}) {
            EXPECT_LE(std::abs(static_cast<int>((a >> shiftBits) & 0xFF) -
                               static_cast<int>((b >> shiftBits) & 0xFF)),
                      40)
                << "at " << at.x << "," << at.y;
        }
    }
    ::SelectObject(small, smallBefore);
    ::SelectObject(big, bigBefore);
    ::DeleteDC(small);
    ::DeleteDC(big);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(large);
    ::DeleteObject(original);
}

// A small site: a page, a sub-folder with a style sheet.
void MakeSite(const TempFolder& dir) {
    // Folders come before what lies in them. Two of the four rows are files, which is the number a
    // finished Compile must have in its file list.
    ASSERT_TRUE(MakeTree(dir.path(), {{"site", 0, true},
                                      {"site\\index.php", 0, false},
                                      {"site\\css", 0, true},
                                      {"site\\css\\site.css", 0, false}}));
}

// WM_SETTEXT also fills read-only fields, so the folder and the first file can be set without
// going through their dialogs. Nothing checks here that the first file lies in the folder.
void FillJob(const FormWindow& form, const std::string& folder, const std::string& name,
             const std::string& first) {
    Type(form.Control(form1::ProjectDir), folder);
    Type(form.Control(form1::ProjectName), name);
    Type(form.Control(form1::IndexFile), first);
}

// Program, Installer layout: a submenu of three radio entries, the bullet on the chosen one.
TEST_F(Win32WindowsTest, InstallerLayoutIsASubmenuOfThreeRadioEntries) {
    Start();
    HMENU program = ::GetSubMenu(::GetMenu(Main()), 1);
    // Compile project, Stop compiling, Choose language..., Installer layout, Compress files,
    // Installer password...
    ASSERT_EQ(::GetMenuItemCount(program), 6);
    wchar_t caption[64] = {};
    ::GetMenuStringW(program, 3, caption, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(caption), W(texts::kMenuInstallerLayout));
    const forms::ControlId entries[] = {form1::LayoutOrdinary1, form1::LayoutStepped1,
                                        form1::LayoutDataFile1};
    const char* captions[] = {texts::kMenuLayoutOrdinary, texts::kMenuLayoutStepped,
                              texts::kMenuLayoutDataFile};
    // Which entry has the bullet, -1 for none; each must be a radio entry with its caption.
    const auto bullet = [&] {
        HMENU layouts = ::GetSubMenu(::GetSubMenu(::GetMenu(Main()), 1), 3);
        EXPECT_EQ(::GetMenuItemCount(layouts), 3);
        int checked = -1;
        for (int at = 0; at < 3; ++at) {
            const MenuEntry entry = EntryAt(layouts, at);
            EXPECT_EQ(entry.id, static_cast<UINT>(FormWindow::Win32Id(entries[at])));
            EXPECT_EQ(entry.caption, W(captions[at]));
            EXPECT_NE(entry.type & MFT_RADIOCHECK, 0u) << at;
            if (entry.state & MFS_CHECKED)
                checked = checked == -1 ? at : 9;
        }
        return checked;
    };
    EXPECT_EQ(bullet(), 0);
    SendMenu(Main(), form1::LayoutStepped1);
    EXPECT_EQ(bullet(), 1);
    SendMenu(Main(), form1::LayoutDataFile1);
    EXPECT_EQ(bullet(), 2);

    SendMenu(Main(), form1::LayoutOrdinary1);
    EXPECT_EQ(bullet(), 0);
}

// Program, Compress files: a check entry of its own after Installer layout, which Compile
// writes as the command line's --compress does and the next start takes again.
TEST_F(Win32WindowsTest, CompressFilesIsACheckEntryThatWritesTheCompressedInstaller) {
    Start();
    // The entry's check mark, and that it is no radio entry.
    const auto checked = [&] {
        const MenuEntry entry = EntryAt(::GetSubMenu(::GetMenu(Main()), 1), 4);
        EXPECT_EQ(entry.id, static_cast<UINT>(FormWindow::Win32Id(form1::CompressFiles1)));
        EXPECT_EQ(entry.caption, W(texts::kMenuCompressFiles));
        EXPECT_EQ(entry.type & MFT_RADIOCHECK, 0u);
        return (entry.state & MFS_CHECKED) != 0;
    };
    EXPECT_FALSE(checked());
    SendMenu(Main(), form1::CompressFiles1);
    EXPECT_TRUE(checked());

    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    std::string rows;
    for (int i = 0; rows.size() < 300000; ++i)
        rows += "<p>row " + std::to_string(i) + "</p>\n";
    ASSERT_TRUE(PutFile(site + "\\rows.html", rows));
    FillJob(windows_->form1, site, "shop", site + "\\index.php");
    for (const auto& [entry, option] :
         {std::pair{form1::LayoutOrdinary1, ""}, {form1::LayoutStepped1, "--large"}}) {
        SCOPED_TRACE(option);
        SendMenu(Main(), entry);
        ::SendMessageW(Item(form1::TntButton3), BM_CLICK, 0, 0);
        const std::string fromWindow = FileBytes(site + "\\shop_qLp.php");
        EXPECT_NE(fromWindow.find("function InflateBytes("), std::string::npos);
        ASSERT_TRUE(::DeleteFileA((site + "\\shop_qLp.php").c_str()));
        std::vector<std::string> args{site,           "--name",    "shop",
                                      "--first-file", "index.php", "--compress"};
        if (*option)
            args.push_back(option);
        std::ostringstream out, err;
        ASSERT_EQ(cli::Run(args, out, err), 0) << err.str();
        EXPECT_EQ(FileBytes(site + "\\shop_qLp.php"), fromWindow);
        ASSERT_TRUE(::DeleteFileA((site + "\\shop_qLp.php").c_str()));
    }

    Start();
    EXPECT_TRUE(checked());
    SendMenu(Main(), form1::CompressFiles1);
    EXPECT_FALSE(checked());
    Start();
    EXPECT_FALSE(checked());
}

TEST_F(Win32WindowsTest, WhileACompileRunsNothingChangesTheJobAndExitWaitsForTheInstaller) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    bool folderAsked = false, languageAsked = false;
    Presenter().SetDialogs({[&] { folderAsked = true; }, [&] { languageAsked = true; }, {}});
    dialogs_.chosenFile = forms::FileChoice{site + "\\css\\site.css", 0};
    FillJob(windows_->form1, site, "shop", site + "\\index.php");
    // Each waits in the queue and comes through at the run's first opening.
    for (forms::ControlId id : {form1::New1, form1::TntButton1, form1::Settings1})
        PostMenu(Main(), id);
    ::PostMessageW(Item(form1::ProjectName), WM_CHAR, L'x', 0);
    PostMenu(Main(), form1::Exit1);
    ::SendMessageW(Item(form1::TntButton3), BM_CLICK, 0, 0);

    // Exit during the run ended the program once the installer was written.
    EXPECT_FALSE(::IsWindow(Main()));
    MSG quit{};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(folderAsked);
    EXPECT_FALSE(languageAsked);
    EXPECT_TRUE(dialogs_.dialogs.empty());
    EXPECT_TRUE(dialogs_.messages.empty());
    // One run, one installer, made of the job as it stood.
    const std::string installer = FileBytes(site + "\\shop_qLp.php");
    ASSERT_EQ(installer.rfind("<?php", 0), 0u);
    EXPECT_NE(installer.find("'index.php'"), std::string::npos);
    EXPECT_EQ(Presenter().FileList().size(), 2u);
}

// The end of the session, asked while a run goes on, is held back until the run has stopped
// and the window has closed; no temporary file and no installer stay.
TEST_F(Win32WindowsTest, TheEndOfTheSessionStopsARun) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    // Without a run the session may end at once.
    EXPECT_EQ(::SendMessageW(Main(), WM_QUERYENDSESSION, 0, 0), TRUE);
    FillJob(windows_->form1, site, "shop", site + "\\index.php");
    ::PostMessageW(Main(), WM_QUERYENDSESSION, 0, 0);
    ::SendMessageW(Item(form1::TntButton3), BM_CLICK, 0, 0);
    EXPECT_FALSE(::IsWindow(Main()));
    MSG quit{};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(::GetFileAttributesA((site + "\\shop_qLp.php").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesA((site + "\\index.php.~tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(dialogs_.errors.empty());
}

// The link turns to its hover look under the mouse, opens what it shows on a click, and
// stands under the hand cursor.
TEST_F(Win32WindowsTest, TheLinkOpensItsAddressUnderTheHandCursor) {
    Start();
    HWND link = Item(form1::acURLLabel1);
    ::SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(ui::win32::IsLinkHovered(link));
    ::SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0], Utf8(TextOf(link)));
    // The hand cursor stands over it.
    ::SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(Win32WindowsTest, TheLanguageChooserStoresTheChoiceAndTheNextStartComesUpInIt) {
    TempFolder dir;
    ASSERT_TRUE(PutFile(dir / "lang.lst", "en_US\r\nde\r\n"));
    Start(dir / "lang.lst");
    ui::win32::TForm3& chooser = windows_->form3;
    Type(Item(form1::ProjectName), "kept");
    chooser.Presenter().FormShow();
    HWND list = chooser.Control(form3::TntListBox1);
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    ::SendMessageW(chooser.Control(form3::TntButton1), BM_CLICK, 0, 0);

    EXPECT_EQ(StoredLanguage(), L"de");
    const std::wstring german = W(Translated(texts::kProjectDirectory));
    ASSERT_NE(german, W(texts::kProjectDirectory)) << "no German catalog beside the tests";
    EXPECT_EQ(TextOf(Item(form1::TntLabel1)), german);
    EXPECT_EQ(TextOf(Item(form1::ProjectName)), L"kept");
    EXPECT_EQ(TextOf(windows_->form2.Control(form2::TntButton1)), W(Translated(texts::kCancel)));
    EXPECT_EQ(TextOf(chooser.Control(form3::TntButton1)), W(Translated(texts::kTranslate)));
    EXPECT_NE(TextOf(Main()).find(L"1.0"), std::wstring::npos);

    // The next start reads the registry and comes up in German, Help's entry included.
    Start(dir / "lang.lst");
    EXPECT_EQ(TextOf(Item(form1::TntLabel1)), german);
    wchar_t help[64] = {};
    ::GetMenuStringW(::GetMenu(Main()), 2, help, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(help), L"Hilfe");
}

TEST_F(Win32WindowsTest, AStoredValueThatIsNoTextIsShownOnceTheWindowIsUp) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    // StoreLanguage writes text, so the value of the wrong type is written by hand here.
    const DWORD number = 7;
    ::RegSetValueExW(key, L"Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                     sizeof number);
    ::RegCloseKey(key);
    Start();
    // Not during creation: the box waits for the message loop.
    EXPECT_TRUE(dialogs_.errors.empty());
    windows_->pump.LetMessagesThrough();
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_EQ(dialogs_.errors[0], "Invalid data type for 'Language'");
    // The bad value is reported but doesn't keep the window from coming up with its usual caption.
    EXPECT_EQ(TextOf(Main()), L"Quillpack 1.0");
}

TEST_F(Win32WindowsTest, TheFolderChooserEntersFoldersAndChangesDrives) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    ui::win32::TForm2& chooser = windows_->form2;
    ASSERT_TRUE(chooser.Browser().Enter(site));
    // The rows run from the drive's root down to the current folder, followed by its sub-folders.
    // For a folder such as C:\tmp\site they are C:\, tmp, site and css, so the current folder is
    // the last but one here.
    const std::vector<forms::FolderRow> rows = chooser.Browser().Rows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].path, site.substr(0, 3));
    EXPECT_EQ(rows.back().name, "css");
    EXPECT_EQ(rows[rows.size() - 2].path, site);
    HWND list = chooser.Control(form2::DirectoryListBox1);
    ASSERT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(rows.size()));
    // The highlight stands on the current folder itself, not on the sub-folder below it.
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), static_cast<LRESULT>(rows.size() - 2));

    // A first file outside the folder chosen next is emptied; a click only highlights, and
    // Choose takes the folder entered last.
    Type(Item(form1::IndexFile), dir.path() + "\\elsewhere.php");
    ::SendMessageW(list, LB_SETCURSEL, rows.size() - 1, 0);
    ::SendMessageW(chooser.Control(form2::TntButton2), BM_CLICK, 0, 0);
    EXPECT_EQ(TextOf(Item(form1::ProjectDir)), W(site));
    // elsewhere.php lies beside the project folder, not in it, so choosing the folder empties the
    // field.
    EXPECT_EQ(TextOf(Item(form1::IndexFile)), L"");
    // A double-click enters the row.
    ::SendMessageW(list, LB_SETCURSEL, rows.size() - 1, 0);
    ::SendMessageW(chooser.Handle(), WM_COMMAND,
                   MAKEWPARAM(FormWindow::Win32Id(form2::DirectoryListBox1), LBN_DBLCLK),
                   reinterpret_cast<LPARAM>(list));
    // Setting a selection from code sends no notice to the parent, so the double-click's notice
    // was sent by hand.
    EXPECT_EQ(chooser.Browser().CurrentFolder(), site + "\\css");
    char current[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, current);
    // Entering a folder also moves the process's current directory, from which relative paths are
    // then resolved.
    EXPECT_EQ(std::string(current), site + "\\css");

    // The drive box lists the system's drives; another drive opens at its current folder.
    const char* drive = std::getenv("QUILLPACK_TEST_DRIVE");
    // The skip ends the test here, but what was checked above still counts.
    if (drive == nullptr)
        GTEST_SKIP() << "QUILLPACK_TEST_DRIVE names no drive; ctest maps one";
    const std::string other = std::string(drive) + "\\";
    HWND box = chooser.Control(form2::DriveComboBox1);
    const std::vector<forms::Drive>& drives = chooser.Presenter().Drives();
    EXPECT_EQ(::SendMessageW(box, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(drives.size()));
    // Finds a drive's row without regard to case, so "x:\" matches "X:\"; -1 means that it isn't
    // listed.
    auto rowOf = [&](const std::string& root) {
        for (std::size_t i = 0; i < drives.size(); ++i) {
            if (::lstrcmpiA(drives[i].root.c_str(), root.c_str()) == 0)
                return static_cast<LRESULT>(i);
        }
        return static_cast<LRESULT>(-1);
    };
    const LRESULT at = rowOf(other);
    ASSERT_GE(at, 0) << "the mapped drive is not listed";
    ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    ::SendMessageW(chooser.Handle(), WM_COMMAND,
                   MAKEWPARAM(FormWindow::Win32Id(form2::DriveComboBox1), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(box));
    // As with the list, the change had to be announced by hand, since CB_SETCURSEL sends no
    // CBN_SELCHANGE.
    EXPECT_EQ(chooser.Browser().CurrentFolder(), other);
    // One row, the root itself: the mapped drive is expected to have no folders.
    EXPECT_EQ(chooser.Browser().Rows().size(), 1u);
    // Back on the first drive, at the folder entered there last.
    const LRESULT first = rowOf(site.substr(0, 3));
    ASSERT_GE(first, 0);
    ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(first), 0);
    ::SendMessageW(chooser.Handle(), WM_COMMAND,
                   MAKEWPARAM(FormWindow::Win32Id(form2::DriveComboBox1), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(box));
    // Each drive remembers its own folder, so coming back leads to css and not to the root.
    EXPECT_EQ(chooser.Browser().CurrentFolder(), site + "\\css");
}

TEST_F(Win32WindowsTest, TabReachesTheLinkAndLeavesItAndEnterOpensIt) {
    Start();
    ::ShowWindow(Main(), SW_SHOW);
    ::SetForegroundWindow(Main());
    HWND link = Item(form1::acURLLabel1);
    // Posts the key and runs the program's loop, which is where Tab and Enter get their meaning; a
    // sent key would bypass it.
    auto press = [&](HWND target, WPARAM key) {
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        windows_->pump.LetMessagesThrough();
    };
    ::SetFocus(Item(form1::TntMemo1));
    // A multi-line edit field could keep Tab for itself, so this step also shows that the log lets
    // the focus go.
    press(Item(form1::TntMemo1), VK_TAB);
    EXPECT_EQ(::GetFocus(), link);
    press(link, VK_RETURN);
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0], Utf8(TextOf(link)));
    press(link, VK_TAB);
    // The link is the last stop, so Tab wraps round to the first one.
    EXPECT_EQ(::GetFocus(), Item(form1::ProjectDir));
}

// A key pressed on a control of the active window, through the program's own loop.
void Press(ui::win32::MessagePump& pump, HWND target, WPARAM key) {
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    pump.LetMessagesThrough();
}

void BringUp(HWND window, ui::win32::MessagePump& pump) {
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    pump.LetMessagesThrough();
}

// The system's boxes and dialogs on this thread close as soon as they are active.
class SystemDialogsCancelled {
  public:
    SystemDialogsCancelled()
        : hook_(::SetWindowsHookExW(WH_CBT, &Cancel, nullptr, ::GetCurrentThreadId())) {}
    ~SystemDialogsCancelled() { ::UnhookWindowsHookEx(hook_); }
    SystemDialogsCancelled(const SystemDialogsCancelled&) = delete;
    SystemDialogsCancelled& operator=(const SystemDialogsCancelled&) = delete;

  private:
    static LRESULT CALLBACK Cancel(int code, WPARAM wParam, LPARAM lParam) {
        const auto window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && ClassOf(window) == L"#32770")
            ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK hook_;
};

using Events = std::vector<std::pair<forms::ControlId, forms::Event>>;

// Each row of the presenter's command table, fired on the real control as the user fires it,
// reaches the window's command sink as that control and event, once: a button clicked, an
// entry of the window's own menu bar chosen, the link clicked, the next drive picked with the
// arrow key, a letter typed.
template <typename Presenter>
void ExpectEveryCommandArrives(FormWindow& window, Presenter& presenter,
                               ui::win32::MessagePump& pump, Events extra = {}) {
    Events seen;
    window.SetCommandSink([&seen](forms::ControlId id, forms::Event event) {
        seen.push_back({id, event});
    });
    Events expected = std::move(extra);
    for (const forms::Command<Presenter>& command : Presenter::Commands())
        expected.push_back({command.control, command.event});
    BringUp(window.Handle(), pump);
    for (const auto& [id, event] : expected) {
        const forms::ControlLayout& row = *window.Layout().Find(id);
        SCOPED_TRACE(std::string(window.Layout().name) + " " + std::string(row.name));
        seen.clear();
        window.SetEnabled(id, true);  // Stop compiling is shut while nothing runs
        window.SetVisible(id, true);  // a recent project's entry is there only once one is
        HWND control = window.Control(id);
        switch (row.kind) {
            case forms::ControlKind::MenuEntry:
                ASSERT_NE(::GetMenuState(::GetMenu(window.Handle()),
                                         static_cast<UINT>(FormWindow::Win32Id(id)), MF_BYCOMMAND),
                          static_cast<UINT>(-1));
                SendMenu(window.Handle(), id);
                break;
            case forms::ControlKind::Button:
                ::SendMessageW(control, BM_CLICK, 0, 0);
                break;
            case forms::ControlKind::LinkLabel:
                ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
                break;
            case forms::ControlKind::DriveBox:
                ::SendMessageW(control, CB_SETCURSEL, 0, 0);
                ::SetFocus(control);
                Press(pump, control, VK_DOWN);
                break;
            case forms::ControlKind::Edit:
                ::SendMessageW(control, WM_CHAR, L'x', 0);
                break;
            default:
                ADD_FAILURE() << "no way to fire this control here";
        }
        EXPECT_EQ(seen, (Events{{id, event}}));
    }
    window.SetCommandSink(forms::CommandsTo(presenter));
    ::ShowWindow(window.Handle(), SW_HIDE);
}

TEST_F(Win32WindowsTest, EveryControlOfTheCommandTablesReachesItsPresenter) {
    Start();
    windows_->form2.Presenter().SetDrives({{"C:\\", {}}, {"Q:\\", {}}});
    // Typing in the project name is an event too, though no command answers it; a text the
    // presenter sets is none.
    ExpectEveryCommandArrives(windows_->form1, Presenter(), windows_->pump,
                              {{form1::ProjectName, forms::Event::Change}});
    ExpectEveryCommandArrives(windows_->form2, windows_->form2.Presenter(), windows_->pump);
    ExpectEveryCommandArrives(windows_->form3, windows_->form3.Presenter(), windows_->pump);
    ExpectEveryCommandArrives(windows_->form4, windows_->form4.Presenter(), windows_->pump);
    Events seen;
    windows_->form1.SetCommandSink([&seen](forms::ControlId id, forms::Event event) {
        seen.push_back({id, event});
    });
    windows_->form1.SetText(form1::ProjectName, "set");
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(desktop_.opened.empty());
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The first control of the tab order has the focus at start; each modal window, and a
// Compile, which disables its button, give it back to the control that had it.
TEST_F(Win32WindowsTest, TheFocusStartsAtTheFirstControlAndComesBackAfterEachModalWindow) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    ASSERT_TRUE(PutFile(dir / "lang.lst", "en_US\r\nde\r\n"));
    Start(dir / "lang.lst");
    BringUp(Main(), windows_->pump);
    EXPECT_EQ(::GetFocus(), Item(form1::ProjectDir));

    ui::win32::WindowsDialogs system;
    const SystemDialogsCancelled cancelled;
    struct Case {
        const char* name;
        forms::ControlId focused;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"folder chooser", form1::TntButton1,
         [&] {
             ::PostMessageW(windows_->form2.Handle(), WM_CLOSE, 0, 0);
             windows_->form2.ShowModal(Main());
         }},
        {"language chooser", form1::ProjectName,
         [&] {
             ::PostMessageW(windows_->form3.Handle(), WM_CLOSE, 0, 0);
             windows_->form3.ShowModal(Main());
         }},
        {"message box", form1::TntButton2, [&] { system.ShowMessage(Main(), "About"); }},
        {"error box", form1::TntMemo1, [&] { system.ShowError(Main(), "Error"); }},
        {"file dialog", form1::TntButton2,
         [&] { system.ChooseFile(Main(), forms::FileDialogSettings{}); }},
        {"Compile", form1::TntButton3,
         [&] {
             FillJob(windows_->form1, site, "shop", site + "\\index.php");
             Press(windows_->pump, Item(form1::TntButton3), VK_SPACE);
             ASSERT_EQ(FileBytes(site + "\\shop_qLp.php").rfind("<?php", 0), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetFocus(Item(c.focused));
        c.open();
        windows_->pump.LetMessagesThrough();
        EXPECT_EQ(::GetActiveWindow(), Main());
        EXPECT_EQ(::GetFocus(), Item(c.focused));
    }
}

// Enter presses the push button that has the focus; in the language chooser Enter in the
// list applies nothing, and Enter on Translate then applies the language.
TEST_F(Win32WindowsTest, EnterPressesTheFocusedButton) {
    TempFolder dir;
    ASSERT_TRUE(PutFile(dir / "lang.lst", "en_US\r\nde\r\n"));
    Start(dir / "lang.lst");
    bool folderAsked = false;
    Presenter().SetDialogs({[&] { folderAsked = true; }, [] {}, {}});
    BringUp(Main(), windows_->pump);
    ::SetFocus(Item(form1::TntButton1));
    Press(windows_->pump, Item(form1::TntButton1), VK_RETURN);
    EXPECT_TRUE(folderAsked);
    Type(Item(form1::ProjectDir), dir.path());
    ::SetFocus(Item(form1::TntButton2));
    Press(windows_->pump, Item(form1::TntButton2), VK_RETURN);
    EXPECT_EQ(dialogs_.dialogs.size(), 1u);
    EXPECT_TRUE(dialogs_.messages.empty());

    ui::win32::TForm3& chooser = windows_->form3;
    chooser.Presenter().FormShow();
    BringUp(chooser.Handle(), windows_->pump);
    HWND list = chooser.Control(form3::TntListBox1);
    ::SetFocus(list);
    ::SendMessageW(list, LB_SETCURSEL, 1, 0);
    Press(windows_->pump, list, VK_RETURN);
    EXPECT_EQ(StoredLanguage(), std::nullopt);
    Press(windows_->pump, list, VK_TAB);
    ASSERT_EQ(::GetFocus(), chooser.Control(form3::TntButton1));
    Press(windows_->pump, chooser.Control(form3::TntButton1), VK_RETURN);
    EXPECT_EQ(StoredLanguage(), L"de");
}

// The folder list from the keyboard, into folders whose names code page 1252 holds and does
// not: Space and Enter enter the highlighted row, Backspace the folder above, a double-click
// a row; Enter on the current folder's row chooses it.
TEST_F(Win32WindowsTest, TheFolderListEntersFoldersOfAnyNameFromTheKeyboard) {
    TempFolder dir;
    const std::string cafe = "caf\xC3\xA9";
    const std::string privet =
        "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"
        "2";
    ASSERT_TRUE(MakeTree(dir.path(), {{"site", 0, true},
                                      {"site\\css", 0, true},
                                      {"site\\" + cafe, 0, true},
                                      {"site\\" + cafe + "\\" + privet, 0, true}}));
    const std::string site = dir / "site";
    Start();
    ui::win32::TForm2& chooser = windows_->form2;
    ASSERT_TRUE(chooser.Browser().Enter(site));
    BringUp(chooser.Handle(), windows_->pump);
    HWND list = chooser.Control(form2::DirectoryListBox1);
    ::SetFocus(list);
    const auto rowNamed = [&](const std::string& name) {
        const std::vector<forms::FolderRow> rows = chooser.Browser().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].name == name)
                return static_cast<WPARAM>(i);
        }
        ADD_FAILURE() << "no row " << name;
        return WPARAM{0};
    };
    struct Step {
        const char* action;
        std::string row;  // highlighted first; empty: the current folder's
        UINT key;         // 0: a double-click
        std::string folder;
    };
    const Step steps[] = {
        {"Space", cafe, VK_SPACE, site + "\\" + cafe},
        {"Enter", privet, VK_RETURN, site + "\\" + cafe + "\\" + privet},
        {"Backspace", "", VK_BACK, site + "\\" + cafe},
        {"double-click", privet, 0, site + "\\" + cafe + "\\" + privet},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        if (!step.row.empty())
            ::SendMessageW(list, LB_SETCURSEL, rowNamed(step.row), 0);
        if (step.key != 0) {
            Press(windows_->pump, list, step.key);
        } else {
            ::SendMessageW(chooser.Handle(), WM_COMMAND,
                           MAKEWPARAM(FormWindow::Win32Id(form2::DirectoryListBox1), LBN_DBLCLK),
                           reinterpret_cast<LPARAM>(list));
        }
        EXPECT_EQ(chooser.Browser().CurrentFolder(), step.folder);
        EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0),
                  forms::CurrentFolderRow(chooser.Browser().Rows()));
        EXPECT_TRUE(::IsWindowVisible(chooser.Handle()));
    }
    Press(windows_->pump, list, VK_RETURN);
    EXPECT_FALSE(::IsWindowVisible(chooser.Handle()));
    EXPECT_EQ(TextOf(Item(form1::ProjectDir)), W(site + "\\" + cafe + "\\" + privet));
}

// What the shell sends for a drop: a DROPFILES block with the wide paths, each ended by a NUL,
// and one more.
HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const std::wstring& path : paths)
        names += path + L'\0';
    names += L'\0';
    HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(drop + 1, names.data(), names.size() * sizeof(wchar_t));
    ::GlobalUnlock(block);
    return block;
}

// A folder dropped on the window, or handed on by a later start (WM_COPYDATA), is the project
// folder; a file is refused with a message. File, Recent projects shows what was compiled, and
// Open project folder has Explorer pick out the installer.
TEST_F(Win32WindowsTest, FoldersFromOutsideRecentProjectsAndTheProjectFolderOpened) {
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    HMENU file = ::GetSubMenu(::GetMenu(Main()), 0);
    HMENU recent = ::GetSubMenu(file, 1);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(::GetMenuItemCount(recent), 0);
    EXPECT_TRUE(::GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED);

    ::SendMessageW(Main(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({W(site + "\\")})), 0);
    EXPECT_EQ(Utf8(TextOf(Item(form1::ProjectDir))), site);
    ::SendMessageW(Main(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(DropOf({W(site + "\\index.php")})), 0);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_NE(dialogs_.messages[0].find("is not a folder"), std::string::npos);
    EXPECT_EQ(Utf8(TextOf(Item(form1::ProjectDir))), site);

    const std::wstring other = W(dir / "site\\css");
    COPYDATASTRUCT data{ui::win32::TForm1::kFolderCopyData,
                        static_cast<DWORD>(other.size() * sizeof(wchar_t)),
                        const_cast<wchar_t*>(other.data())};
    EXPECT_TRUE(::SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&message);
    EXPECT_EQ(TextOf(Item(form1::ProjectDir)), other);

    FillJob(windows_->form1, site, "shop", site + "\\index.php");
    ::SendMessageW(Item(form1::TntButton3), BM_CLICK, 0, 0);
    ASSERT_EQ(::GetMenuItemCount(recent), 1);
    EXPECT_FALSE(::GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED);
    wchar_t caption[512] = {};
    ::GetMenuStringW(recent, 0, caption, 512, MF_BYPOSITION);
    EXPECT_EQ(Utf8(caption), site + "  (shop)");
    SendMenu(Main(), form1::New1);
    SendMenu(Main(), form1::Recent1);
    EXPECT_EQ(Utf8(TextOf(Item(form1::ProjectName))), "shop");
    EXPECT_EQ(Utf8(TextOf(Item(form1::IndexFile))), site + "\\index.php");
    SendMenu(Main(), form1::OpenProjectFolder1);
    EXPECT_EQ(desktop_.folders, std::vector<std::string>{site + "|" + site + "\\shop_qLp.php"});
}

// The log takes a large project's lines to the last, each ended by CR LF: past the edit
// control's default 30,000 characters.
TEST_F(Win32WindowsTest, ACompileOfTwoThousandFilesEndsOnDoneInTheLog) {
    TempFolder dir;
    std::vector<TreeEntry> tree{{"site", 0, true}, {"site\\index.php", 0, false}};
    for (int folder = 0; folder < 20; ++folder) {
        const std::string name = "site\\folder" + std::to_string(folder);
        tree.push_back({name, 0, true});
        for (int file = 0; file < 100; ++file)
            tree.push_back({name + "\\page" + std::to_string(file) + ".php", 0, false});
    }
    ASSERT_TRUE(MakeTree(dir.path(), tree));
    const std::string site = dir / "site";
    Start();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        FillJob(windows_->form1, site, "big", site + "\\index.php");
        ::SendMessageW(Item(form1::TntButton3), BM_CLICK, 0, 0);
        ASSERT_EQ(Presenter().FileList().size(), 2001u);
        const std::wstring log = TextOf(Item(form1::TntMemo1));
        EXPECT_GT(log.size(), 100000u);
        // Done, and the installer by its full path.
        const std::wstring done =
            W(packaging::texts::kLogDone) + L"\r\nInstaller: " + W(site + "\\big_qLp.php");
        ASSERT_GE(log.size(), done.size());
        EXPECT_EQ(log.substr(log.size() - done.size()), done);
        EXPECT_EQ(log.find(W(packaging::texts::kLogSearching) + L"\r\n"), 0u);
    }
    EXPECT_TRUE(dialogs_.errors.empty() && dialogs_.messages.empty());
    EXPECT_TRUE(::IsWindowEnabled(Item(form1::TntButton3)));
}

// Batches of every size go into the log whole and in order, the newest line in view: a batch
// as large as a slow log gathers, and the last line alone.
TEST_F(Win32WindowsTest, TheLogKeepsEveryLineOfLargeBatchesInOrderWithTheLastInView) {
    Start();
    HWND memo = Item(form1::TntMemo1);
    std::wstring expected;
    int line = 0;
    for (const int size : {1, 30000, 5000, 1}) {
        std::vector<std::string> batch;
        for (int i = 0; i < size; ++i) {
            batch.push_back(size == 1 && line > 0 ? "Done!"
                                                  : "Adding: folder" + std::to_string(line % 50) +
                                                        "\\page" + std::to_string(line) + ".php");
            expected += (line++ > 0 ? L"\r\n" : L"") + W(batch.back());
        }
        windows_->form1.AppendLines(form1::TntMemo1, batch);
        Pump();
    }
    const std::wstring log = TextOf(memo);
    ASSERT_EQ(log.size(), expected.size());
    EXPECT_TRUE(log == expected) << "the log differs from the lines given";
    EXPECT_EQ(::SendMessageW(memo, EM_GETLINECOUNT, 0, 0), line);
    // The last character stands inside the control's client area.
    const LRESULT at = ::SendMessageW(memo, EM_POSFROMCHAR, log.size() - 1, 0);
    RECT client{};
    ::GetClientRect(memo, &client);
    EXPECT_GE(static_cast<short>(HIWORD(at)), 0);
    EXPECT_LT(static_cast<short>(HIWORD(at)), client.bottom);
}

// The program's manifest, which the tests carry too: the common controls of version 6 and
// the monitor's own dots per inch, which the system has taken up.
TEST(Win32Manifest, AsksForCommonControlsSixAndPerMonitorDpi) {
    // A null module means the running program, so this is the manifest built into the test itself.
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(nullptr, found)));
    // A resource has no closing zero, so its size sets the length of the text.
    const std::string manifest(data, ::SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    // The manifest's text alone would not show that the system acted on it, so the running process
    // is asked as well.
    EXPECT_TRUE(::IsProcessDPIAware());
}

// What the system's file-open dialog showed when it came up, read while it is open.
struct OpenDialogSeen {
    bool found = false;
    // Counts from 0, as the combo box does; -1 stands until a row has been read.
    int filter = -1;
    std::wstring fileName, filterLabel;
    int filters = 0;
};
// Global because a timer's callback gets no pointer of the caller's through which it could return
// a result.
OpenDialogSeen seen;

// Runs inside the dialog's own message loop while ChooseFile is blocked. It returns at each tick
// until the dialog exists, then stops the timer, so the dialog is read and confirmed once.
void CALLBACK ConfirmOpenDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    // System dialogs share this window class, so the title picks out the right one.
    HWND dialog = ::FindWindowW(L"#32770", W(texts::kOpenDialogTitle).c_str());
    if (dialog == nullptr)
        return;
    ::KillTimer(nullptr, timer);
    seen.found = true;
    HWND types = ::GetDlgItem(dialog, cmb1);
    seen.filter = static_cast<int>(::SendMessageW(types, CB_GETCURSEL, 0, 0));
    seen.filters = static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0));
    wchar_t text[MAX_PATH] = {};
    ::SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    seen.filterLabel = text;
    HWND name = ::GetDlgItem(dialog, cmb13);
    // The name field is a combo box in one form of the dialog and a plain edit field in another,
    // so the second id is tried when the first finds nothing.
    if (name == nullptr)
        name = ::GetDlgItem(dialog, edt1);
    // Read before OK is pressed, while the field still exists. The press is posted, so this
    // callback returns before the dialog closes.
    seen.fileName = TextOf(name);
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
}

TEST(Win32FileDialog, OpensWithTheLastNameAndFilterAndGivesWhatWasConfirmed) {
    TempFolder dir;
    ASSERT_TRUE(PutFile(dir / "index.php", "<?php\r\n"));
    forms::FileDialogSettings settings;
    settings.title = texts::kOpenDialogTitle;
    settings.filters = forms::ParseFilters(texts::kOpenDialogFilter);
    settings.filter = 1;
    settings.fileName = dir / "index.php";
    seen = {};
    ::SetTimer(nullptr, 0, 100, &ConfirmOpenDialog);
    const std::optional<forms::FileChoice> choice =
        ui::win32::WindowsDialogs().ChooseFile(nullptr, settings);
    ASSERT_TRUE(seen.found) << "the dialog did not come up";
    EXPECT_EQ(seen.filters, 4);
    EXPECT_EQ(seen.filterLabel, L"Internet files (*.php*;*.htm*)");
    EXPECT_EQ(seen.filter, 1);
    EXPECT_NE(seen.fileName.find(L"index.php"), std::wstring::npos) << Utf8(seen.fileName);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->path, dir / "index.php");
    EXPECT_EQ(choice->filter, 1);
    // The four filters, in GetOpenFileNameW's form.
    static const wchar_t filters[] =
        L"Internet files (*.php*;*.htm*)\0*.php*;*.htm*\0PHP scripts (*.php*)\0*.php*\0"
        L"HTML files (*.htm*)\0*.htm*\0All files (*.*)\0*.*\0";
    EXPECT_EQ(ui::win32::DialogFilter(settings), std::wstring(filters, std::size(filters)));
}

// The installer password dialog: its fields hide what is typed, OK takes the password for the
// next Compile, whose installer is the command line's with the same password but for the salt.
TEST_F(Win32WindowsTest, ThePasswordDialogSetsThePasswordOfTheNextCompile) {
    namespace form4 = forms::form4;
    TempFolder dir;
    MakeSite(dir);
    const std::string site = dir / "site";
    Start();
    FillJob(windows_->form1, site, "shop", site + "\\index.php");
    ui::win32::TForm4& dialog = windows_->form4;
    EXPECT_EQ(TextOf(dialog.Handle()), W(texts::kPasswordDialogCaption));
    for (forms::ControlId field : {form4::TntEdit1, form4::TntEdit2})
        EXPECT_NE(::GetWindowLongW(dialog.Control(field), GWL_STYLE) & ES_PASSWORD, 0);
    dialog.Presenter().FormShow();
    // Beyond the code page: the password is hashed as UTF-8, as the command line reads it.
    const std::string password =
        "open s\xC3\xA9same \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    Type(dialog.Control(form4::TntEdit1), password);
    Type(dialog.Control(form4::TntEdit2), password);
    ::SendMessageW(dialog.Control(form4::TntButton1), BM_CLICK, 0, 0);
    EXPECT_TRUE(TextOf(dialog.Control(form4::TntEdit1)).empty());
    ASSERT_TRUE(Presenter().PasswordGate());

    ::SendMessageW(Item(form1::TntButton3), BM_CLICK, 0, 0);
    const std::string fromWindow = FileBytes(site + "\\shop_qLp.php");
    EXPECT_NE(TextOf(Item(form1::TntMemo1)).find(W(texts::kPasswordNote)), std::wstring::npos);
    ASSERT_TRUE(PutFile(dir / "password", password + "\r\n"));
    std::ostringstream out, err;
    ASSERT_EQ(cli::Run({site, "--name", "shop", "--first-file", "index.php", "--password-file",
                        dir / "password"},
                       out, err),
              0)
        << err.str();
    const auto split = [](const std::string& script) {
        const std::size_t at = script.find("\r\n$PROJ_GATE = '");
        const std::size_t end = at == std::string::npos ? at : script.find("\r\n", at + 2);
        return std::make_pair(
            at == std::string::npos ? script : script.substr(0, at) + script.substr(end),
            at == std::string::npos
                ? std::nullopt
                : packaging::ParseGateLine(script.substr(at + 2, end - at - 2)));
    };
    const auto [window, windowGate] = split(fromWindow);
    const auto [command, commandGate] = split(FileBytes(site + "\\shop_qLp.php"));
    ASSERT_TRUE(windowGate && commandGate);
    EXPECT_TRUE(window == command) << "the window's installer differs from the command line's";
    EXPECT_NE(windowGate->salt, commandGate->salt);
    EXPECT_EQ(packaging::MakePasswordGate(password, windowGate->salt), *windowGate);
    EXPECT_EQ(packaging::MakePasswordGate(password, commandGate->salt), *commandGate);

    // "No password": the next Compile writes the open installer again.
    dialog.Presenter().FormShow();
    ::SendMessageW(dialog.Control(form4::TntButton3), BM_CLICK, 0, 0);
    EXPECT_FALSE(Presenter().PasswordGate());
    ::SendMessageW(Item(form1::TntButton3), BM_CLICK, 0, 0);
    EXPECT_EQ(FileBytes(site + "\\shop_qLp.php").find("$PROJ_GATE"), std::string::npos);
}

}  // namespace
}  // namespace quillpack::wintest
