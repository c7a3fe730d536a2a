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

// Freed blocks are wiped for the length of each test, where the allocator allows it.
class MemoryTuningWipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        MemoryTuning::setWipeFreedBlocks(true);
        if (!MemoryTuning::wipesFreedBlocks())
            GTEST_SKIP() << "this allocator (a sanitizer's, or not glibc's) is not ours to stand in for";
    }
    void TearDown() override { MemoryTuning::setWipeFreedBlocks(false); }
};

// With the setting on, a block freed (or left behind by a realloc that moved it) is zeros by
// the time the allocator hands it out again: the allocator gives a freed block of the same size
// back at once, and its words past its own bookkeeping (the first two) are looked at.
TEST_F(MemoryTuningWipe, FreedBlocksAreWipedWhereTheAllocatorAllowsIt)
{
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

#if defined(__GLIBC__)
// Large blocks are wiped too, also when their pages are given back rather than written: a block
// taken from the heap (not mapped apart), filled, then freed whole, cut short by realloc, or left
// behind by a realloc that grew it, holds nothing but zeros past the allocator's bookkeeping,
// its first and last bytes (which share pages with their neighbours) included.
TEST_F(MemoryTuningWipe, LargeFreedBlocksAreWipedToTheirLastByte)
{
    // Large blocks from the heap itself, and a heap that keeps its free end rather than giving it
    // back, so that the freed bytes can still be read.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    constexpr std::size_t kBookkeeping = 8 * sizeof(void*);
    const auto zerosBetween = [](const unsigned char* from, const unsigned char* to) {
        return std::all_of(from, to, [](unsigned char c) { return c == 0; });
    };
    // A block just before the one looked at, so that the latter does not start on a page.
    void* before = std::malloc(100);
    for (const std::size_t size :
         {std::size_t(1) << 20, std::size_t(3 << 20) + 4321, std::size_t(8 << 20) - 5}) {
        SCOPED_TRACE(size);
        {
            SCOPED_TRACE("freed");
            auto* block = static_cast<unsigned char*>(std::malloc(size));
            ASSERT_NE(block, nullptr);
            std::memset(block, 'x', size);
            std::free(block);
            auto* again = static_cast<unsigned char*>(std::malloc(size));
            ASSERT_EQ(again, block); // the heap gives the same block back
            EXPECT_TRUE(zerosBetween(again + kBookkeeping, again + size));
            std::free(again);
        }
        {
            SCOPED_TRACE("cut short by realloc");
            auto* block = static_cast<unsigned char*>(std::malloc(size));
            ASSERT_NE(block, nullptr);
            std::memset(block, 'x', size);
            const std::size_t kept = size / 3 + 17;
            ASSERT_EQ(std::realloc(block, kept), block); // cut short in place
            EXPECT_TRUE(std::all_of(block, block + kept, [](unsigned char c) { return c == 'x'; }));
            EXPECT_TRUE(zerosBetween(block + kept + kBookkeeping, block + size - kBookkeeping));
            std::free(block);
        }
        {
            SCOPED_TRACE("moved by realloc");
            auto* block = static_cast<unsigned char*>(std::malloc(size));
            ASSERT_NE(block, nullptr);
            std::memset(block, 'x', size);
            void* blocker = std::malloc(100); // so that the block cannot grow in place
            auto* grown = static_cast<unsigned char*>(std::realloc(block, 2 * size));
            ASSERT_NE(grown, nullptr);
            ASSERT_NE(grown, block);
            EXPECT_TRUE(std::all_of(grown, grown + size, [](unsigned char c) { return c == 'x'; }));
            EXPECT_TRUE(zerosBetween(block + kBookkeeping, block + size - kBookkeeping));
            std::free(grown);
            std::free(blocker);
        }
    }
    std::free(before);
}
#endif

} // namespace
