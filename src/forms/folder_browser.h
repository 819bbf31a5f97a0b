#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/view.h"

namespace quillpack::forms {

// A mounted volume as the drive box shows it. `root` is 8-bit text in the platform's
// separators ("/", "/media/stick", "C:\").
struct Drive {
    std::string root;
    std::string label;  // the volume's name (UTF-8), empty when it has none

    bool operator==(const Drive&) const = default;
};

// The system's drives, as the front end's toolkit or the system lists them.
class Volumes {
  public:
    virtual ~Volumes() = default;
    // The volumes that hold folders, sorted by root.
    virtual std::vector<Drive> Drives() = 0;
    // The root of the volume holding `folder`.
    virtual std::string DriveOf(const std::string& folder) = 0;
};

// The order of names as the user's language sorts them, which only the toolkit or the
// system knows. Returns <0, 0 or >0.
class Collation {
  public:
    enum class LetterCase { Ignored, Counted };
    virtual ~Collation() = default;
    virtual int Compare(std::string_view a, std::string_view b, LetterCase letterCase) const = 0;
};

// Whether a mount is one of the kernel's or the system's own file systems (proc, sysfs,
// cgroup, device and runtime areas), which hold no user's files.
bool IsPseudoFileSystem(std::string_view type, std::string_view root);
// Whether two drive roots name the same drive; Windows ignores letter case.
bool SameDrive(std::string_view a, std::string_view b);
// The drive among `drives` that holds `folder`: the one with the longest root the folder lies
// at or below; empty when none does.
std::string DriveHolding(const std::vector<Drive>& drives, const std::string& folder,
                         char separator);
// The drive box's row: the root, and the name in brackets when the volume has one.
std::string DriveText(const Drive& drive);

// One row of the folder list. Paths and names are 8-bit text, so that any folder the file
// system holds can be entered and chosen.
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
// Names sorted as the folder list shows them: as the user's language sorts them, letter case
// deciding only between names that are otherwise alike, then the bytes.
void SortFolderNames(std::vector<std::string>& names, const Collation& collation);
// The sub-folders of `folder` (links to folders count), sorted by SortFolderNames. Empty
// when the folder cannot be listed.
std::vector<std::string> SubFolderNames(const std::string& folder, const Collation& collation);
// The rows for `current` on the drive `root`: the root, each folder on the way down, the
// current folder, then its sub-folders in the given order. A `current` outside `root` is
// shown as a root of its own.
std::vector<FolderRow> FolderRows(const std::string& root, const std::string& current,
                                  const std::vector<std::string>& subFolders, char separator);
// The rows as a list control shows them (UTF-8 names, levels, open or closed).
std::vector<ListRow> FolderListRows(const std::vector<FolderRow>& rows);
// The row shown current: the last open one.
int CurrentFolderRow(const std::vector<FolderRow>& rows);

// The folder list's model: one current folder, its rows rebuilt whenever it changes.
// Entering a folder also makes it the process's current folder; a folder that cannot be
// entered leaves everything as it was.
class FolderBrowser {
  public:
    // Starts at the process's current folder; when that is gone, at the home folder, else
    // at the root.
    FolderBrowser(Volumes& volumes, const Collation& collation);

    // Told at once, so the list shows the present rows, and after every change of them.
    void SetListener(std::function<void()> rowsChanged);

    const std::string& CurrentFolder() const { return current_; }
    // The drive (root folder) the rows start from.
    const std::string& Drive() const { return drive_; }
    const std::vector<FolderRow>& Rows() const { return rows_; }

    // Makes `folder` the current folder; false, and nothing changed, when it cannot be
    // entered.
    bool Enter(const std::string& folder);
    // Enters the row's folder (a double-click on it).
    bool EnterRow(int row);
    // Gives the list the drive `drive`. On another drive than its own it enters the folder
    // that the process keeps as that drive's current one, normally its root.
    bool SetDrive(const std::string& drive);
    // Lists the current folder's sub-folders again.
    void Refresh();

  private:
    bool EnterOnDrive(const std::string& folder, const std::string& drive);
    void Rebuild();

    Volumes& volumes_;
    const Collation& collation_;
    std::function<void()> listener_;
    std::string current_;
    std::string drive_;
    std::vector<FolderRow> rows_;
};

}  // namespace quillpack::forms
