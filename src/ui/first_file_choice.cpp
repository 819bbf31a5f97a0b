/*
 * Lets the user pick a file and puts its path into one line edit if the file lies in the folder
 * named by another. Run() drives it: it refuses an empty folder field, opens the dialog with
 * Settings(), remembers the answer for the next opening and then tests the path. Settings() turns
 * the stored filter text into Qt's form through QtFilters() and falls back to the built-in text.
 * Title and filter text are registered as texts of the owner window, so they can change between
 * two runs.
 */
#include "ui/first_file_choice.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "localisation/interface_texts.h"
#include "localisation/qt/window_translation.h"
#include "packaging/compile_run.h"
#include "platform/native_file_system.h"
#include "ui/desktop.h"

namespace quillpack::ui {

namespace texts = localisation::texts;

namespace {

// Blank parts are dropped twice: SkipEmptyParts removes "", and the check after trimming removes "
// ". So " *.exe ; ;*.com" split at ';' gives "*.exe" and "*.com".
QStringList Patterns(const QString& text, QChar separator) {
    QStringList patterns;
    for (const QString& part : text.split(separator, Qt::SkipEmptyParts)) {
        if (const QString pattern = part.trimmed(); !pattern.isEmpty())
            patterns.push_back(pattern);
    }
    return patterns;
}

// Borrows the bytes without copying, so the array must outlive the view and stay unchanged
// meanwhile.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

QStringList QtFilters(const QString& filterText) {
    QStringList filters;
    const QStringList parts = filterText.split(u'|');
    // Label and patterns come in pairs; a last label without patterns is ignored, so "A|*.a|B"
    // gives one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        const QStringList patterns = Patterns(parts[i + 1], u';');
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the last parentheses; a label's own copy would show twice.
        const qsizetype open = label.lastIndexOf(u'(');
        // For "Programs (*.exe; *.com)" the parenthesis is at 9 and the size is 23, so mid(10, 12)
        // takes "*.exe; *.com". Blanks become semicolons before the split, so a list parted by
        // either matches; the label is then cut to "Programs". A parenthesis holding anything else
        // stays in the label.
        if (label.endsWith(u')') && open >= 0) {
            const QString listed = label.mid(open + 1, label.size() - open - 2);
            if (Patterns(QString(listed).replace(u' ', u';'), u';') == patterns)
                label = label.left(open).trimmed();
        }
        // The replacement works on a copy made after the comparison, so a label ending in "(*.*)"
        // is still matched against the original "*.*".
        QStringList shown = patterns;
#ifndef _WIN32
        for (QString& pattern : shown) {
            if (pattern == u"*.*")
                pattern = QStringLiteral("*");
        }
#endif
        filters.push_back(label + u" (" + shown.join(u' ') + u')');
    }
    return filters;
}

void ApplyOpenDialogSettings(QFileDialog& dialog, const OpenDialogSettings& settings) {
    dialog.setWindowTitle(settings.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // One file, and one that need not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(settings.filters);
    // The filters must be set before one of them can be selected; an index outside the list leaves
    // Qt's own selection.
    if (settings.filter >= 0 && settings.filter < settings.filters.size())
        dialog.selectNameFilter(settings.filters[settings.filter]);
    if (!settings.fileName.isEmpty())
        dialog.selectFile(settings.fileName);
}

std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* owner, const QString& caption,
                                            const QString& text) {
    return MakeMessageBox(owner, QMessageBox::Critical, caption, text);
}

std::unique_ptr<QMessageBox> MakePlainBox(QWidget* owner, const QString& text) {
    return MakeMessageBox(owner, QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), text);
}

std::optional<OpenDialogChoice> QtFirstFileDialogs::ChooseFile(QWidget* owner,
                                                               const OpenDialogSettings& settings) {
    // The pointer turns null when the owner deletes the dialog, and the next call then makes a new
    // one. While the dialog lives, its parent stays the owner of the first call.
    if (!dialog_) {
        dialog_ = new QFileDialog(owner);
        dialog_->setObjectName(QStringLiteral("TntOpenDialog1"));
    }
    ApplyOpenDialogSettings(*dialog_, settings);
    const int result = dialog_->exec();
    // Enter on a typed name closes the dialog while its completion list may stay open, with
    // the focus still in the hidden name field; the list would take the next click on the
    // main window, so that one click would do nothing.
    for (QCompleter* completer : dialog_->findChildren<QCompleter*>()) {
        if (QAbstractItemView* list = completer->popup(); list->isVisible())
            list->hide();
    }
    // Checked after the lists are hidden, so a cancelled dialog leaves none open either.
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog_->selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    // The index refers to the filters just set; a selected filter that is not among them gives -1
    // and is reported as 0.
    const qsizetype filter = dialog_->nameFilters().indexOf(dialog_->selectedNameFilter());
    return OpenDialogChoice{files.front(), filter < 0 ? 0 : static_cast<int>(filter)};
}

void QtFirstFileDialogs::Warn(QWidget* owner, const QString& caption, const QString& text) {
    // The box is a temporary: exec() blocks until it is closed, and the unique_ptr deletes it at
    // the end of the statement.
    MakeWarningBox(owner, caption, text)->exec();
}

void QtFirstFileDialogs::Tell(QWidget* owner, const QString& text) {
    MakePlainBox(owner, text)->exec();
}

FirstFileChoice::FirstFileChoice(QWidget* owner, QLineEdit* projectDir, QLineEdit* indexFile,
                                 std::unique_ptr<FirstFileDialogs> dialogs,
                                 localisation::Translator& translator)
    : owner_(owner),
      translator_(translator),
      projectDir_(projectDir),
      indexFile_(indexFile),
      title_(QString::fromUtf8(texts::kOpenDialogTitle)),
      filterText_(QString::fromUtf8(texts::kOpenDialogFilter)) {
    SetDialogs(std::move(dialogs));
    using localisation::TextStore;
    // The callbacks read and write the members themselves, so a text replaced here shows the next
    // time Settings() is called.
    localisation::RegisterTextStore(owner, {TextStore::Form::WholeText, [this] { return title_; },
                                            [this](const QString& text) { title_ = text; }});
    localisation::RegisterTextStore(owner,
                                    {TextStore::Form::WholeText, [this] { return filterText_; },
                                     [this](const QString& text) { filterText_ = text; }});
}

void FirstFileChoice::SetDialogs(std::unique_ptr<FirstFileDialogs> dialogs) {
    // Null selects the real dialogs, so dialogs_ can be used without a check.
    dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<QtFirstFileDialogs>();
}

OpenDialogSettings FirstFileChoice::Settings() const {
    QStringList filters = QtFilters(filterText_);
    // A translation that lost the "label|patterns" form must not leave the dialog without
    // filters.
    if (filters.isEmpty())
        filters = QtFilters(QString::fromUtf8(texts::kOpenDialogFilter));
    // The filter text may have changed since the last choice: a remembered 2 with two filters left
    // falls back to 0.
    const int filter = lastFilter_ < filters.size() ? lastFilter_ : 0;
    return {title_, filters, filter, lastFileName_};
}

void FirstFileChoice::Run() {
    // Both fields are guarded pointers and become null when their widgets are destroyed.
    if (!projectDir_ || !indexFile_)
        return;
    const QString projectDir = projectDir_->text();
    if (projectDir.isEmpty()) {
        dialogs_->Tell(owner_, localisation::TranslateText(
                                   QString::fromUtf8(texts::kNoProjectFolder), translator_));
        return;
    }
    const std::optional<OpenDialogChoice> choice = dialogs_->ChooseFile(owner_, Settings());
    if (!choice)
        return;
    // Remembered before the folder test, so a file that is then refused is still preselected next
    // time.
    lastFileName_ = choice->path;
    lastFilter_ = choice->filter;

    // The test compares 8-bit text, so both sides are converted the same way; the path also gets
    // the platform's separators first, since Qt's dialog answers with '/'.
    const QByteArray path = QDir::toNativeSeparators(choice->path).toLocal8Bit();
    const QByteArray folder = projectDir.toLocal8Bit();
    if (packaging::LiesInFolder(View(path), View(folder),
                                platform::NativeFileSystem().Separator())) {
        // The field receives the tested bytes converted back, not the string the dialog gave.
        indexFile_->setText(QString::fromLocal8Bit(path));
    } else {
        dialogs_->Warn(
            owner_,
            localisation::TranslateText(QString::fromUtf8(texts::kWarningCaption), translator_),
            localisation::TranslateText(QString::fromUtf8(texts::kFirstFileOutside), translator_));
    }
}

}  // namespace quillpack::ui
