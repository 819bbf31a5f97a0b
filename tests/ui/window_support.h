#pragma once

// A main window as the tests drive it: its own language and settings in temporary folders, a
// desktop that records instead of showing dialogs, the two dialogs counted and the first-file
// choice's dialogs scripted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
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

// The child of `window` of that object name; a test failure where there is none.
template <typename T>
T* Find(QWidget& window, const char* name) {
    auto* found = window.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Runs `act` once `dialog` is up as a modal dialog; `ran` tells whether it came up.
inline void WhenShown(QDialog& dialog, std::function<void()> act, bool& ran) {
    ran = false;
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll, act, &ran] {
        if (!dialog.isVisible() || QApplication::activeModalWidget() != &dialog)
            return;
        poll->stop();
        poll->deleteLater();
        ran = true;
        act();
    });
    poll->start(10);
    // Whatever happens, the dialog does not stay open past the test.
    QTimer::singleShot(quillpack::test::kPatienceMs, &dialog, [&dialog] { dialog.reject(); });
}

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

// A desktop font of the given size for the windows made while it stands.
class ScopedApplicationFont {
  public:
    explicit ScopedApplicationFont(qreal points) : before_(QApplication::font()) {
        QFont font = before_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~ScopedApplicationFont() { QApplication::setFont(before_); }

  private:
    QFont before_;
};

// Every visible control of `client` (at least `count`) lies inside it, apart from the others;
// each label holds its face's line, descenders included, and its whole caption, each edit box
// its face's line.
inline void ExpectControlsHoldTheirFaceApart(QWidget& client, qsizetype count) {
    QList<QWidget*> controls;
    for (QWidget* widget : client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->isVisible())
            controls.append(widget);
    }
    ASSERT_GE(controls.size(), count);
    for (QWidget* widget : controls) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_TRUE(client.rect().contains(widget->geometry()));
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            const QFontMetrics face(label->font());
            EXPECT_GE(label->height(), face.height());
            EXPECT_GE(label->width(), face.horizontalAdvance(label->text()));
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_GE(edit->height(), QFontMetrics(edit->font()).height());
        }
        for (QWidget* other : controls) {
            if (other != widget) {
                EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                    << other->objectName().toStdString();
            }
        }
    }
}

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
        window->SetDialogs({[this] { ++folderChoices; }, [this] { ++languageChoices; }, {}});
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
