/*
 * Turns termination signals into a Qt signal on the event loop. The handler notes the signal's
 * number and writes a byte to a pipe; the notifier at the other end wakes the loop, where Drain
 * empties the pipe and emits EndRequested. The note and the pipe are shared by the whole process,
 * since a handler receives no object.
 */
#include "app/end_requests.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillpack::app {

namespace {

volatile std::sig_atomic_t pending = 0;

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int wakeUp[2] = {-1, -1};

extern "C" void NoteEnd(int signal) {
    // The first signal wins: SIGINT after SIGTERM leaves SIGTERM noted.
    if (pending == 0)
        pending = signal;
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
    errno = saved;
}
#endif

}  // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    // Without a pipe no handler is installed, and the null notifier_ tells the destructor so.
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndRequests::Drain);
    struct sigaction action {};
    action.sa_handler = NoteEnd;
    sigemptyset(&action.sa_mask);
    // Reads and writes the handler interrupts go on where they were.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
#endif
}

EndRequests::~EndRequests() {
#ifdef Q_OS_UNIX
    if (notifier_ == nullptr)
        return;
    for (int signal : kSignals) {
        // Once an end is pending the handlers stay, so a repeated signal cannot cut the shutdown
        // short.
        if (pending == 0)
            std::signal(signal, SIG_DFL);
    }
    delete notifier_;
    ::close(wakeUp[0]);
    ::close(wakeUp[1]);
    wakeUp[0] = wakeUp[1] = -1;
#endif
}

int EndRequests::Pending() {
    return pending;
}

void EndRequests::EndBySignal() {
    const int signal = pending;
    if (signal == 0)
        return;
    // With NoteEnd still installed, raise would only call it and return.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void EndRequests::Drain() {
#ifdef Q_OS_UNIX
    char bytes[64];
    while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
    }
#endif
    if (pending != 0)
        emit EndRequested();
}

}  // namespace quillpack::app
