#include "ui/Unit2.h"

#include <QEvent>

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
    view_.Control<FolderList>(DirectoryListBox1)->SetTranslator(translator);
    presenter_ = std::make_unique<forms::FolderChooser>(
        view_, forms::Services{translator, settings, view_.DesktopServices()}, ProgramVolumes(),
        view_.Control<FolderList>(DirectoryListBox1)->Browser());

    view_.SetCommandSink(forms::CommandsTo(*presenter_));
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
    // The keyboard starts on the folders, not on the drives.
    view_.Control<FolderList>(DirectoryListBox1)->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

}  // namespace quillpack::ui
