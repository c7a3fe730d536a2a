#include "platform/services/memory_tuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace
