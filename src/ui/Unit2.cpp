#include "ui/Unit2.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "localisation/interface_texts.h"
#include "localisation/qt/window_translation.h"
#include "ui/drive_box.h"
#include "ui/enter_key.h"
#include "ui/folder_list.h"

namespace quillpack::ui {

namespace texts = localisation::texts;

TForm2::TForm2(QLineEdit* projectDir, QWidget* parent, localisation::Translator& translator)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      translator_(translator),
      projectDir_(projectDir) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromUtf8(texts::kFolderChooserCaption));
    setFixedSize(212, 265);
    setFont(QFont(QString::fromUtf8(texts::kWindowFont), 8));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    TntLabel1 = new QLabel(QString::fromUtf8(texts::kFolderChooserLabel), this);
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    TntLabel1->setGeometry(8, 8, 123, 13);

    DriveComboBox1 = new DriveBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(8, 32, 193, 19);

    DirectoryListBox1 = new FolderList(this, translator_);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(8, 56, 193, 169);
    DriveComboBox1->SelectDrive(DirectoryListBox1->Drive());
    // The one label names both for screen readers.
    DriveComboBox1->setAccessibleName(QString::fromUtf8(texts::kFolderChooserLabel));
    DirectoryListBox1->setAccessibleName(QString::fromUtf8(texts::kFolderChooserLabel));

    TntButton1 = new QPushButton(QString::fromUtf8(texts::kCancel), this);
    TntButton1->setObjectName(QStringLiteral("TntButton1"));
    TntButton1->setGeometry(144, 232, 59, 25);
    TntButton1->setAutoDefault(false);
    PressOnEnter(*TntButton1);

    TntButton2 = new QPushButton(QString::fromUtf8(texts::kChoose), this);
    TntButton2->setObjectName(QStringLiteral("TntButton2"));
    TntButton2->setGeometry(64, 232, 67, 25);
    TntButton2->setDefault(true);

    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, TntButton1);
    setTabOrder(TntButton1, TntButton2);

    connect(DriveComboBox1, &QComboBox::activated, this, &TForm2::DriveComboBox1Change);
    connect(TntButton1, &QPushButton::clicked, this, &TForm2::TntButton1Click);
    connect(TntButton2, &QPushButton::clicked, this, &TForm2::TntButton2Click);

    FormCreate();
}

void TForm2::FormCreate() {
    localisation::TranslateComponent(this, translator_);
    FitLabel();
}

void TForm2::FitLabel() {
    // The label grows with its text, as a translation or another font may need.
    const QSize needed = TntLabel1->sizeHint();
    TntLabel1->resize(std::clamp(needed.width(), 123, width() - TntLabel1->x()),
                      std::max(needed.height(), 13));
}

bool TForm2::event(QEvent* event) {
    // A new text asks the dialog for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        FitLabel();
    return QDialog::event(event);
}

void TForm2::DriveComboBox1Change() {
    // A drive that cannot be entered leaves the list where it was; the box keeps the new drive.
    DirectoryListBox1->SetDrive(DriveComboBox1->SelectedDrive());
}

void TForm2::TntButton1Click() {
    reject();
}

void TForm2::TntButton2Click() {
    if (projectDir_)
        projectDir_->setText(QString::fromLocal8Bit(DirectoryListBox1->CurrentFolder()));
    accept();
}

void TForm2::showEvent(QShowEvent* event) {
    // Folders made or removed since the last use show up.
    DirectoryListBox1->Refresh();
    FitLabel();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The keyboard starts on the folders, not on the drives.
    DirectoryListBox1->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

}  // namespace quillpack::ui
