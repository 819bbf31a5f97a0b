#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace quillpack::app {

// One running copy per user and application title. The first copy holds a lock file in the
// user's runtime folder and listens on a local socket beside it; a later copy finds the lock
// taken and asks the first, over that socket, to come forward. The lock belongs to a process:
// once that process has gone, even by SIGKILL, the next copy takes it over.
//
// Diagnostics go to the logging category "quillpack.instance" (QT_LOGGING_RULES).
class SingleInstanceGuard final : public QObject {
    Q_OBJECT

  public:
    // Makes the test: takes the lock named after `title` in `folder`, the user's runtime
    // folder when empty. A lock that is held, or that cannot be had at all, makes this a
    // second copy, which publishes nothing.
    explicit SingleInstanceGuard(const QString& title, const QString& folder = {},
                                 QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    bool IsFirstCopy() const { return server_ != nullptr; }

    // A second copy's request that the first come forward. False when the first cannot be
    // reached within `timeoutMs`; the second copy ends all the same.
    // `folder`, when given (8-bit, absolute), goes to the first copy's window with the request.
    bool AskFirstCopyForward(int timeoutMs = 2000, const QByteArray& folder = {});

    const QString& LockPath() const { return lockPath_; }
    const QString& ServerName() const { return serverName_; }

  signals:
    // The first copy was asked to come forward.
    void ForwardRequested();
    // A later start named a folder (8-bit, absolute); it comes before its ForwardRequested.
    void FolderHanded(const QByteArray& folder);

  private:
    void Publish();
    void Answer();

    QString lockPath_;
    QString serverName_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace quillpack::app
