#include "ui/folder_list.h"

#include <QCollator>
#include <QDir>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <filesystem>

#include "localisation/interface_texts.h"
#include "packaging/compile_run.h"
#include "packaging/fill_in.h"
#include "platform/native_file_system.h"
#include "platform/text_encoding.h"
#include "ui/drive_box.h"

namespace quillpack::ui {

namespace {

constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kRowHeight = 16;
constexpr int kIndent = 8;

char Separator() {
    return platform::NativeFileSystem().Separator();
}

QString Display(const std::string& native) {
    return QString::fromLocal8Bit(native);
}

// Each row indented by its level, as a tree drawn flat.
class FolderRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(index.data(kLevelRole).toInt() * kIndent, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += index.data(kLevelRole).toInt() * kIndent;
        size.setHeight(kRowHeight);
        return size;
    }
};

// A row that tells screen readers how deep its folder lies, in the language active when they
// ask.
class FolderItem final : public QListWidgetItem {
  public:
    FolderItem(const QIcon& icon, const QString& text, int level,
               localisation::Translator& translator, QListWidget* list)
        : QListWidgetItem(icon, text, list), translator_(translator) {
        setData(kLevelRole, level);
    }

    QVariant data(int role) const override {
        if (role != Qt::AccessibleDescriptionRole)
            return QListWidgetItem::data(role);
        const int level = QListWidgetItem::data(kLevelRole).toInt();
        return QString::fromStdString(packaging::FillIn(
            translator_.Translate(localisation::texts::kFolderLevel), std::to_string(level + 1)));
    }

  private:
    localisation::Translator& translator_;
};

}  // namespace

std::optional<std::vector<std::string>> WayDown(const std::string& root, const std::string& current,
                                                char separator) {
    std::vector<std::string> names;
    if (current == root)
        return names;
    std::string prefix = root;
    if (prefix.empty() || prefix.back() != separator)
        prefix += separator;
    if (!current.starts_with(prefix))
        return std::nullopt;
    std::size_t start = prefix.size();
    while (start < current.size()) {
        std::size_t end = current.find(separator, start);
        if (end == std::string::npos)
            end = current.size();
        if (end > start)
            names.push_back(current.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::vector<std::string> SubFolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored))
            names.push_back(it->path().filename().string());
    }
    // Sorted as the user's language sorts; the bytes decide between names that read alike.
    std::vector<std::pair<QString, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names)
        keyed.emplace_back(Display(name), std::move(name));
    QCollator caseless;
    caseless.setCaseSensitivity(Qt::CaseInsensitive);
    const QCollator exact;
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        if (int order = caseless.compare(a.first, b.first))
            return order < 0;
        if (int order = exact.compare(a.first, b.first))
            return order < 0;
        return a.second < b.second;
    });
    names.clear();
    for (auto& [shown, name] : keyed)
        names.push_back(std::move(name));
    return names;
}

std::vector<FolderRow> FolderRows(const std::string& root, const std::string& current,
                                  const std::vector<std::string>& subFolders, char separator) {
    const auto way = WayDown(root, current, separator);
    const std::string& top = way ? root : current;
    std::vector<FolderRow> rows{{top, top, 0, FolderRow::Kind::Open}};
    if (way) {
        for (const std::string& name : *way) {
            rows.push_back({packaging::JoinPath(rows.back().path, name, separator), name,
                            rows.back().level + 1, FolderRow::Kind::Open});
        }
    }
    const int level = rows.back().level + 1;
    for (const std::string& name : subFolders)
        rows.push_back(
            {packaging::JoinPath(current, name, separator), name, level, FolderRow::Kind::Sub});
    return rows;
}

FolderList::FolderList(QWidget* parent, localisation::Translator& translator)
    : QListWidget(parent), translator_(translator) {
    setItemDelegate(new FolderRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.row() >= 0 && index.row() < static_cast<int>(rows_.size()))
            Enter(rows_[static_cast<std::size_t>(index.row())].path);
    });

    std::error_code error;
    const std::filesystem::path start = std::filesystem::current_path(error);
    current_ = error ? std::string() : platform::FolderText(start.string());
    if (current_.empty()) {
        // The process's folder is gone: the home folder, else the root, stands in.
        if (!Enter(QDir::homePath().toLocal8Bit().toStdString()))
            Enter(QDir::rootPath().toLocal8Bit().toStdString());
        return;
    }
    drive_ = DriveOf(current_);
    Rebuild();
}

bool FolderList::Enter(const std::string& folder) {
    return EnterOnDrive(folder, drive_);
}

bool FolderList::SetDrive(const std::string& drive) {
    if (SameDrive(drive, drive_))
        return true;
#ifdef _WIN32
    // "D:" without a separator is the folder the process keeps as that drive's current one.
    std::string target = drive;
    if (target.size() == 3 && target[1] == ':')
        target.pop_back();
    return EnterOnDrive(target, drive);
#else
    return EnterOnDrive(drive, drive);
#endif
}

bool FolderList::EnterOnDrive(const std::string& folder, const std::string& drive) {
    if (folder.empty())
        return false;
    std::error_code error;
    const std::filesystem::path before = std::filesystem::current_path(error);
    std::filesystem::current_path(folder, error);
    if (error)
        return false;
    std::string entered = platform::FolderText(std::filesystem::current_path(error).string());
    if (entered.empty()) {
        // Gone the moment it was entered: the process goes back where it was.
        std::filesystem::current_path(before, error);
        return false;
    }
    current_ = std::move(entered);
    // A link may lead onto another volume; the rows then start at that volume's root.
    drive_ = WayDown(drive, current_, Separator()) ? drive : DriveOf(current_);
    Rebuild();
    emit CurrentFolderChanged();
    return true;
}

void FolderList::Refresh() {
    Rebuild();
}

int FolderList::CurrentFolderRow() const {
    int row = 0;
    while (row + 1 < static_cast<int>(rows_.size()) &&
           rows_[static_cast<std::size_t>(row) + 1].kind == FolderRow::Kind::Open)
        ++row;
    return row;
}

void FolderList::keyboardSearch(const QString& search) {
    const int rows = count();
    if (search.isEmpty() || rows == 0)
        return;
    const int from = std::max(currentRow(), -1);
    for (int step = 1; step <= rows; ++step) {
        const int row = (from + step) % rows;
        if (item(row)->text().startsWith(search, Qt::CaseInsensitive)) {
            setCurrentRow(row);
            return;
        }
    }
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QListWidget::keyPressEvent(event);
        return;
    }
    const int row = currentRow();
    const bool onRow = row >= 0 && row < static_cast<int>(rows_.size());
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (onRow && row != CurrentFolderRow()) {
                Enter(rows_[static_cast<std::size_t>(row)].path);
                event->accept();
            } else if (event->key() == Qt::Key_Space) {
                event->accept();
            } else {
                // Nothing to enter: Enter chooses the current folder.
                event->ignore();
            }
            return;
        case Qt::Key_Backspace:
            if (const int current = CurrentFolderRow(); current > 0)
                Enter(rows_[static_cast<std::size_t>(current) - 1].path);
            event->accept();
            return;
        default:
            QListWidget::keyPressEvent(event);
    }
}

void FolderList::Rebuild() {
    rows_ = FolderRows(drive_, current_, SubFolderNames(current_), Separator());
    clear();
    int currentRow = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const FolderRow& row = rows_[i];
        const bool open = row.kind == FolderRow::Kind::Open;
        new FolderItem(
            style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
            Display(row.name), row.level, translator_, this);
        if (open)
            currentRow = static_cast<int>(i);
    }
    setCurrentRow(currentRow);
}

}  // namespace quillpack::ui
