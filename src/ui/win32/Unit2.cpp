#include "ui/win32/Unit2.h"

#include <algorithm>
#include <cwctype>

#include "localisation/interface_texts.h"
#include "platform/wide_text.h"
#include "ui/win32/fonts.h"

namespace quillpack::ui::win32 {

namespace texts = localisation::texts;

namespace {

constexpr int kRowHeight = 16;
constexpr int kIndent = 8;

// "C:\" for a path on a drive letter, empty for a network path.
std::wstring RootOf(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]))
        return {path[0], L':', L'\\'};
    return {};
}

bool SameDrive(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    return folder.ends_with(L'\\') ? folder + name : folder + L'\\' + name;
}

int Compare(const std::wstring& a, const std::wstring& b, DWORD flags) {
    return ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, flags, a.c_str(), static_cast<int>(a.size()),
                             b.c_str(), static_cast<int>(b.size()), nullptr, nullptr, 0) -
           CSTR_EQUAL;
}

}  // namespace

std::vector<FolderRow> FolderRows(const std::wstring& root, const std::wstring& current,
                                  const std::vector<std::wstring>& subFolders) {
    std::vector<FolderRow> rows;
    const bool onDrive = !root.empty() && current.size() >= root.size() &&
                         SameDrive(current.substr(0, root.size()), root);
    if (onDrive) {
        rows.push_back({root, root, 0});
        std::size_t start = root.size();
        while (start < current.size()) {
            std::size_t end = current.find(L'\\', start);
            if (end == std::wstring::npos)
                end = current.size();
            if (end > start) {
                const std::wstring name = current.substr(start, end - start);
                rows.push_back({Join(rows.back().path, name), name, rows.back().level + 1});
            }
            start = end + 1;
        }
    } else {
        rows.push_back({current, current, 0});
    }
    const int level = rows.back().level + 1;
    for (const std::wstring& name : subFolders)
        rows.push_back({Join(current, name), name, level});
    return rows;
}

std::vector<std::wstring> SubFolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileExW(Join(folder, L"*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchLimitToDirectories, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        if (const int order = Compare(a, b, NORM_IGNORECASE))
            return order < 0;
        if (const int order = Compare(a, b, 0))
            return order < 0;
        return a < b;
    });
    return names;
}

TForm2::TForm2(HWND owner, localisation::Translator& translator,
               std::function<void(const std::string&)> choose)
    : translator_(translator), choose_(std::move(choose)) {
    using K = ControlKind;
    CreateDialogWindow(L"QuillpackFolderChooser", 212, 265, owner,
                       {{kTntLabel1, K::Label, 8, 8, 123, 13, texts::kFolderChooserLabel, ""},
                        {kDriveComboBox1, K::DropDownList, 8, 32, 193, 19, "", ""},
                        {kDirectoryListBox1, K::FolderList, 8, 56, 193, 169, "", ""},
                        {kTntButton1, K::Button, 144, 232, 59, 25, texts::kCancel, ""},
                        {kTntButton2, K::DefaultButton, 64, 232, 67, 25, texts::kChoose, ""}},
                       kTntButton2);
    TranslateTexts();
    FillDrives();
    current_ = platform::WideFromUtf8(platform::CurrentFolder());
    drive_ = RootOf(current_);
    ShowDrive(drive_);
    Rebuild();
}

void TForm2::TranslateTexts() {
    for (const ControlPlace& place : Places()) {
        if (!place.caption.empty())
            SetControlText(Handle(), place.id, translator_.Translate(place.caption));
    }
    ::SetWindowTextW(
        Handle(),
        platform::WideFromUtf8(translator_.Translate(texts::kFolderChooserCaption)).c_str());
    FitLabels(Handle(), Places());
    appliedLanguage_ = translator_.ActiveLanguage();
}

void TForm2::Retranslate() {
    if (appliedLanguage_ != translator_.ActiveLanguage())
        TranslateTexts();
}

void TForm2::FillDrives() {
    drives_ = platform::ListDrives();
    HWND box = ::GetDlgItem(Handle(), kDriveComboBox1);
    ::SendMessageW(box, CB_RESETCONTENT, 0, 0);
    for (const platform::DriveVolume& drive : drives_) {
        std::string text = drive.root;
        if (!drive.label.empty())
            text += " [" + drive.label + "]";
        ::SendMessageW(box, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(platform::WideFromUtf8(text).c_str()));
    }
}

void TForm2::ShowDrive(const std::wstring& root) {
    int index = -1;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (!root.empty() && SameDrive(platform::WideFromUtf8(drives_[i].root), root))
            index = static_cast<int>(i);
    }
    ::SendDlgItemMessageW(Handle(), kDriveComboBox1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TForm2::Enter(const std::wstring& folder) {
    if (!platform::EnterCurrentFolder(platform::Utf8FromWide(folder)))
        return false;
    // The system's own form of the folder: letter case and separators as it reports them.
    current_ = platform::WideFromUtf8(platform::CurrentFolder());
    drive_ = RootOf(current_);
    Rebuild();
    return true;
}

void TForm2::Rebuild() {
    rows_ = FolderRows(drive_, current_, SubFolderNames(current_));
    HWND list = ::GetDlgItem(Handle(), kDirectoryListBox1);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const FolderRow& row : rows_)
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
    // The current folder is the last open row, before the sub-folders.
    std::size_t currentRow = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].path == current_)
            currentRow = i;
    }
    ::SendMessageW(list, LB_SETCURSEL, currentRow, 0);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void TForm2::DriveComboBox1Change() {
    const LRESULT index = ::SendDlgItemMessageW(Handle(), kDriveComboBox1, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size())
        return;
    const std::wstring root = platform::WideFromUtf8(drives_[static_cast<std::size_t>(index)].root);
    if (!drive_.empty() && SameDrive(root, drive_))
        return;
    // A drive that cannot be entered leaves the list where it was; the box keeps the new one.
    Enter(platform::WideFromUtf8(platform::DriveCurrentFolder(platform::Utf8FromWide(root))));
}

void TForm2::TntButton1Click() {
    CloseDialog();
}

void TForm2::TntButton2Click() {
    if (choose_)
        choose_(platform::Utf8FromWide(current_));
    CloseDialog();
}

void TForm2::OnShow() {
    // Folders and drives made or removed since the last use show up.
    FillDrives();
    ShowDrive(drive_);
    Rebuild();
}

void TForm2::OnCommand(int id, int code) {
    switch (id) {
        case kDriveComboBox1:
            // A pick in the open list counts when it closes; arrow keys on the closed box at once.
            if ((code == CBN_SELCHANGE &&
                 !::SendDlgItemMessageW(Handle(), kDriveComboBox1, CB_GETDROPPEDSTATE, 0, 0)) ||
                code == CBN_CLOSEUP)
                DriveComboBox1Change();
            break;
        case kDirectoryListBox1:
            if (code == LBN_DBLCLK) {
                const LRESULT row =
                    ::SendDlgItemMessageW(Handle(), kDirectoryListBox1, LB_GETCURSEL, 0, 0);
                if (row >= 0 && static_cast<std::size_t>(row) < rows_.size() &&
                    !Enter(rows_[static_cast<std::size_t>(row)].path))
                    Rebuild();
            }
            break;
        case kTntButton1:
            if (code == BN_CLICKED)
                TntButton1Click();
            break;
        case kTntButton2:
            if (code == BN_CLICKED)
                TntButton2Click();
            break;
        default:
            break;
    }
}

void TForm2::DrawRow(const DRAWITEMSTRUCT& item) {
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= rows_.size())
        return;
    const FolderRow& row = rows_[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ before = ::SelectObject(dc, WindowFont(Dpi()));
    RECT text = item.rcItem;
    text.left += Scale(2 + row.level * kIndent);
    ::DrawTextW(dc, row.name.c_str(), static_cast<int>(row.name.size()), &text,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, before);
    if (item.itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &item.rcItem);
}

LRESULT TForm2::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                static_cast<UINT>(Scale(kRowHeight));
            return TRUE;
        case WM_DRAWITEM:
            if (wParam == kDirectoryListBox1) {
                DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            break;
        default:
            break;
    }
    return ModalWindow::OnMessage(message, wParam, lParam);
}

}  // namespace quillpack::ui::win32
