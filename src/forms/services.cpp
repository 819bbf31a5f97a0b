/*
 * Supplies the default clock, which reads steady_clock afresh on each call.
 */
#include "forms/services.h"

namespace quillpack::forms {

Clock SteadyClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace quillpack::forms
