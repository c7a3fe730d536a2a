#include "platform/archive/chunked_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Store = plist::ChunkedStore<std::uint32_t>;
constexpr std::size_t kChunk = Store::kChunk;

} // namespace

// Runs keep their contents whatever chunks they land in: runs that fill a chunk exactly, that
// do not fit in what is left of one, that are longer than a chunk, and empty ones.
TEST(ChunkedStore, RunsStayContiguousAndKeepTheirContents)
{
    const std::vector<std::size_t> lengths = {1,          0, kChunk - 2, 3, kChunk, 0,
                                              kChunk + 5, 1, 2 * kChunk, 7, 1};
    Store store;
    struct Run {
        std::uint64_t position;
        std::size_t length;
        std::uint32_t first;
    };
    std::vector<Run> runs;
    std::uint32_t next = 1;
    for (const std::size_t n : lengths) {
        std::uint64_t position = 0;
        std::uint32_t* run = store.append(n, &position);
        for (std::size_t i = 0; i < n; ++i)
            run[i] = next + static_cast<std::uint32_t>(i);
        runs.push_back({position, n, next});
        next += static_cast<std::uint32_t>(n);
    }
    for (const Run& r : runs) {
        SCOPED_TRACE(r.length);
        if (r.length == 0)
            continue;
        const std::uint32_t* run = &store[r.position];
        for (std::size_t i = 0; i < r.length; ++i)
            ASSERT_EQ(run[i], r.first + i);
    }
    EXPECT_EQ(store.size(), next - 1);
}

// Elements pushed one at a time are indexed like a vector, across chunks.
TEST(ChunkedStore, SingleElementsAreIndexedInOrder)
{
    Store store;
    const std::size_t count = 2 * kChunk + 3;
    for (std::size_t i = 0; i < count; ++i)
        store.push_back(static_cast<std::uint32_t>(i * 7));
    ASSERT_EQ(store.size(), count);
    for (const std::size_t i : {std::size_t{0}, kChunk - 1, kChunk, 2 * kChunk, count - 1})
        EXPECT_EQ(store[i], i * 7);
    store.clear();
    EXPECT_EQ(store.size(), 0u);
}

// Releasing what was read frees only the chunks wholly before a position: the chunk holding it
// and those after keep their elements, and appending goes on. A moved store keeps the rest.
TEST(ChunkedStore, ReleasingEarlierChunksKeepsTheRest)
{
    Store store;
    const std::size_t count = 3 * kChunk + 5;
    for (std::size_t i = 0; i < count; ++i)
        store.push_back(static_cast<std::uint32_t>(i));
    store.releaseBefore(0); // nothing before the first chunk
    EXPECT_EQ(store[0], 0u);
    store.releaseBefore(kChunk - 1); // still in the first chunk
    EXPECT_EQ(store[kChunk - 2], kChunk - 2);
    store.releaseBefore(2 * kChunk + 1);
    for (const std::size_t i : {2 * kChunk, 2 * kChunk + 1, 3 * kChunk, count - 1})
        EXPECT_EQ(store[i], i);
    store.push_back(7);
    EXPECT_EQ(store.size(), count + 1);
    EXPECT_EQ(store[count], 7u);

    Store moved = std::move(store);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(moved.size(), count + 1);
    EXPECT_EQ(moved[3 * kChunk], 3 * kChunk);
    moved.releaseBefore(10 * kChunk); // past the end: all but the chunk appending fills
    EXPECT_EQ(moved[count], 7u);
    store = std::move(moved);
    store.push_back(9);
    EXPECT_EQ(store[count + 1], 9u);
}
