#include "ui/file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <filesystem>

#include "forms/first_file.h"
#include "ui/native_text.h"

namespace quillpack::ui {

QStringList QtFilters(const std::vector<forms::FileFilter>& filters) {
    QStringList shown;
    for (const forms::FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) {
#ifndef _WIN32
            if (pattern == "*.*") {
                patterns.push_back(QStringLiteral("*"));
                continue;
            }
#endif
            patterns.push_back(QString::fromStdString(pattern));
        }
        shown.push_back(QString::fromStdString(filter.label) + u" (" + patterns.join(u' ') + u')');
    }
    return shown;
}

QStringList QtFilters(const QString& filterText) {
    return QtFilters(forms::ParseFilters(filterText.toStdString()));
}

void ApplyOpenDialogSettings(QFileDialog& dialog, const OpenDialogSettings& settings) {
    dialog.setWindowTitle(settings.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // One file, and one that need not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(settings.filters);
    if (settings.filter >= 0 && settings.filter < settings.filters.size())
        dialog.selectNameFilter(settings.filters[settings.filter]);
    if (!settings.fileName.isEmpty())
        dialog.selectFile(settings.fileName);
    else if (!settings.folder.isEmpty())
        dialog.setDirectory(settings.folder);
}

OpenDialogSettings QtDialogSettings(const forms::FileDialogSettings& settings) {
    return {QString::fromStdString(settings.title), QtFilters(settings.filters), settings.filter,
            FromNative(settings.fileName), FromNative(settings.folder)};
}

std::string NativePath(const QString& shown) {
    // Qt decodes a name that is no valid text with replacement characters, which its
    // encoding cannot undo: such a name is looked up among its folder's entries, so the bytes
    // on disk are what the presenter gets.
    const QString path = QDir::toNativeSeparators(shown);
    const QStringList parts = path.split(QDir::separator());
    std::string native;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            native += QDir::separator().toLatin1();
        const QString& part = parts[i];
        std::string bytes = QFile::encodeName(part).toStdString();
        std::error_code error;
        const std::filesystem::path folder(native.empty() ? std::string(".") : native);
        if (!part.isEmpty() && !std::filesystem::exists(native + bytes, error)) {
            for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (QFile::decodeName(QByteArray::fromStdString(name)) == part) {
                    bytes = name;
                    break;
                }
            }
        }
        native += bytes;
    }
    return native;
}

forms::FileChoice PresenterChoice(const OpenDialogChoice& choice) {
    return {NativePath(choice.path), choice.filter};
}

std::optional<OpenDialogChoice> QtFileDialogs::ChooseFile(QWidget* owner,
                                                          const OpenDialogSettings& settings) {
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
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog_->selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    const qsizetype filter = dialog_->nameFilters().indexOf(dialog_->selectedNameFilter());
    return OpenDialogChoice{files.front(), filter < 0 ? 0 : static_cast<int>(filter)};
}

}  // namespace quillpack::ui
