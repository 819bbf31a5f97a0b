#include "app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace quillpack::app {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "quillpack.instance", QtWarningMsg)

const char kForwardRequest[] = "forward\n";
// Then the folder's bytes as hexadecimal digits, so that any name fits on one line.
const char kFolderRequest[] = "folder ";

QString Folder(const QString& given) {
    if (!given.isEmpty())
        return given;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString Key(const QString& title) {
    return QStringLiteral("single-copy-") + title;
}

QString ServerNameFor(const QString& folder, const QString& title) {
#ifdef Q_OS_WIN
    // A pipe name; the pipes of one logon are the user's own.
    Q_UNUSED(folder);
    return Key(title) + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
    // A socket in the user's own folder, not the shared temporary one.
    return QDir(folder).filePath(Key(title) + QStringLiteral(".socket"));
#endif
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& title, const QString& folder,
                                         QObject* parent)
    : QObject(parent),
      lockPath_(QDir(Folder(folder)).filePath(Key(title) + QStringLiteral(".lock"))),
      serverName_(ServerNameFor(Folder(folder), title)),
      lock_(lockPath_) {
    // Stale only when its process has gone; never by age, however long a copy runs.
    lock_.setStaleLockTime(0);
    if (lock_.tryLock(0)) {
        Publish();
    } else {
        qCInfo(lcInstance) << "second copy: the lock" << lockPath_ << "is held (error"
                           << lock_.error() << ")";
    }
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (server_ != nullptr)
        server_->close();
}

void SingleInstanceGuard::Publish() {
    // A socket left behind by a killed copy: the lock is ours, so it is no one's.
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::Answer);
    if (server_->listen(serverName_)) {
        qCInfo(lcInstance) << "first copy: listening at" << serverName_;
    } else {
        // Still the first copy; later ones just cannot bring it forward.
        qCWarning(lcInstance) << "first copy: cannot listen at" << serverName_ << ":"
                              << server_->errorString();
    }
}

void SingleInstanceGuard::Answer() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine();
                if (line.startsWith(kFolderRequest) && line.endsWith('\n')) {
                    const QByteArray folder = QByteArray::fromHex(
                        line.mid(qsizetype(sizeof kFolderRequest) - 1).chopped(1));
                    qCInfo(lcInstance) << "first copy: handed the folder" << folder;
                    if (!folder.isEmpty())
                        emit FolderHanded(folder);
                } else if (line == kForwardRequest) {
                    qCInfo(lcInstance) << "first copy: asked to come forward";
                    emit ForwardRequested();
                }
            }
        });
    }
}

bool SingleInstanceGuard::AskFirstCopyForward(int timeoutMs, const QByteArray& folder) {
    if (IsFirstCopy())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs)) {
        qCInfo(lcInstance) << "second copy: the first copy is not reachable at" << serverName_;
        return false;
    }
    if (!folder.isEmpty())
        socket.write(kFolderRequest + folder.toHex() + '\n');
    socket.write(kForwardRequest);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    qCInfo(lcInstance) << "second copy: asked the first copy forward";
    return sent;
}

}  // namespace quillpack::app
