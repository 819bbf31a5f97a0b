#include "ui/Unit3.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <optional>

#include "localisation/interface_texts.h"
#include "localisation/language_choice.h"
#include "localisation/language_list.h"
#include "localisation/qt/catalog_translator.h"
#include "localisation/qt/window_translation.h"
#include "packaging/compile_run.h"
#include "packaging/file_error.h"
#include "packaging/fill_in.h"
#include "platform/settings_store.h"
#include "platform/text_encoding.h"
#include "ui/desktop.h"
#include "ui/enter_key.h"

namespace quillpack::ui {

namespace {

namespace texts = localisation::texts;

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rows of a fixed height, whatever the font.
class FixedRowDelegate final : public QStyledItemDelegate {
  public:
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

  private:
    int height_;
};

}  // namespace

TForm3::TForm3(QWidget* parent, localisation::Translator& translator)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      translator_(translator),
      listPath_(localisation::LanguageListPath()) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QString::fromUtf8(texts::kLanguageChooserCaption));
    setFixedSize(156, 193);
    setFont(QFont(QString::fromUtf8(texts::kWindowFont), 8));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);

    TntLabel1 = new QLabel(QString::fromUtf8(texts::kLanguageChooserLabel), this);
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    TntLabel1->setGeometry(8, 8, 133, 13);

    TntListBox1 = new QListWidget(this);
    TntListBox1->setObjectName(QStringLiteral("TntListBox1"));
    TntListBox1->setGeometry(8, 24, 137, 129);
    TntListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    TntListBox1->setSortingEnabled(false);
    TntListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TntListBox1->setUniformItemSizes(true);
    TntListBox1->setItemDelegate(new FixedRowDelegate(13, TntListBox1));
    TntListBox1->setAccessibleName(QString::fromUtf8(texts::kLanguageChooserLabel));

    TntButton1 = new QPushButton(QString::fromUtf8(texts::kTranslate), this);
    TntButton1->setObjectName(QStringLiteral("TntButton1"));
    TntButton1->setGeometry(40, 160, 75, 25);
    // Not a default button, so Enter in the list applies nothing; on the button it presses it.
    TntButton1->setAutoDefault(false);
    TntButton1->setDefault(false);
    PressOnEnter(*TntButton1);
    connect(TntButton1, &QPushButton::clicked, this, &TForm3::TntButton1Click);

    setTabOrder(TntListBox1, TntButton1);
    FormCreate();
}

void TForm3::FormCreate() {
    localisation::TranslateComponent(this, translator_);
    FitLabel();
}

void TForm3::FitLabel() {
    // The label grows with its text, as a translation or another font may need.
    TntLabel1->resize(std::max(133, TntLabel1->sizeHint().width()), 13);
}

void TForm3::SetRetranslatedWindows(std::vector<QWidget*> windows,
                                    std::function<void()> versionStep) {
    windows_.assign(windows.begin(), windows.end());
    versionStep_ = std::move(versionStep);
}

void TForm3::SetLanguageListPath(std::string path) {
    listPath_ = std::move(path);
}

void TForm3::SetErrorBox(std::function<void(const QString&)> show) {
    errorBox_ = std::move(show);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
    // Each use starts on the list, whichever control had the focus when it was last closed.
    TntListBox1->setFocus(Qt::OtherFocusReason);
}

void TForm3::FormShow() {
    std::vector<std::string> entries;
    try {
        entries = localisation::ReadLanguageList(listPath_);
    } catch (const packaging::FileError& error) {
        // The list stays as it was; the dialog is shown all the same.
        TntListBox1->clearSelection();
        ShowError(packaging::ErrorBoxText(packaging::FillIn(
            translator_.Translate(error.messageTemplate()), platform::NativeToUtf8(error.path()))));
        return;
    }
    TntListBox1->clear();
    for (const std::string& entry : entries)
        TntListBox1->addItem(Utf8(entry));
    TntListBox1->setCurrentRow(-1);
}

void TForm3::TntButton1Click() {
    std::vector<std::string> entries;
    std::optional<std::size_t> selected;
    for (int row = 0; row < TntListBox1->count(); ++row) {
        const QListWidgetItem* item = TntListBox1->item(row);
        entries.push_back(item->text().toStdString());
        if (item->isSelected())
            selected = static_cast<std::size_t>(row);
    }
    platform::SettingsStore store;
    const localisation::LanguageChoiceResult result = localisation::ApplyLanguageChoice(
        entries, selected, translator_, store, [this] { RetranslateWindows(); });
    if (result.outcome != localisation::LanguageChoiceResult::Outcome::Stored) {
        ShowError(result.message);
        return;
    }
    accept();
}

void TForm3::RetranslateWindows() {
    bool listed = false;
    for (const QPointer<QWidget>& window : windows_) {
        if (window) {
            localisation::RetranslateComponent(window, translator_);
            listed = listed || window == this;
        }
    }
    if (!listed)
        localisation::RetranslateComponent(this, translator_);
    FitLabel();
    // Qt's own dialogs and buttons ask the catalog again.
    localisation::CatalogTranslator::AnnounceLanguageChange();
    if (versionStep_)
        versionStep_();
}

void TForm3::ShowError(const std::string& message) {
    const QString text = Utf8(platform::NativeToUtf8(platform::Utf8ToNative(message)));
    if (errorBox_) {
        errorBox_(text);
        return;
    }
    SystemDesktop().ShowError(this, text);
}

}  // namespace quillpack::ui
