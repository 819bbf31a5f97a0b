#include "ui/desktop.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace quillpack::ui {

namespace {

void ShowBox(QWidget* owner, QMessageBox::Icon icon, QString text) {
    // Translations carry CR LF line ends; a Qt label breaks lines at LF alone.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(icon, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

void SystemDesktop::ShowMessage(QWidget* owner, const QString& text) {
    ShowBox(owner, QMessageBox::NoIcon, text);
}

void SystemDesktop::ShowError(QWidget* owner, const QString& text) {
    ShowBox(owner, QMessageBox::Critical, text);
}

void SystemDesktop::OpenAddress(const QUrl& address) {
    QDesktopServices::openUrl(address);
}

}  // namespace quillpack::ui
