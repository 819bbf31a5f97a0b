#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "packaging/file_system.h"

namespace quillpack::packaging {

// Runs `work(share, stop)` for every share from 0 to count-1, each on a thread of its own (on
// this one where no thread can be had), while this thread calls `whileWaiting` every
// `interval`. When `whileWaiting` throws or a share fails, `stop` turns true for the others to
// end early; the first failure is rethrown here once every share has ended.
using ShareWork = std::function<void(unsigned share, const std::atomic<bool>& stop)>;
void RunOnThreads(unsigned count, const ShareWork& work, const std::function<void()>& whileWaiting,
                  std::chrono::milliseconds interval = std::chrono::milliseconds(10));

// Places the texts one after another into `target` from its start, each of `threads` threads
// filling one stretch of the file from its start to its end, adding what each call stored to
// `placed` where one is given. Failures as RunOnThreads().
void PlaceInParallel(PlacedWriting& target, const std::vector<std::string_view>& texts,
                     unsigned threads, const std::function<void()>& whileWaiting,
                     std::atomic<std::uint64_t>* placed = nullptr);

// The least a thread of PlaceInParallel() fills: on less, starting it costs more than it saves.
inline constexpr std::uint64_t kPlacedStretch = std::uint64_t{16} << 20;

// How many bytes each Place() call of a thread covers: large enough that the call costs
// little beside its copy, small enough that the pages let go behind it keep memory low.
inline constexpr std::size_t kPlacedRange = std::size_t{2} << 20;

}  // namespace quillpack::packaging
