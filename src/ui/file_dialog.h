#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "forms/view.h"

class QFileDialog;
class QWidget;

namespace quillpack::ui {

// What the file-open dialog is opened with, in Qt's terms.
struct OpenDialogSettings {
    QString title;
    QStringList filters;  // in Qt's form, "label (pattern pattern)"
    int filter = 0;       // the filter selected when it opens
    QString fileName;     // the name chosen last time, empty at first use
    QString folder;       // where it opens without a name; empty: where it was last
};

// What the user confirmed in the file-open dialog.
struct OpenDialogChoice {
    QString path;  // as the dialog gives it
    int filter = 0;
};

// The file-open dialog of a window. Tests put a scripted one in place of Qt's.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Runs the file-open dialog; nullopt when it is cancelled.
    virtual std::optional<OpenDialogChoice> ChooseFile(QWidget* owner,
                                                       const OpenDialogSettings& settings) = 0;
};

// Qt's file dialog, kept for the owner's whole life.
class QtFileDialogs final : public FileDialogs {
  public:
    std::optional<OpenDialogChoice> ChooseFile(QWidget* owner,
                                               const OpenDialogSettings& settings) override;

  private:
    QPointer<QFileDialog> dialog_;
};

// The filters in Qt's form: the label, then the patterns in parentheses joined by blanks. On
// POSIX "*.*" becomes "*", since Qt reads it there as names holding a dot.
QStringList QtFilters(const std::vector<forms::FileFilter>& filters);
// The filter text "label|patterns|..." in Qt's form.
QStringList QtFilters(const QString& filterText);
// Puts the settings into a file dialog: one file that need not exist, resizable.
void ApplyOpenDialogSettings(QFileDialog& dialog, const OpenDialogSettings& settings);
// The dialog's settings in Qt's terms, and its answer in the presenter's (8-bit path, the
// platform's separators).
OpenDialogSettings QtDialogSettings(const forms::FileDialogSettings& settings);
// The bytes of a path the dialog shows: each name as the file system holds it.
std::string NativePath(const QString& shown);
forms::FileChoice PresenterChoice(const OpenDialogChoice& choice);

}  // namespace quillpack::ui
