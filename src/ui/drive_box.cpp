/*
 * Lists mounted volumes as drives, finds the drive of a folder, compares names by locale and shows
 * the drives in a combo box. Roots pass through NativeRoot both when listed and when looked up, so
 * the two forms can be compared. The box keeps its items in the same order as drives_, which lets
 * an index stand for a drive.
 */
#include "ui/drive_box.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <filesystem>

#include "ui/native_text.h"

namespace quillpack::ui {

namespace {

// "/mnt/data/" becomes "/mnt/data"; "/" is kept by the length test and "C:\" by its ending.
std::string NativeRoot(const QString& root) {
    QString text = QDir::toNativeSeparators(root);
    // Qt gives mount points without a trailing separator, except the drive roots of Windows.
    if (text.size() > 1 && text.endsWith(QDir::separator()) && !text.endsWith(u":\\"))
        text.chop(1);
    return ToNative(text);
}

}  // namespace

std::vector<Drive> QtVolumes::Drives() {
    std::vector<Drive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid())
            continue;
        const std::string root = NativeRoot(volume.rootPath());
        if (IsPseudoFileSystem(volume.fileSystemType().toStdString(), root))
            continue;
        // Containers mount single files (/etc/hosts) as volumes of their own.
        std::error_code error;
        // With the error code a root that cannot be examined gives false instead of throwing, and
        // is skipped.
        if (!std::filesystem::is_directory(root, error))
            continue;
        // One root can be mounted more than once; the first entry wins.
        const bool seen = std::any_of(drives.begin(), drives.end(),
                                      [&](const Drive& drive) { return drive.root == root; });
        if (!seen)
            drives.push_back({root, volume.name().toStdString()});
    }
    // Plain byte order, not the user's collation, so capitals come before small letters.
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

std::string QtVolumes::DriveOf(const std::string& folder) {
    // The folder is in the file system's own encoding, so it is decoded as a file name, not as
    // UTF-8.
    const QStorageInfo volume(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (volume.isValid() && !volume.rootPath().isEmpty())
        return NativeRoot(volume.rootPath());
    // A name Qt cannot read back: the listed volume that holds it.
    return forms::DriveHolding(Drives(), folder, QDir::separator().toLatin1());
}

int QtCollation::Compare(std::string_view a, std::string_view b, LetterCase letterCase) const {
    QCollator collator;
    collator.setCaseSensitivity(letterCase == LetterCase::Ignored ? Qt::CaseInsensitive
                                                                  : Qt::CaseSensitive);
    return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
}

QtVolumes& ProgramVolumes() {
    static QtVolumes volumes;
    return volumes;
}

const QtCollation& ProgramCollation() {
    static const QtCollation collation;
    return collation;
}

DriveBox::DriveBox(QWidget* parent) : QComboBox(parent) {
    SetDrives(ProgramVolumes().Drives());
}

void DriveBox::SetDrives(std::vector<Drive> drives) {
    drives_ = std::move(drives);
    clear();
    for (const Drive& drive : drives_)
        addItem(QString::fromStdString(forms::DriveText(drive)));
    // Qt selects the first item added to an empty combo box; this puts it back to no drive shown.
    setCurrentIndex(-1);
}

void DriveBox::SelectDrive(const std::string& root) {
    const auto found = std::find_if(drives_.begin(), drives_.end(), [&](const Drive& drive) {
        return SameDrive(drive.root, root);
    });
    // The position in drives_ is the item's index: a match on the third drive selects 2, no match
    // -1.
    setCurrentIndex(found == drives_.end() ? -1 : static_cast<int>(found - drives_.begin()));
}

std::string DriveBox::SelectedDrive() const {
    const int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(drives_.size()))
        return {};
    return drives_[static_cast<std::size_t>(index)].root;
}

}  // namespace quillpack::ui
