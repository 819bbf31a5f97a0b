#include "ui/folder_list.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "localisation/interface_texts.h"
#include "packaging/fill_in.h"
#include "ui/drive_box.h"
#include "ui/window_setup.h"

namespace quillpack::ui {

namespace {

constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kRowHeight = 16;
constexpr int kIndent = 8;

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
        size.setHeight(RowHeight(kRowHeight, option.fontMetrics));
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

std::vector<std::string> SubFolderNames(const std::string& folder) {
    return forms::SubFolderNames(folder, ProgramCollation());
}

FolderList::FolderList(QWidget* parent)
    : QListWidget(parent), browser_(ProgramVolumes(), ProgramCollation()) {
    setItemDelegate(new FolderRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::doubleClicked, this,
            [this](const QModelIndex& index) { EnterRow(index.row()); });
    browser_.SetListener([this] {
        ShowRows(forms::FolderListRows(browser_.Rows()), forms::CurrentFolderRow(browser_.Rows()));
    });
}

bool FolderList::Enter(const std::string& folder) {
    const std::string before = browser_.CurrentFolder();
    return Changing(browser_.Enter(folder), before);
}

bool FolderList::SetDrive(const std::string& drive) {
    const std::string before = browser_.CurrentFolder();
    return Changing(browser_.SetDrive(drive), before);
}

bool FolderList::EnterRow(int row) {
    const std::string before = browser_.CurrentFolder();
    return Changing(browser_.EnterRow(row), before);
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
    const int currentFolder = forms::CurrentFolderRow(browser_.Rows());
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (row >= 0 && row != currentFolder) {
                EnterRow(row);
                event->accept();
            } else if (event->key() == Qt::Key_Space) {
                event->accept();
            } else {
                // Nothing to enter: Enter chooses the current folder.
                event->ignore();
            }
            return;
        case Qt::Key_Backspace:
            if (currentFolder > 0)
                EnterRow(currentFolder - 1);
            event->accept();
            return;
        default:
            QListWidget::keyPressEvent(event);
    }
}

// The `before` argument must be taken ahead of the move. Entering the folder that is already
// current returns true but emits nothing.
bool FolderList::Changing(bool entered, const std::string& before) {
    if (entered && browser_.CurrentFolder() != before)
        emit CurrentFolderChanged();
    return entered;
}

void FolderList::ShowRows(const std::vector<forms::ListRow>& rows, int current) {
    clear();
    for (const forms::ListRow& row : rows) {
        new FolderItem(
            style()->standardIcon(row.open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
            QString::fromStdString(row.text), row.level, *translator_, this);
    }
    setCurrentRow(current);
}

}  // namespace quillpack::ui
