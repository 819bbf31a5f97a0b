/*
 * Qt side of the folder chooser: the view builds the widgets, a presenter is created over them,
 * and the drive box, both buttons, layout requests and showings are passed on to it. The controls
 * must exist before the presenter, which takes its browser from the folder list.
 */
#include "ui/Unit2.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

#include "forms/layouts.h"
#include "ui/drive_box.h"
#include "ui/folder_list.h"

namespace quillpack::ui {

using namespace forms::form2;

TForm2::TForm2(localisation::Translator& translator, platform::SettingsStore& settings,
               Desktop& desktop, QWidget* parent)
    : QDialog(parent), view_(*this, forms::FolderChooserLayout(), desktop) {
    SetUpWindow(*this, *this, forms::FolderChooserLayout());
    view_.BuildControls(*this, nullptr);
    presenter_ = std::make_unique<forms::FolderChooser>(
        view_, forms::Services{translator, settings, view_.DesktopServices()}, ProgramVolumes(),
        view_.Control<FolderList>(DirectoryListBox1)->Browser());

    // activated fires only for the user's own choice, so selecting a drive from code does not come
    // back here.
    connect(view_.Control<QComboBox>(DriveComboBox1), &QComboBox::activated, this,
            [this] { presenter_->DriveComboBox1Change(); });
    connect(view_.Control<QPushButton>(TntButton1), &QPushButton::clicked, this,
            [this] { presenter_->TntButton1Click(); });
    connect(view_.Control<QPushButton>(TntButton2), &QPushButton::clicked, this,
            [this] { presenter_->TntButton2Click(); });
    presenter_->FormCreate();
}

TForm2::~TForm2() = default;

// The presenter is tested because events can arrive before the constructor has created it.
bool TForm2::event(QEvent* event) {
    // A new text or font asks the dialog for a new layout.
    if (event->type() == QEvent::LayoutRequest && presenter_)
        presenter_->FitCaptions();
    return QDialog::event(event);
}

void TForm2::showEvent(QShowEvent* event) {
    presenter_->FormShow();
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

}  // namespace quillpack::ui
