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
}

int PendingInterrupt() {
    return pending;
}

}  // namespace quillpack::cli
