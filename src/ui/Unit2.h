#pragma once

#include <QDialog>
#include <memory>

#include "forms/folder_chooser.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/desktop.h"
#include "ui/qt_view.h"

namespace quillpack::ui {

// The folder chooser's view: the widgets of FolderChooserLayout(), their events handed to the
// dialog's rules (forms::FolderChooser). Created once and only hidden between uses.
class TForm2 : public QDialog {
    Q_OBJECT

  public:
    TForm2(localisation::Translator& translator, platform::SettingsStore& settings,
           Desktop& desktop, QWidget* parent = nullptr);
    ~TForm2() override;

    forms::FolderChooser& Presenter() { return *presenter_; }
    QtFormView& View() { return view_; }

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QtFormView view_;
    std::unique_ptr<forms::FolderChooser> presenter_;
};

}  // namespace quillpack::ui
