#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "localisation/translator.h"

class QLabel;
class QPushButton;

namespace quillpack::ui {

class DriveBox;
class FolderList;

// The folder chooser. Created once and only hidden between uses, so it keeps its drive and
// current folder; Choose writes the folder list's current folder into the main window's
// project folder field.
class TForm2 : public QDialog {
    Q_OBJECT

  public:
    // `projectDir` is the field that Choose writes.
    explicit TForm2(QLineEdit* projectDir, QWidget* parent = nullptr,
                    localisation::Translator& translator = localisation::DefaultTranslator());

    void SetProjectDirField(QLineEdit* projectDir) { projectDir_ = projectDir; }

  public slots:
    void DriveComboBox1Change();
    void TntButton1Click();
    void TntButton2Click();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void FitLabel();

    localisation::Translator& translator_;
    QPointer<QLineEdit> projectDir_;
    QLabel* TntLabel1;
    DriveBox* DriveComboBox1;
    FolderList* DirectoryListBox1;
    QPushButton* TntButton1;
    QPushButton* TntButton2;
};

}  // namespace quillpack::ui
