#include "platform/services/memory_tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)
// Small blocks freed in a row are merged as they are freed, not parked unmerged for later
// (the allocator's per-thread cache keeps a few of each size either way).
TEST(MemoryTuning, FreedSmallBlocksAreNotParkedUnmerged)
{
    MemoryTuning::forLargeDocuments();
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(std::malloc(48));
    for (void* block : blocks)
        std::free(block);
    EXPECT_EQ(mallinfo2().fsmblks, 0u);
}
#endif

// With the setting on, a block freed (or left behind by a realloc that moved it) is zeros by
// the time the allocator hands it out again: the allocator gives a freed block of the same size
// back at once, and its words past its own bookkeeping (the first two) are looked at.
TEST(MemoryTuning, FreedBlocksAreWipedWhereTheAllocatorAllowsIt)
{
    MemoryTuning::setWipeFreedBlocks(true);
    struct Off {
        ~Off() { MemoryTuning::setWipeFreedBlocks(false); }
    } off;
    if (!MemoryTuning::wipesFreedBlocks())
        GTEST_SKIP() << "this allocator (a sanitizer's, or not glibc's) is not ours to stand in for";
    constexpr std::size_t kSize = 200;
    const auto zerosPastBookkeeping = [](const unsigned char* block) {
        return std::all_of(block + 2 * sizeof(void*), block + kSize, [](unsigned char c) { return c == 0; });
    };
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved by realloc" : "freed");
        auto* block = static_cast<unsigned char*>(std::malloc(kSize));
        ASSERT_NE(block, nullptr);
        std::memset(block, 'x', kSize);
        if (moved) {
            void* grown = std::realloc(block, 1 << 16);
            ASSERT_NE(grown, nullptr);
            std::free(grown);
        } else {
            std::free(block);
        }
        auto* again = static_cast<unsigned char*>(std::malloc(kSize));
        // The allocator gives the same block back at once (its cache of freed blocks).
        ASSERT_EQ(again, block);
        EXPECT_TRUE(zerosPastBookkeeping(again));
        std::free(again);
    }
}

} // namespace
