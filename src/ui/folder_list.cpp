/*
 * Shows the rows of a folder browser as a flat list that looks like a tree. Enter(), SetDrive()
 * and a double-click pass the request to browser_, whose listener refills the widget through
 * ShowRows(). Changing() then compares the folder before and after and emits the signal if it
 * moved. The level stored with a row's item is what the delegate indents it by.
 */
#include "ui/folder_list.h"

#include <QStyle>
#include <QStyledItemDelegate>

#include "ui/drive_box.h"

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
        // The option is const, so a copy is shifted. Moving the left edge alone keeps the right
        // one in place: level 3 starts 24 pixels in.
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(index.data(kLevelRole).toInt() * kIndent, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the same indent that paint() uses, so deep rows still get room for
        // their whole text.
        size.rwidth() += index.data(kLevelRole).toInt() * kIndent;
        size.setHeight(kRowHeight);
        return size;
    }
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
    connect(this, &QListWidget::doubleClicked, this, [this](const QModelIndex& index) {
        // Copied before the call, because entering a row changes the browser's current folder.
        const std::string before = browser_.CurrentFolder();
        Changing(browser_.EnterRow(index.row()), before);
    });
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
        auto* item = new QListWidgetItem(
            style()->standardIcon(row.open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
            QString::fromStdString(row.text), this);
        // Stored under the role the delegate reads; without it a row would be drawn at level 0.
        item->setData(kLevelRole, row.level);
    }
    setCurrentRow(current);
}

}  // namespace quillpack::ui
