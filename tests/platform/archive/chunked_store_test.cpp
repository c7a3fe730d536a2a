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

// A walk sees every element once, in the order appended, each chunk named by the position of
// its first element, and may let go of each chunk once it has read it.
TEST(ChunkedStore, AWalkSeesEveryElementInOrderAndMayReleaseWhatItRead)
{
    Store store;
    std::uint32_t next = 1;
    std::vector<std::uint64_t> starts;
    for (const std::size_t n : {std::size_t{3}, kChunk - 3, std::size_t{5}, kChunk + 2, std::size_t{1}}) {
        std::uint64_t position = 0;
        std::uint32_t* run = store.append(n, &position);
        starts.push_back(position);
        for (std::size_t i = 0; i < n; ++i)
            run[i] = next++;
    }
    std::vector<std::uint32_t> seen;
    std::vector<std::uint64_t> chunkStarts;
    EXPECT_TRUE(store.forEachChunk([&](std::size_t index, std::uint64_t position,
                                       const std::uint32_t* first, std::size_t count) {
        chunkStarts.push_back(position);
        seen.insert(seen.end(), first, first + count);
        store.releaseChunk(index);
        return true;
    }));
    ASSERT_EQ(seen.size(), next - 1u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], i + 1);
    // The runs that opened a chunk: the first, the one after a chunk filled exactly, the long
    // one (a chunk of its own) and the one after it.
    EXPECT_EQ(chunkStarts, (std::vector<std::uint64_t>{starts[0], starts[2], starts[3], starts[4]}));
    store.clear();
    EXPECT_EQ(store.size(), 0u);
}
