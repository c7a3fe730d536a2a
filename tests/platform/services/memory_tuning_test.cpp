#include "platform/services/memory_tuning.h"

#include <gtest/gtest.h>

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

// The program's allocator keeps the C library's own checks, as set up for large documents: a
// block freed twice stops the program (in a child process), a small one (the per-thread
// cache's check) and larger ones (their neighbour's in-use mark), rather than being handed
// out twice.
TEST(MemoryTuning, ABlockFreedTwiceStillStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Called through a pointer the compiler cannot see through, so that it keeps both frees.
    void (*volatile release)(void*) = std::free;
    for (const std::size_t size : {std::size_t(48), std::size_t(600), std::size_t(2000), std::size_t(20000)}) {
        SCOPED_TRACE(size);
        EXPECT_DEATH(
            {
                MemoryTuning::forLargeDocuments();
                void* block = std::malloc(size);
                void* after = std::malloc(size); // so that the block does not end the heap
                std::memset(block, 'x', size);
                release(block);
                release(block);
                release(after);
            },
            "double.free");
    }
}

} // namespace
