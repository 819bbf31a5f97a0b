#pragma once

#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <memory>

class QWidget;

namespace quillpack::ui {

// What the windows ask of the desktop: its message dialogs and its web browser. Tests put a
// recording one in place, so no modal dialog blocks them and no browser starts.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // The plain message dialog: the application title as caption, no icon, one OK. Returns
    // once the user has closed it.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    // The error box: the application title, the critical icon, one OK.
    virtual void ShowError(QWidget* owner, const QString& text) = 0;
    // The system's warning box: its own caption, the stop sign (the critical icon), one OK.
    virtual void ShowWarning(QWidget* owner, const QString& caption, const QString& text) = 0;
    // A question with Yes and No: the application title, the question icon. True for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text) = 0;
    // Opens a web address in the user's browser. A browser that does not start is reported
    // nowhere.
    virtual void OpenAddress(const QUrl& address) = 0;
    // Shows a folder in the file manager (xdg-open through Qt's desktop services); `selected`
    // is the file the presenter would pick out, which that cannot do.
    virtual void OpenFolder(const QString& folder, const QString& selected) {
        Q_UNUSED(folder);
        Q_UNUSED(selected);
    }
    // A notice of the desktop's (freedesktop Notifications over the session's D-Bus); none
    // where the bus or its notice service is missing.
    virtual void Notify(const QString& summary, const QString& body) {
        Q_UNUSED(summary);
        Q_UNUSED(body);
    }
};

// The real desktop: QMessageBox and QDesktopServices.
class SystemDesktop final : public Desktop {
  public:
    void ShowMessage(QWidget* owner, const QString& text) override;
    void ShowError(QWidget* owner, const QString& text) override;
    void ShowWarning(QWidget* owner, const QString& caption, const QString& text) override;
    bool AskYesNo(QWidget* owner, const QString& text) override;
    void OpenAddress(const QUrl& address) override;
    void OpenFolder(const QString& folder, const QString& selected) override;
    void Notify(const QString& summary, const QString& body) override;
};

// Sends the Notify call of org.freedesktop.Notifications on the session bus without waiting
// for its answer, from the application `appName` with the icon `icon`.
void SendDesktopNotice(const QString& appName, const QString& icon, const QString& summary,
                       const QString& body);

// A message box with one OK, shown with exec(). Translations carry CR LF line ends; the box
// breaks lines at LF alone.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                            const QString& caption, QString text);
// The boxes the desktop shows: the warning with its caption, and the plain message.
std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* owner, const QString& caption,
                                            const QString& text);
std::unique_ptr<QMessageBox> MakePlainBox(QWidget* owner, const QString& text);
// The question box: Yes and No, No the default, so a stray Enter keeps the run going.
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* owner, const QString& text);

// The application title: the dialogs' caption and the key of the single running copy.
inline constexpr char kApplicationTitle[] = "Quillpack";

}  // namespace quillpack::ui
