#include "packaging/cpus.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace quillpack::packaging {

unsigned UsableCpus() {
#ifdef __linux__
    // The CPUs this process may run on: under taskset or a container's cpuset they are fewer
    // than the machine has, and threads beyond them only take turns.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace quillpack::packaging
