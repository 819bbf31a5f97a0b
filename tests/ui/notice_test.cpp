// The desktop's notice: the Notify call of org.freedesktop.Notifications, seen by dbus-monitor
// on a session bus of the test's own.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include "ui/desktop.h"

namespace quillpack::ui::test {
namespace {

// Reads `process` until its output holds `text`; false once it has ended or the deadline, a
// guard against a hang and no measure of speed, has passed.
bool ReadUntil(QProcess& process, QByteArray& output, const QByteArray& text) {
    const QDeadlineTimer deadline(60000);
    while (!output.contains(text)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
    }
    return true;
}

TEST(DesktopNotice, TheNotifyCallReachesTheSessionBus) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty())
        GTEST_SKIP() << "dbus-daemon or dbus-monitor is missing (Debian's dbus-daemon, dbus-bin)";
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    QByteArray address;
    ASSERT_TRUE(ReadUntil(bus, address, "\n")) << "dbus-daemon did not start";
    address = address.trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), QString::fromUtf8(address),
                   QStringLiteral("interface='org.freedesktop.Notifications'")});
    QByteArray seen;
    // It has become a monitor once the bus takes its name back.
    ASSERT_TRUE(ReadUntil(monitor, seen, "member=NameLost")) << seen.toStdString();

    SystemDesktop().Notify(QStringLiteral("Installer written"),
                           QStringLiteral("/srv/site/site_qLp.php"));
    EXPECT_TRUE(ReadUntil(monitor, seen, "string \"/srv/site/site_qLp.php\""))
        << seen.toStdString();
    const QByteArray call = seen.mid(seen.indexOf("member=Notify"));
    EXPECT_TRUE(seen.contains("interface=org.freedesktop.Notifications; member=Notify"));
    EXPECT_TRUE(call.contains("string \"Quillpack\""));
    EXPECT_TRUE(call.contains("string \"Installer written\""));
    monitor.kill();
    bus.kill();
    monitor.waitForFinished();
    bus.waitForFinished();
}

}  // namespace
}  // namespace quillpack::ui::test
