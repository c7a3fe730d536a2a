#include "platform/services/parallel_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

TEST(ParallelPartsTest, EveryPartRunsOnceAndCoversEveryItem)
{
    // Also more parts than the machine has threads: none is dropped or run twice.
    for (const std::size_t parts : {std::size_t(1), std::size_t(3), ParallelParts::kMaxParts, std::size_t(64)}) {
        SCOPED_TRACE(parts);
        constexpr std::size_t kItems = 10007;
        std::vector<std::atomic<int>> runs(parts);
        std::vector<int> items(kItems, 0); // each item is written by its own part only
        ParallelParts::run(parts, [&](std::size_t part) {
            ++runs[part];
            const std::size_t end = ParallelParts::begin(kItems, parts, part + 1);
            for (std::size_t i = ParallelParts::begin(kItems, parts, part); i < end; ++i)
                ++items[i];
        });
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1);
        EXPECT_EQ(std::count(items.begin(), items.end(), 1), static_cast<long>(kItems));
    }
}

TEST(ParallelPartsTest, SmallWorkIsNotSplit)
{
    EXPECT_EQ(ParallelParts::countFor(0, 100), 1u);
    EXPECT_EQ(ParallelParts::countFor(199, 100), 1u);
    const std::size_t most = ParallelParts::countFor(1000000, 100);
    EXPECT_GE(most, 1u);
    EXPECT_LE(most, ParallelParts::kMaxParts);
    EXPECT_LE(most, std::max(1u, std::thread::hardware_concurrency()));
}

// Memory that runs out in a part (on the calling thread or another) ends that part only: the
// others run to their end, and run() then throws on the calling thread, where it can be told.
TEST(ParallelPartsTest, APartThatRunsOutOfMemoryIsThrownOnTheCallingThreadOnceAllHaveEnded)
{
    for (const std::size_t failing : {std::size_t(0), std::size_t(2), std::size_t(5)}) {
        SCOPED_TRACE(failing);
        constexpr std::size_t kParts = 6;
        std::vector<std::atomic<int>> ended(kParts);
        EXPECT_THROW(ParallelParts::run(kParts,
                                        [&](std::size_t part) {
                                            if (part == failing)
                                                throw std::bad_alloc();
                                            ++ended[part];
                                        }),
                     std::bad_alloc);
        for (std::size_t part = 0; part < kParts; ++part)
            EXPECT_EQ(ended[part].load(), part == failing ? 0 : 1) << part;
    }
}
