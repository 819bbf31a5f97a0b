#include "ui/Unit4.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "forms/layouts.h"

namespace quillpack::ui {

TForm4::TForm4(localisation::Translator& translator, platform::SettingsStore& settings,
               Desktop& desktop, QWidget* parent)
    : QDialog(parent), view_(*this, forms::PasswordDialogLayout(), desktop) {
    SetUpWindow(*this, *this, forms::PasswordDialogLayout());
    view_.BuildControls(*this, nullptr);
    TntEdit1 = view_.Control<QLineEdit>(forms::form4::TntEdit1);
    TntEdit2 = view_.Control<QLineEdit>(forms::form4::TntEdit2);
    TntButton1 = view_.Control<QPushButton>(forms::form4::TntButton1);
    TntButton2 = view_.Control<QPushButton>(forms::form4::TntButton2);
    TntButton3 = view_.Control<QPushButton>(forms::form4::TntButton3);
    presenter_ = std::make_unique<forms::PasswordDialog>(
        view_, forms::Services{translator, settings, view_.DesktopServices()});
    connect(TntButton1, &QPushButton::clicked, this, [this] { presenter_->TntButton1Click(); });
    connect(TntButton2, &QPushButton::clicked, this, [this] { presenter_->TntButton2Click(); });
    connect(TntButton3, &QPushButton::clicked, this, [this] { presenter_->TntButton3Click(); });
    presenter_->FormCreate();
}

TForm4::~TForm4() = default;

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    presenter_->FormShow();
    TntEdit1->setFocus(Qt::OtherFocusReason);
}

}  // namespace quillpack::ui
