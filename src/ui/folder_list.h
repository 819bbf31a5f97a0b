#pragma once

#include <QListWidget>
#include <string>
#include <vector>

#include "forms/folder_browser.h"
#include "localisation/translator.h"

namespace quillpack::ui {

using forms::FolderRow;
using forms::FolderRows;
using forms::WayDown;

// The sub-folders of `folder`, sorted as the folder list shows them (the user's language's
// order through Qt's collator); empty when the folder cannot be listed.
std::vector<std::string> SubFolderNames(const std::string& folder);

// The folder list: the rows of its folder browser, each indented by its level with an open
// or a closed folder's icon. A double-click enters a row; a click, the arrow keys or a letter
// (the next row starting with it) only highlight one. Enter or Space enters the highlighted
// row, Backspace the folder above; Enter on the current folder's own row is left to the
// dialog, whose default button takes it. Screen readers hear each row's level, in the active
// language of the translator given.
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
    // The language the rows' levels are told in; the default translator's unless set.
    void SetTranslator(localisation::Translator& translator) { translator_ = &translator; }
    // Highlights the next row after the highlighted one whose name starts with `search`,
    // letter case aside, going round to the top.
    void keyboardSearch(const QString& search) override;

  signals:
    void CurrentFolderChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Entering, then the signal when the current folder moved.
    bool Changing(bool entered, const std::string& before);
    bool EnterRow(int row);

    forms::FolderBrowser browser_;
    localisation::Translator* translator_ = &localisation::DefaultTranslator();
};

}  // namespace quillpack::ui
