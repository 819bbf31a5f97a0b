#pragma once

namespace quillpack::packaging {

// The CPUs the process may run on, at least 1.
unsigned UsableCpus();

// The most threads that work on one run at once, however many CPUs there are: a run leaves
// the rest of a large machine to other work.
inline constexpr unsigned kMaxWorkThreads = 8;

}  // namespace quillpack::packaging
