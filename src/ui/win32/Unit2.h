#pragma once

#include <functional>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "platform/drives.h"
#include "ui/win32/modal_window.h"

namespace quillpack::ui::win32 {

// One row of the folder list: a full path and the name shown, indented by its level.
struct FolderRow {
    std::wstring path;
    std::wstring name;
    int level = 0;
};

// The rows for `current` on the drive `root` ("C:\"): the root, each folder on the way down,
// the current folder, then `subFolders` in their order. A `current` outside `root` is shown
// as a root of its own.
std::vector<FolderRow> FolderRows(const std::wstring& root, const std::wstring& current,
                                  const std::vector<std::wstring>& subFolders);
// The sub-folders of `folder`, "." and ".." left out, sorted as the user's language sorts,
// letter case deciding only between names otherwise alike. Empty when it cannot be listed.
std::vector<std::wstring> SubFolderNames(const std::wstring& folder);

// The folder chooser: the drive box, the indented folder list and Choose, which hands the
// folder entered last (not a row only highlighted) to `choose`. It is created once and keeps
// its drive and folder from one use to the next; both start at the process's current folder.
class TForm2 final : public ModalWindow {
  public:
    enum Id : int {
        kTntLabel1 = 100,
        kDriveComboBox1,
        kDirectoryListBox1,
        kTntButton1,
        kTntButton2
    };

    // `choose` receives the chosen folder text in UTF-8.
    TForm2(HWND owner, localisation::Translator& translator,
           std::function<void(const std::string&)> choose);

    void Retranslate();
    // Makes `folder` current; false, and nothing changed, when it cannot be entered.
    bool Enter(const std::wstring& folder);
    void DriveComboBox1Change();
    void TntButton1Click();
    void TntButton2Click();

    const std::wstring& CurrentFolder() const { return current_; }
    const std::wstring& Drive() const { return drive_; }
    const std::vector<FolderRow>& Rows() const { return rows_; }
    const std::vector<platform::DriveVolume>& Drives() const { return drives_; }

  protected:
    void OnShow() override;
    void OnCommand(int id, int code) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void TranslateTexts();
    void FillDrives();
    void ShowDrive(const std::wstring& root);
    void Rebuild();
    void DrawRow(const DRAWITEMSTRUCT& item);

    localisation::Translator& translator_;
    std::function<void(const std::string&)> choose_;
    std::vector<platform::DriveVolume> drives_;
    std::wstring current_;
    std::wstring drive_;
    std::vector<FolderRow> rows_;
    std::string appliedLanguage_;
};

}  // namespace quillpack::ui::win32
