#pragma once

#include <QComboBox>
#include <string>
#include <string_view>
#include <vector>

namespace quillpack::ui {

// A mounted volume as the drive box shows it. `root` is 8-bit text in the platform's narrow
// encoding, in the platform's separators ("/", "/media/stick", "C:\").
struct Drive {
    std::string root;
    QString label;  // the volume's name, empty when it has none
};

// Whether a mount is one of the kernel's or the system's own file systems (proc, sysfs,
// cgroup, device and runtime areas), which hold no user's files.
bool IsPseudoFileSystem(std::string_view type, std::string_view root);
// The mounted volumes that hold folders, pseudo file systems left out, sorted by root.
std::vector<Drive> MountedDrives();
// The root of the volume holding `folder`.
std::string DriveOf(const std::string& folder);
// Whether two drive roots name the same drive; Windows ignores letter case.
bool SameDrive(std::string_view a, std::string_view b);

// The drive box: a drop-down list of drives, each shown as its root and its name. The drive
// shown changes only when the user picks one in the opened list (a click, or Enter once the
// list is open): the arrow keys, Home, End and a letter open the list instead of switching
// drives at once, and the wheel leaves the box as it is. Screen readers hear the box by its
// name (its accessible name, else the label that names it) and the drive as its value.
class DriveBox : public QComboBox {
    Q_OBJECT

  public:
    // Lists the mounted volumes.
    explicit DriveBox(QWidget* parent = nullptr);

    void SetDrives(std::vector<Drive> drives);
    const std::vector<Drive>& Drives() const { return drives_; }
    // Shows `root`, or no drive when it is not in the list.
    void SelectDrive(const std::string& root);
    // The drive shown; empty when none is.
    std::string SelectedDrive() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    std::vector<Drive> drives_;
};

}  // namespace quillpack::ui
