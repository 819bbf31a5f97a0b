#pragma once

// A main window as the tests drive it: its own language and settings in temporary folders, a
// desktop that records instead of showing dialogs, the two dialogs counted and the first-file
// choice's dialogs scripted.

#include <QLineEdit>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <string>
#include <utility>

#include "localisation/catalog_support.h"
#include "localisation/translator.h"
#include "platform/settings_store.h"
#include "ui/Unit1.h"
#include "ui/desktop.h"
#include "ui/ui_support.h"

namespace quillpack::ui::test {

class RecordingDesktop final : public Desktop {
  public:
    void ShowMessage(QWidget*, const QString& text) override { messages.append(text); }
    void ShowError(QWidget*, const QString& text) override { errors.append(text); }
    void ShowWarning(QWidget*, const QString& caption, const QString& text) override {
        warnings.append({caption, text});
    }
    bool AskYesNo(QWidget*, const QString& text) override {
        questions.append(text);
        return answerYes;
    }
    void OpenAddress(const QUrl& address) override { opened.append(address); }
    void OpenFolder(const QString& folder, const QString& selected) override {
        folders.append({folder, selected});
    }
    void Notify(const QString& summary, const QString& body) override {
        notices.append({summary, body});
    }

    QList<QString> messages;
    QList<QString> questions;
    bool answerYes = false;
    QList<QString> errors;
    QList<std::pair<QString, QString>> warnings;
    QList<QUrl> opened;
    QList<std::pair<QString, QString>> folders;
    QList<std::pair<QString, QString>> notices;
};

// Catalogs of the tests: "tw" translates the caption with "%ver" twice, the sponsored
// addresses, a header line, Help and the About message; "nv" drops "%ver".
class WindowHarness {
  public:
    // `language` is stored for the window's language step; nullptr stores nothing.
    explicit WindowHarness(const char* language = nullptr)
        : configEnv("XDG_CONFIG_HOME", config.str()) {
        testing::InstallCatalog(locale.path(), "tw", "main_window");
        testing::InstallCatalog(locale.path(), "nv", "main_window_plain");
        translator.SetLocaleFolder(locale.str());
        if (language != nullptr) {
            testing::WriteBytes(config.path() / "Tallowmere" / "Quillpack.conf",
                                std::string("[General]\nLanguage=") + language + "\n");
        }
        window = std::make_unique<TForm1>(translator, settings, desktop);
        window->SetDialogs({[this] { ++folderChoices; }, [this] { ++languageChoices; }});
        window->SetFileDialogs(std::make_unique<quillpack::test::ScriptedDialogs>(firstFile));
    }

    template <typename T>
    T* Find(const char* name) const {
        return window->findChild<T*>(QString::fromUtf8(name));
    }

    testing::TempFolder config;
    testing::TempFolder locale;
    testing::ScopedEnv configEnv;
    localisation::Translator translator;
    platform::SettingsStore settings;
    RecordingDesktop desktop;
    std::unique_ptr<TForm1> window;
    int folderChoices = 0;
    quillpack::test::ScriptedDialogs::Log firstFile;  // the first-file choice's file dialog
    int languageChoices = 0;
};

}  // namespace quillpack::ui::test
