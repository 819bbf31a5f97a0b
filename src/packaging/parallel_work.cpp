#include "packaging/parallel_work.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillpack::packaging {

void RunOnThreads(unsigned count, const ShareWork& work, const std::function<void()>& whileWaiting,
                  std::chrono::milliseconds interval) {
    std::atomic<bool> stop{false};
    // Guards `running` and `failure`, which the shares change; `stopped` needs no lock, since only
    // the calling thread touches it.
    std::mutex mutex;
    std::condition_variable ended;
    unsigned running = count;
    std::exception_ptr failure;
    const auto run = [&](unsigned share) {
        // An exception that left a thread's function would end the process, so each one is caught
        // here and kept for the caller.
        try {
            work(share, stop);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
        // Reached after a failure too: a share that did not count itself off would keep the caller
        // waiting for ever.
        std::lock_guard lock(mutex);
        --running;
        ended.notify_all();
    };

    std::vector<std::thread> threads;
    threads.reserve(count);
    try {
        for (unsigned share = 0; share < count; ++share)
            threads.emplace_back(run, share);
    } catch (const std::system_error&) {
        // The shares no thread took run here, after the others have started.
        for (auto share = static_cast<unsigned>(threads.size()); share < count; ++share)
            run(share);
    }
    // Called once before any waiting, so that a stop asked for meanwhile is seen however soon
    // the shares end.
    std::exception_ptr stopped;
    const auto callWhileWaiting = [&] {
        try {
            whileWaiting();
        } catch (...) {
            stopped = std::current_exception();
            stop = true;
        }
    };
    callWhileWaiting();
    std::unique_lock lock(mutex);
    while (running > 0) {
        if (ended.wait_for(lock, interval, [&] { return running == 0; }))
            break;
        // Once the callback has thrown it is not called again; the loop then only waits for the
        // shares to notice `stop`.
        if (stopped)
            continue;
        lock.unlock();
        callWhileWaiting();
        lock.lock();
    }
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
    // The callback's exception goes before a share's when both exist.
    if (stopped)
        std::rethrow_exception(stopped);
    if (failure)
        std::rethrow_exception(failure);
}

void PlaceInParallel(PlacedWriting& target, const std::vector<std::string_view>& texts,
                     unsigned threads, const std::function<void()>& whileWaiting,
                     std::atomic<std::uint64_t>* placed) {
    std::uint64_t total = 0;
    for (std::string_view text : texts)
        total += text.size();
    // Each thread fills one stretch from its start to its end: threads that took turns over
    // neighbouring ranges of one file measured several times slower, waiting for each other
    // in the system's bookkeeping of the file.
    const unsigned shares = static_cast<unsigned>(
        std::clamp<std::uint64_t>(total / kPlacedStretch, 1, std::max(threads, 1u)));
    const std::uint64_t stretch = (total + shares - 1) / shares;
    RunOnThreads(
        shares,
        [&](unsigned share, const std::atomic<bool>& stop) {
            const std::uint64_t begin = std::min(total, stretch * share);
            const std::uint64_t end = std::min(total, begin + stretch);
            // The first text that reaches into the stretch, and where.
            std::size_t index = 0;
            std::uint64_t at = 0;
            while (index < texts.size() && at + texts[index].size() <= begin)
                at += texts[index++].size();
            std::uint64_t offset = begin;
            std::vector<std::string_view> range;
            while (offset < end && !stop) {
                range.clear();
                std::uint64_t filled = 0;
                while (filled < kPlacedRange && offset + filled < end && index < texts.size()) {
                    const std::string_view text = texts[index];
                    const std::uint64_t from = offset + filled - at;
                    const std::uint64_t take = std::min<std::uint64_t>(
                        {text.size() - from, kPlacedRange - filled, end - offset - filled});
                    range.push_back(text.substr(static_cast<std::size_t>(from),
                                                static_cast<std::size_t>(take)));
                    filled += take;
                    if (from + take == text.size()) {
                        at += text.size();
                        ++index;
                    }
                }
                target.Place(offset, range.data(), range.size());
                offset += filled;
                if (placed != nullptr)
                    placed->fetch_add(filled, std::memory_order_relaxed);
            }
        },
        whileWaiting);
}

}  // namespace quillpack::packaging
