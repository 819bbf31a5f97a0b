#pragma once

#include <QListWidget>
#include <string>
#include <vector>

#include "forms/folder_browser.h"

namespace quillpack::ui {

using forms::FolderRow;
using forms::FolderRows;
using forms::WayDown;

// The sub-folders of `folder`, sorted as the folder list shows them (the user's language's
// order through Qt's collator); empty when the folder cannot be listed.
std::vector<std::string> SubFolderNames(const std::string& folder);

// The folder list: the rows of its folder browser, each indented by its level with an open
// or a closed folder's icon. A double-click enters a row; a click or the arrow keys only
// highlight one.
class FolderList : public QListWidget {
    Q_OBJECT

  public:
    // Starts at the process's current folder.
    explicit FolderList(QWidget* parent = nullptr);

    forms::FolderBrowser& Browser() { return browser_; }
    const std::string& CurrentFolder() const { return browser_.CurrentFolder(); }
    const std::string& Drive() const { return browser_.Drive(); }
    const std::vector<FolderRow>& Rows() const { return browser_.Rows(); }

    bool Enter(const std::string& folder);
    bool SetDrive(const std::string& drive);
    void Refresh() { browser_.Refresh(); }

    // Shows rows, the row `current` made current.
    void ShowRows(const std::vector<forms::ListRow>& rows, int current);

  signals:
    void CurrentFolderChanged();

  private:
    // Entering, then the signal when the current folder moved.
    bool Changing(bool entered, const std::string& before);

    forms::FolderBrowser browser_;
};

}  // namespace quillpack::ui
