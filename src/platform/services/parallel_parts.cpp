/*
 * Splits work into parts that run at once. run starts a jthread for each part from 1 on, runs part
 * 0 on the calling thread, then runs any part that no thread could be started for. A wrapper
 * catches each part's exception and keeps the first one under a mutex. That exception is rethrown
 * once the threads are joined at the end of their block.
 */
#include "platform/services/parallel_parts.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

std::size_t ParallelParts::countFor(std::size_t items, std::size_t itemsPerPart)
{
    const std::size_t threads = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    // With 1000 items at 300 per part on 16 threads, 1000/300 = 3, which lies within 1 and min(16,
    // 8), so the work makes 3 parts; 100 items give 0, which is raised to 1.
    return std::clamp<std::size_t>(items / std::max<std::size_t>(1, itemsPerPart), 1,
                                   std::min(threads, kMaxParts));
}

void ParallelParts::run(std::size_t parts, const std::function<void(std::size_t part)>& work)
{
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto guarded = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        std::size_t started = 1;
        try {
            threads.reserve(parts);
            for (; started < parts; ++started)
                threads.emplace_back(guarded, started);
        } catch (const std::system_error&) {
            // No more threads to be had: what is left runs here.
        } catch (const std::bad_alloc&) {
            // Likewise.
        }
        guarded(0);
        for (std::size_t part = started; part < parts; ++part)
            guarded(part);
    } // the threads are joined as they go out of scope
    if (failure)
        std::rethrow_exception(failure);
}
