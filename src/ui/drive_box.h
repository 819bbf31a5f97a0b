#pragma once

#include <QComboBox>
#include <string>
#include <vector>

#include "forms/folder_browser.h"

namespace quillpack::ui {

using forms::Drive;
using forms::IsPseudoFileSystem;
using forms::SameDrive;

// The mounted volumes that hold folders, pseudo file systems left out, sorted by root; on
// Linux the root "/" and each mount point stand where Windows shows drive letters.
class QtVolumes final : public forms::Volumes {
  public:
    std::vector<Drive> Drives() override;
    std::string DriveOf(const std::string& folder) override;
};

// Names in the order of the user's language, as Qt's collator has it.
class QtCollation final : public forms::Collation {
  public:
    int Compare(std::string_view a, std::string_view b, LetterCase letterCase) const override;
};

// The toolkit's volumes and collation, one of each for the program.
QtVolumes& ProgramVolumes();
const QtCollation& ProgramCollation();

// The drive box: a drop-down list of drives, each shown as its root and its name.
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

  private:
    std::vector<Drive> drives_;
};

}  // namespace quillpack::ui
