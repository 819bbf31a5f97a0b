#pragma once

#include <QDialog>
#include <memory>

#include "forms/language_chooser.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/desktop.h"
#include "ui/qt_view.h"

class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace quillpack::ui {

// The language chooser's view: the widgets of LanguageChooserLayout(), their events handed to
// the dialog's rules (forms::LanguageChooser). Created once at start-up, after the folder
// chooser, and shown modally from the main window's menu; the close box changes nothing.
class TForm3 : public QDialog {
    Q_OBJECT

  public:
    // Reads its list from LanguageListPath() at each showing.
    TForm3(localisation::Translator& translator, platform::SettingsStore& settings,
           Desktop& desktop, QWidget* parent = nullptr);
    ~TForm3() override;

    forms::LanguageChooser& Presenter() { return *presenter_; }
    QtFormView& View() { return view_; }

    QLabel* TntLabel1;
    QListWidget* TntListBox1;
    QPushButton* TntButton1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QtFormView view_;
    std::unique_ptr<forms::LanguageChooser> presenter_;
};

}  // namespace quillpack::ui
