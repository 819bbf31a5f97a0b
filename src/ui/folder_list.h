#pragma once

#include <QListWidget>
#include <optional>
#include <string>
#include <vector>

#include "localisation/translator.h"

namespace quillpack::ui {

// One row of the folder list. Paths and names are 8-bit text in the platform's narrow
// encoding, so that any folder the file system holds can be entered and chosen.
struct FolderRow {
    enum class Kind {
        Open,  // the root, a folder on the way down, or the current folder
        Sub    // a sub-folder of the current folder
    };
    std::string path;
    std::string name;  // the root shows its whole path
    int level = 0;
    Kind kind = Kind::Open;

    bool operator==(const FolderRow&) const = default;
};

// The names of the folders from below `root` down to `current`; nullopt when `current` does
// not lie at or below `root`.
std::optional<std::vector<std::string>> WayDown(const std::string& root, const std::string& current,
                                                char separator);

// The sub-folders of `folder` (links to folders count), sorted as the folder list shows
// them: by name as the user's language sorts, letter case deciding only between names that
// are otherwise alike, then the bytes. Empty when the folder cannot be listed.
std::vector<std::string> SubFolderNames(const std::string& folder);

// The rows for `current` on the drive `root`: the root, each folder on the way down, the
// current folder, then its sub-folders in the given order. A `current` outside `root` is
// shown as a root of its own.
std::vector<FolderRow> FolderRows(const std::string& root, const std::string& current,
                                  const std::vector<std::string>& subFolders, char separator);

// The folder list: one current folder, its rows rebuilt whenever it changes. A double-click
// enters a row; a click, the arrow keys or a letter (the next row starting with it) only
// highlight one. Enter or Space enters the highlighted row, Backspace the folder above; Enter
// on the current folder's own row is left to the dialog, whose default button takes it.
// Entering a folder also makes it the process's current folder; a folder that cannot be
// entered leaves everything as it was. Screen readers hear each row's level, in the active
// language of `translator`.
class FolderList : public QListWidget {
    Q_OBJECT

  public:
    // Starts at the process's current folder.
    explicit FolderList(QWidget* parent = nullptr,
                        localisation::Translator& translator = localisation::DefaultTranslator());

    const std::string& CurrentFolder() const { return current_; }
    // The drive (root folder) the rows start from.
    const std::string& Drive() const { return drive_; }
    const std::vector<FolderRow>& Rows() const { return rows_; }

    // Makes `folder` the current folder; false, and nothing changed, when it cannot be
    // entered.
    bool Enter(const std::string& folder);
    // Gives the list the drive `drive`. On another drive than its own it enters the folder
    // that the process keeps as that drive's current one, normally its root.
    bool SetDrive(const std::string& drive);
    // Lists the current folder's sub-folders again.
    void Refresh();
    // Highlights the next row after the highlighted one whose name starts with `search`,
    // letter case aside, going round to the top.
    void keyboardSearch(const QString& search) override;

  signals:
    void CurrentFolderChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool EnterOnDrive(const std::string& folder, const std::string& drive);
    void Rebuild();
    // The row of the current folder: the last of the root and the folders on the way down.
    int CurrentFolderRow() const;

    localisation::Translator& translator_;

    std::string current_;
    std::string drive_;
    std::vector<FolderRow> rows_;
};

}  // namespace quillpack::ui
