#pragma once

#include <QDialog>
#include <memory>

#include "forms/password_dialog.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/desktop.h"
#include "ui/qt_view.h"

class QLineEdit;
class QPushButton;
class QShowEvent;

namespace quillpack::ui {

// The installer password dialog's view: the widgets of PasswordDialogLayout(), their events
// handed to the dialog's rules (forms::PasswordDialog). Created once at start-up and shown
// modally from the main window's menu; the close box changes nothing.
class TForm4 : public QDialog {
    Q_OBJECT

  public:
    TForm4(localisation::Translator& translator, platform::SettingsStore& settings,
           Desktop& desktop, QWidget* parent = nullptr);
    ~TForm4() override;

    forms::PasswordDialog& Presenter() { return *presenter_; }

    QLineEdit* TntEdit1;
    QLineEdit* TntEdit2;
    QPushButton* TntButton1;
    QPushButton* TntButton2;
    QPushButton* TntButton3;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QtFormView view_;
    std::unique_ptr<forms::PasswordDialog> presenter_;
};

}  // namespace quillpack::ui
