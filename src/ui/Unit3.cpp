#include "ui/Unit3.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include "forms/layouts.h"
#include "localisation/language_list.h"

namespace quillpack::ui {

using namespace forms::form3;

TForm3::TForm3(localisation::Translator& translator, platform::SettingsStore& settings,
               Desktop& desktop, QWidget* parent)
    : QDialog(parent), view_(*this, forms::LanguageChooserLayout(), desktop) {
    SetUpWindow(*this, *this, forms::LanguageChooserLayout());
    view_.BuildControls(*this, nullptr);
    TntLabel1 = view_.Control<QLabel>(forms::form3::TntLabel1);
    TntListBox1 = view_.Control<QListWidget>(forms::form3::TntListBox1);
    TntButton1 = view_.Control<QPushButton>(forms::form3::TntButton1);
    presenter_ = std::make_unique<forms::LanguageChooser>(
        view_, forms::Services{translator, settings, view_.DesktopServices()},
        localisation::LanguageListPath());
    view_.SetCommandSink(forms::CommandsTo(*presenter_));
    presenter_->FormCreate();
}

TForm3::~TForm3() = default;

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    presenter_->FormShow();
    // Each use starts on the list, whichever control had the focus when it was last closed.
    TntListBox1->setFocus(Qt::OtherFocusReason);
}

}  // namespace quillpack::ui
