#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "localisation/translator.h"

class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace quillpack::ui {

// The language chooser: the languages of "lang.lst", and Translate, which switches every
// window to the chosen one and stores it. Created once at start-up, after the folder
// chooser, and shown modally from the main window's menu; the close box changes nothing.
class TForm3 : public QDialog {
    Q_OBJECT

  public:
    explicit TForm3(QWidget* parent = nullptr,
                    localisation::Translator& translator = localisation::DefaultTranslator());

    // The windows Translate retranslates, in this order (the main window, then the folder
    // chooser); this dialog follows them unless it is listed. `versionStep` then puts the
    // version into the main window's caption again.
    void SetRetranslatedWindows(std::vector<QWidget*> windows, std::function<void()> versionStep);

    // Where each showing reads the list; LanguageListPath() unless set.
    void SetLanguageListPath(std::string path);
    // Shows a failure's text; the application's error box unless set.
    void SetErrorBox(std::function<void(const QString&)> show);

    // Fills the list from the file, with no entry selected.
    void FormShow();
    // Applies and stores the chosen language, then closes the dialog.
    void TntButton1Click();

    QLabel* TntLabel1;
    QListWidget* TntListBox1;
    QPushButton* TntButton1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void FitLabel();
    void RetranslateWindows();
    void ShowError(const std::string& message);

    localisation::Translator& translator_;
    std::vector<QPointer<QWidget>> windows_;
    std::function<void()> versionStep_;
    std::string listPath_;
    std::function<void(const QString&)> errorBox_;
};

}  // namespace quillpack::ui
