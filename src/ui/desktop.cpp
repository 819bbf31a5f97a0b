#include "ui/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QVariantMap>

namespace quillpack::ui {

namespace {

// The temporary box lives until exec() returns, then is destroyed with the statement.
void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
    MakeMessageBox(owner, icon, QString::fromUtf8(kApplicationTitle), text)->exec();
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                            const QString& caption, QString text) {
    // Text is taken by value to be changed in place: "a\r\nb" becomes "a\nb", while a lone CR
    // stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, owner);
}

std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* owner, const QString& caption,
                                            const QString& text) {
    return MakeMessageBox(owner, QMessageBox::Critical, caption, text);
}

std::unique_ptr<QMessageBox> MakePlainBox(QWidget* owner, const QString& text) {
    return MakeMessageBox(owner, QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), text);
}

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* owner, const QString& text) {
    auto box =
        MakeMessageBox(owner, QMessageBox::Question, QString::fromUtf8(kApplicationTitle), text);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    return box;
}

bool SystemDesktop::AskYesNo(QWidget* owner, const QString& text) {
    return MakeQuestionBox(owner, text)->exec() == QMessageBox::Yes;
}

void SystemDesktop::ShowMessage(QWidget* owner, const QString& text) {
    MakePlainBox(owner, text)->exec();
}

void SystemDesktop::ShowWarning(QWidget* owner, const QString& caption, const QString& text) {
    MakeWarningBox(owner, caption, text)->exec();
}

void SystemDesktop::ShowError(QWidget* owner, const QString& text) {
    ShowBox(owner, QMessageBox::Critical, text);
}

void SystemDesktop::OpenAddress(const QUrl& address) {
    QDesktopServices::openUrl(address);
}

void SystemDesktop::OpenFolder(const QString& folder, const QString& selected) {
    Q_UNUSED(selected);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void SystemDesktop::Notify(const QString& summary, const QString& body) {
    SendDesktopNotice(QString::fromUtf8(kApplicationTitle), QGuiApplication::desktopFileName(),
                      summary, body);
}

void SendDesktopNotice(const QString& appName, const QString& icon, const QString& summary,
                       const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop's own time-out (-1); the entry's name lets it show the program's icon.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), icon);
    call << appName << 0u << icon << summary << body << QStringList() << hints << -1;
    // The window goes on at once; a missing notice service answers nobody.
    bus.send(call);
}

}  // namespace quillpack::ui
