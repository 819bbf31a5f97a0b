#include "ui/win32/Unit2.h"

#include <commctrl.h>

#include "forms/layouts.h"
#include "platform/drives.h"
#include "platform/text_encoding.h"

namespace quillpack::ui::win32 {

using namespace forms::form2;

namespace {

LRESULT CALLBACK FolderListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR form) {
    auto& chooser = *reinterpret_cast<TForm2*>(form);
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter is the list's own while it enters a row; else the dialog's.
            LRESULT code = ::DefSubclassProc(list, message, wParam, lParam);
            const auto* key = reinterpret_cast<const MSG*>(lParam);
            if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN &&
                chooser.EntersHighlightedRow())
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_KEYDOWN:
            if (::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0 &&
                chooser.FolderListKey(wParam))
                return 0;
            break;
        case WM_CHAR:
            // Their characters would search the rows for a name that starts with them.
            if (wParam == L' ' || wParam == L'\b' || wParam == L'\r')
                return 0;
            break;
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(list, &FolderListProcedure, 1);
            break;
        default:
            break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

}  // namespace

// Only the root is converted to native text; the label is passed on as it comes.
std::vector<forms::Drive> SystemVolumes::Drives() {
    std::vector<forms::Drive> drives;
    for (const platform::DriveVolume& volume : platform::ListDrives())
        drives.push_back({platform::Utf8ToNative(volume.root), volume.label});
    return drives;
}

std::string SystemVolumes::DriveOf(const std::string& folder) {
    return platform::Utf8ToNative(platform::VolumeRootOf(platform::NativeToUtf8(folder)));
}

// CompareStringEx answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL, which is
// 2, gives -1, 0 or 1.
int SystemCollation::Compare(std::string_view a, std::string_view b, LetterCase letterCase) const {
    const std::wstring x = platform::WideFromUtf8(platform::NativeToUtf8(a));
    const std::wstring y = platform::WideFromUtf8(platform::NativeToUtf8(b));
    const DWORD flags = letterCase == LetterCase::Ignored ? NORM_IGNORECASE : 0;
    return ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, flags, x.c_str(), static_cast<int>(x.size()),
                             y.c_str(), static_cast<int>(y.size()), nullptr, nullptr, 0) -
           CSTR_EQUAL;
}

TForm2::TForm2(HWND owner, forms::Services services, SystemDialogs& dialogs, MessagePump& pump)
    : FormWindow(forms::FolderChooserLayout(), dialogs, pump),
      built_(Build(L"QuillpackFolderChooser", owner, nullptr)),
      browser_(volumes_, collation_),
      presenter_(*this, std::move(services), volumes_, browser_) {
    browser_.SetListener([this] {
        platform::KeepAsDriveFolder(platform::NativeToUtf8(browser_.CurrentFolder()));
        SetRows(DirectoryListBox1, forms::FolderListRows(browser_.Rows()),
                forms::CurrentFolderRow(browser_.Rows()));
    });
    SetCommandSink(forms::CommandsTo(presenter_));
    ::SetWindowSubclass(Control(DirectoryListBox1), &FolderListProcedure, 1,
                        reinterpret_cast<DWORD_PTR>(this));
    presenter_.FormCreate();
}

bool TForm2::EntersHighlightedRow() const {
    const int row = CurrentRow(DirectoryListBox1);
    return row >= 0 && row != forms::CurrentFolderRow(browser_.Rows());
}

bool TForm2::FolderListKey(WPARAM key) {
    switch (key) {
        case VK_RETURN:
        case VK_SPACE:
            if (EntersHighlightedRow()) {
                browser_.EnterRow(CurrentRow(DirectoryListBox1));
                return true;
            }
            return key == VK_SPACE;
        case VK_BACK:
            if (const int current = forms::CurrentFolderRow(browser_.Rows()); current > 0)
                browser_.EnterRow(current - 1);
            return true;
        default:
            return false;
    }
}

LRESULT TForm2::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A double-click enters the row: the folder list's own doing, as the Qt list's is.
    if (message == WM_COMMAND && LOWORD(wParam) == Win32Id(DirectoryListBox1) &&
        HIWORD(wParam) == LBN_DBLCLK) {
        browser_.EnterRow(CurrentRow(DirectoryListBox1));
        return 0;
    }
    return FormWindow::OnMessage(message, wParam, lParam);
}

}  // namespace quillpack::ui::win32
