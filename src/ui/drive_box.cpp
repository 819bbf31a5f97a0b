#include "ui/drive_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "ui/native_text.h"

namespace quillpack::ui {

namespace {

std::string NativeRoot(const QString& root) {
    QString text = QDir::toNativeSeparators(root);
    // Qt gives mount points without a trailing separator, except the drive roots of Windows.
    if (text.size() > 1 && text.endsWith(QDir::separator()) && !text.endsWith(u":\\"))
        text.chop(1);
    return ToNative(text);
}

// The toolkit's own interface for a drop-down list names it after the drive it shows on
// Linux; this one keeps the name for what the box is for.
class DriveBoxInterface final : public QAccessibleWidget {
  public:
    explicit DriveBoxInterface(DriveBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return Box()->currentText();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Box()->view()->isVisible();
        return state;
    }
    // The one child is the list of drives.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == Box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction()) {
            QAccessibleWidget::doAction(action);
        } else if (Box()->view()->isVisible()) {
            Box()->hidePopup();
        } else {
            Box()->showPopup();
        }
    }

  private:
    DriveBox* Box() const { return static_cast<DriveBox*>(widget()); }
};

QAccessibleInterface* DriveBoxInterfaceFor(const QString& className, QObject* object) {
    if (className != QLatin1String(DriveBox::staticMetaObject.className()))
        return nullptr;
    auto* box = qobject_cast<DriveBox*>(object);
    return box != nullptr ? new DriveBoxInterface(box) : nullptr;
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
        if (!std::filesystem::is_directory(root, error))
            continue;
        const bool seen = std::any_of(drives.begin(), drives.end(),
                                      [&](const Drive& drive) { return drive.root == root; });
        if (!seen)
            drives.push_back({root, volume.name().toStdString()});
    }
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

std::string QtVolumes::DriveOf(const std::string& folder) {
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
    static const bool installed = [] {
        QAccessible::installFactory(DriveBoxInterfaceFor);
        return true;
    }();
    (void)installed;
    SetDrives(ProgramVolumes().Drives());
}

void DriveBox::keyPressEvent(QKeyEvent* event) {
    // Where the toolkit would switch drives at once, the list opens and waits for a choice.
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            showPopup();
            event->accept();
            return;
        default:
            break;
    }
    const QString text = event->text();
    const bool letter = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (letter) {
        showPopup();
        view()->keyboardSearch(text);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DriveBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void DriveBox::SetDrives(std::vector<Drive> drives) {
    drives_ = std::move(drives);
    clear();
    for (const Drive& drive : drives_)
        addItem(QString::fromStdString(forms::DriveText(drive)));
    setCurrentIndex(-1);
}

void DriveBox::SelectDrive(const std::string& root) {
    const auto found = std::find_if(drives_.begin(), drives_.end(), [&](const Drive& drive) {
        return SameDrive(drive.root, root);
    });
    setCurrentIndex(found == drives_.end() ? -1 : static_cast<int>(found - drives_.begin()));
}

std::string DriveBox::SelectedDrive() const {
    const int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(drives_.size()))
        return {};
    return drives_[static_cast<std::size_t>(index)].root;
}

}  // namespace quillpack::ui
