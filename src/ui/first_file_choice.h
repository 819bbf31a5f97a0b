#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "localisation/translator.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace quillpack::ui {

// What the file-open dialog is opened with.
struct OpenDialogSettings {
    QString title;
    QStringList filters;  // in Qt's form, "label (pattern pattern)"
    int filter = 0;       // the filter selected when it opens
    QString fileName;     // the name chosen last time, empty at first use
};

// What the user confirmed in the file-open dialog.
struct OpenDialogChoice {
    QString path;  // as the dialog gives it
    int filter = 0;
};

// The modal dialogs of the first-file choice. Tests put a double in place of the real ones.
class FirstFileDialogs {
  public:
    virtual ~FirstFileDialogs() = default;
    // Runs the file-open dialog; nullopt when it is cancelled.
    virtual std::optional<OpenDialogChoice> ChooseFile(QWidget* owner,
                                                       const OpenDialogSettings& settings) = 0;
    // The warning: the stop-sign icon and one OK.
    virtual void Warn(QWidget* owner, const QString& caption, const QString& text) = 0;
    // An input problem: the plain box with no icon, one OK and the application's title.
    virtual void Tell(QWidget* owner, const QString& text) = 0;
};

// The real dialogs: Qt's file dialog, kept for the owner's whole life, and message boxes.
class QtFirstFileDialogs final : public FirstFileDialogs {
  public:
    std::optional<OpenDialogChoice> ChooseFile(QWidget* owner,
                                               const OpenDialogSettings& settings) override;
    void Warn(QWidget* owner, const QString& caption, const QString& text) override;
    void Tell(QWidget* owner, const QString& text) override;

  private:
    QPointer<QFileDialog> dialog_;
};

// The filter text "label|patterns|label|patterns..." in Qt's form. The patterns are those of
// the text, joined by blanks; a label that ends in its own list of the same patterns shows
// the list once. On POSIX "*.*" becomes "*", since it means every file.
QStringList QtFilters(const QString& filterText);
// Puts the settings into a file dialog: one file that need not exist, resizable.
void ApplyOpenDialogSettings(QFileDialog& dialog, const OpenDialogSettings& settings);
std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* owner, const QString& caption,
                                            const QString& text);
std::unique_ptr<QMessageBox> MakePlainBox(QWidget* owner, const QString& text);

// The first-file choice of the main window: the file-open dialog, then the first-file test
// against the project folder; a confirmed file inside the folder goes into the first-file
// field. The dialog's title and filter text are texts of the owner window and follow its
// translation; create the choice before the window is translated. The messages speak the
// language active in `translator` when they are shown.
class FirstFileChoice {
  public:
    FirstFileChoice(QWidget* owner, QLineEdit* projectDir, QLineEdit* indexFile,
                    std::unique_ptr<FirstFileDialogs> dialogs = nullptr,
                    localisation::Translator& translator = localisation::DefaultTranslator());
    // The owner's translation holds on to this object.
    FirstFileChoice(const FirstFileChoice&) = delete;
    FirstFileChoice& operator=(const FirstFileChoice&) = delete;

    void Run();
    // Puts other dialogs in place of the real ones, as tests of the owner window do.
    void SetDialogs(std::unique_ptr<FirstFileDialogs> dialogs);

    // What the dialog opens with next time.
    OpenDialogSettings Settings() const;

  private:
    QWidget* owner_;
    localisation::Translator& translator_;
    QPointer<QLineEdit> projectDir_;
    QPointer<QLineEdit> indexFile_;
    std::unique_ptr<FirstFileDialogs> dialogs_;
    QString title_;
    QString filterText_;
    QString lastFileName_;
    int lastFilter_ = 0;
};

}  // namespace quillpack::ui
