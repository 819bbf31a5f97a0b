#pragma once

#include "forms/folder_browser.h"
#include "forms/folder_chooser.h"
#include "ui/win32/form_window.h"

namespace quillpack::ui::win32 {

// The system's drives for the drive box: GetLogicalDriveStrings and the volumes' names.
class SystemVolumes final : public forms::Volumes {
  public:
    std::vector<forms::Drive> Drives() override;
    std::string DriveOf(const std::string& folder) override;
};

// Folder names as the user's language sorts them (CompareStringEx).
class SystemCollation final : public forms::Collation {
  public:
    int Compare(std::string_view a, std::string_view b, LetterCase letterCase) const override;
};

// The folder chooser on Win32: the drive box, the indented folder list (a double-click
// enters a row) and Choose and Cancel. Created once, hidden between uses.
class TForm2 final : public FormWindow {
  public:
    TForm2(HWND owner, forms::Services services, SystemDialogs& dialogs, MessagePump& pump);

    forms::FolderChooser& Presenter() { return presenter_; }
    forms::FolderBrowser& Browser() { return browser_; }

    // The folder list's keys, as the Qt window has them: Enter and Space enter the highlighted
    // row, Backspace the folder above; Enter on the current folder's row chooses it. True
    // where the key was used.
    bool FolderListKey(WPARAM key);
    bool EntersHighlightedRow() const;

  protected:
    void OnShowModal() override { presenter_.FormShow(); }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // The window exists before its presenter, which talks to it from its first line.
    bool built_;
    SystemVolumes volumes_;
    SystemCollation collation_;
    forms::FolderBrowser browser_;
    forms::FolderChooser presenter_;
};

}  // namespace quillpack::ui::win32
