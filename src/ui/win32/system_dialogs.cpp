#include "ui/win32/system_dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace quillpack::ui::win32 {

void ShowPlainMessage(HWND owner, const std::wstring& title, const std::wstring& text) {
    ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
}

void ShowErrorMessage(HWND owner, const std::wstring& title, const std::wstring& text) {
    ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

std::wstring OpenFileDialog::DialogFilter() const {
    std::wstring filter = filterText_;
    for (wchar_t& c : filter) {
        if (c == L'|')
            c = L'\0';
    }
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

std::optional<std::wstring> OpenFileDialog::Run(HWND owner) {
    const std::wstring filter = DialogFilter();
    // Room for any path the wide calls take.
    std::vector<wchar_t> name(32768, L'\0');
    lastName_.copy(name.data(), std::min(lastName_.size(), name.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(lastFilter_ + 1);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (!::GetOpenFileNameW(&dialog))
        return std::nullopt;
    lastName_ = name.data();
    if (dialog.nFilterIndex > 0)
        lastFilter_ = static_cast<int>(dialog.nFilterIndex) - 1;
    return lastName_;
}

}  // namespace quillpack::ui::win32
