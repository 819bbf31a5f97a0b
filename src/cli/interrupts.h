#pragma once

namespace quillpack::cli {

// From now on, SIGINT, SIGTERM, SIGHUP and SIGPIPE are noted instead of ending the process at once,
// so that a run can remove its temporary files and its part-written script first.
void WatchInterrupts();
// The signal noted since, 0 when none.
int PendingInterrupt();
// Forgets the signal noted, for a process that goes on to another run.
void ForgetInterrupt();

}  // namespace quillpack::cli
