#include "cli/interrupts.h"

#include <csignal>

namespace quillpack::cli {

namespace {

volatile std::sig_atomic_t pending = 0;

extern "C" void NoteInterrupt(int signal) {
    if (pending == 0)
        pending = signal;
}

}  // namespace

void WatchInterrupts() {
    std::signal(SIGINT, NoteInterrupt);
    std::signal(SIGTERM, NoteInterrupt);
#ifdef SIGHUP
    std::signal(SIGHUP, NoteInterrupt);
#endif
#ifdef SIGPIPE
    // A reader of the log that went away (`| head`) stops the run as an interrupt does, with
    // its temporaries removed, rather than killing it with them left behind.
    std::signal(SIGPIPE, NoteInterrupt);
#endif
}

int PendingInterrupt() {
    return pending;
}

void ForgetInterrupt() {
    pending = 0;
}

}  // namespace quillpack::cli
