#include "ui/win32/system_dialogs.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/text_encoding.h"
#include "ui/win32/frame_fit.h"

namespace quillpack::ui::win32 {

namespace {

std::wstring W(const std::string& utf8) {
    return platform::WideFromUtf8(utf8);
}

}  // namespace

void WindowsDialogs::ShowMessage(HWND owner, const std::string& text) {
    const CaptionFittingBoxes fitting;
    ::MessageBoxW(owner, W(text).c_str(), W(kApplicationTitle).c_str(), MB_OK);
}

void WindowsDialogs::ShowError(HWND owner, const std::string& text) {
    const CaptionFittingBoxes fitting;
    ::MessageBoxW(owner, W(text).c_str(), W(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

void WindowsDialogs::ShowWarning(HWND owner, const std::string& caption, const std::string& text) {
    const CaptionFittingBoxes fitting;
    ::MessageBoxW(owner, W(text).c_str(), W(caption).c_str(), MB_OK | MB_ICONERROR);
}

bool WindowsDialogs::AskYesNo(HWND owner, const std::string& text) {
    return ::MessageBoxW(owner, W(text).c_str(), W(kApplicationTitle).c_str(),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The label "Scripts" with the patterns *.php and *.inc gives "Scripts (*.php;*.inc)", NUL,
// "*.php;*.inc", NUL.
std::wstring DialogFilter(const forms::FileDialogSettings& settings) {
    std::wstring filter;
    for (const forms::FileFilter& entry : settings.filters) {
        std::string patterns;
        for (const std::string& pattern : entry.patterns)
            patterns += (patterns.empty() ? "" : ";") + pattern;
        // The system's dialog shows the label alone: the patterns go back into it, as the
        // filter text writes them.
        filter += W(entry.label + " (" + patterns + ")") + L'\0' + W(patterns) + L'\0';
    }
    // The dialog reads pairs until it meets an empty string, which this second NUL in a row makes.
    filter.push_back(L'\0');
    return filter;
}

std::optional<forms::FileChoice> WindowsDialogs::ChooseFile(
    HWND owner, const forms::FileDialogSettings& settings) {
    // The structure below holds bare pointers into these strings, so they must live until
    // GetOpenFileNameW returns.
    const std::wstring filter = DialogFilter(settings);
    const std::wstring title = W(settings.title);
    const std::wstring last = W(platform::NativeToUtf8(settings.fileName));
    // Room for any path the wide calls take.
    std::vector<wchar_t> name(32768, L'\0');
    // A longer name is cut at 32767 characters, so the last zero of the buffer stays as its end.
    last.copy(name.data(), std::min(last.size(), name.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    // Windows counts filters from 1, the settings from 0: filter 2 goes in as 3 and comes back as
    // 2.
    dialog.nFilterIndex = static_cast<DWORD>(settings.filter + 1);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // One file that need not exist, the read-only box hidden, resizable.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    // A dialog that fails to open also gives FALSE here, and so counts as cancelled.
    if (!::GetOpenFileNameW(&dialog))
        return std::nullopt;
    forms::FileChoice choice;
    choice.path = platform::Utf8ToNative(platform::Utf8FromWide(name.data()));
    choice.filter = dialog.nFilterIndex > 0 ? static_cast<int>(dialog.nFilterIndex) - 1 : 0;
    return choice;
}

void ShellDesktop::OpenAddress(const std::string& address) {
    ::ShellExecuteW(owner_, L"open", W(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace quillpack::ui::win32
