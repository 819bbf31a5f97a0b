#pragma once

namespace quillpack::packaging {

// The CPUs the process may run on, at least 1.
unsigned UsableCpus();

}  // namespace quillpack::packaging
