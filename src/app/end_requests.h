#pragma once

#include <QObject>

class QSocketNotifier;

namespace quillpack::app {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal that started the program, a
// closed terminal) end the program the way the window ends it, without asking: a running
// Compile stops first and removes its temporary files. The handler only notes the signal;
// the interface thread hears of it through a pipe, and a run reads the note at each opening.
// One object per process.
class EndRequests final : public QObject {
    Q_OBJECT

  public:
    explicit EndRequests(QObject* parent = nullptr);
    ~EndRequests() override;
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

    // The signal that asked for the end; 0 while none has. Safe to read at any time.
    static int Pending();
    // Ends the process by the signal that asked for the end, as if it had not been caught, so
    // that whoever sent it sees it; returns when none did.
    static void EndBySignal();

  signals:
    void EndRequested();

  private:
    void Drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quillpack::app
