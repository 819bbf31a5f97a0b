#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace quillpack::ui::win32 {

// The message boxes of the windows, all MessageBoxW with one OK, owned by `owner`.
// The plain box: the application title, no icon.
void ShowPlainMessage(HWND owner, const std::wstring& title, const std::wstring& text);
// The error box: the application title, the stop sign.
void ShowErrorMessage(HWND owner, const std::wstring& title, const std::wstring& text);

// The file-open dialog of the first-file choice (GetOpenFileNameW): one file that need not
// exist, the read-only box hidden, resizable. It keeps the name and the filter last chosen and
// opens with them next time.
class OpenFileDialog {
  public:
    // "label|patterns|label|patterns..." as the translation gives it.
    void SetFilterText(std::wstring filterText) { filterText_ = std::move(filterText); }
    void SetTitle(std::wstring title) { title_ = std::move(title); }

    // The full path confirmed, nullopt when cancelled.
    std::optional<std::wstring> Run(HWND owner);

    const std::wstring& LastName() const { return lastName_; }
    // 0-based, as the filter text lists them.
    int LastFilter() const { return lastFilter_; }
    const std::wstring& Title() const { return title_; }
    // The filters in the dialog's form: pairs ended by NULs, a NUL after the last.
    std::wstring DialogFilter() const;

  private:
    std::wstring title_;
    std::wstring filterText_;
    std::wstring lastName_;
    int lastFilter_ = 0;
};

}  // namespace quillpack::ui::win32
