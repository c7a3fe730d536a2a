#pragma once

// Elements appended in runs into chunks that never move, for the property-list writer, which
// collects millions of objects before it knows the file's layout: growing copies nothing and
// leaves no doubled buffer behind, and each run stays contiguous.
//
// A run is named by its position: chunk * kChunk + offset. A run longer than a chunk gets a
// chunk of its own. Runs of one element fill the chunks exactly, so that their positions are
// 0, 1, 2...: such a store is indexed like a vector. A wiping store overwrites what it holds
// (OPENSSL_cleanse) before it frees a chunk. Elements are left uninitialised (T is trivial).
//
// Chunks are large blocks (large_blocks.h), given back to the system when freed: a writer lets
// go of its store chunk by chunk as it copies it into the file, so that the two are not held
// whole at once.

#include "platform/archive/large_blocks.h"
#include "platform/crypto/secure_bytes.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace plist {

template <typename T, bool kWipe = false>
class ChunkedStore {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr std::uint64_t kChunk = (std::uint64_t(1) << 20) / sizeof(T); // elements

    ChunkedStore() = default;
    ChunkedStore(const ChunkedStore&) = delete;
    ChunkedStore& operator=(const ChunkedStore&) = delete;
    ChunkedStore(ChunkedStore&& other) noexcept
        : m_chunks(std::move(other.m_chunks)), m_count(other.m_count)
    {
        other.m_chunks.clear();
        other.m_count = 0;
    }
    ChunkedStore& operator=(ChunkedStore&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_chunks = std::move(other.m_chunks);
            m_count = other.m_count;
            other.m_chunks.clear();
            other.m_count = 0;
        }
        return *this;
    }
    ~ChunkedStore() { clear(); }

    // Room for n contiguous elements; *position names them. An empty run allocates nothing
    // and must not be read.
    T* append(std::size_t n, std::uint64_t* position)
    {
        if (m_chunks.empty() || n > m_chunks.back().capacity - m_chunks.back().used) {
            if (n == 0) {
                *position = 0;
                return nullptr;
            }
            const std::size_t capacity = std::max<std::size_t>(n, kChunk);
            m_chunks.push_back(Chunk{allocate(capacity), capacity, 0});
        }
        Chunk& chunk = m_chunks.back();
        *position = (m_chunks.size() - 1) * kChunk + chunk.used;
        T* run = chunk.data + chunk.used;
        chunk.used += n;
        m_count += n;
        return run;
    }

    void push_back(const T& value)
    {
        std::uint64_t position;
        *append(1, &position) = value;
    }

    // The element at a position (in a run longer than a chunk, only its first element).
    T& operator[](std::uint64_t position) { return m_chunks[position / kChunk].data[position % kChunk]; }
    const T& operator[](std::uint64_t position) const
    {
        return m_chunks[position / kChunk].data[position % kChunk];
    }

    // Elements appended so far (the next position, while every run is one element long).
    std::uint64_t size() const { return m_count; }

    // Every element in the order appended, chunk by chunk: f(index, position, first, count) for
    // each chunk's used part, position naming its first element (runs never straddle two
    // chunks). f returns false to stop the walk; forEachChunk then returns false.
    template <typename F>
    bool forEachChunk(F f) const
    {
        for (std::size_t i = 0; i < m_chunks.size(); ++i)
            if (!f(i, i * kChunk, static_cast<const T*>(m_chunks[i].data), m_chunks[i].used))
                return false;
        return true;
    }

    // Frees chunk `index` (wiped first in a wiping store); its positions must not be read again.
    void releaseChunk(std::size_t index)
    {
        if (index < m_chunks.size())
            release(m_chunks[index]);
    }

    void clear()
    {
        for (Chunk& chunk : m_chunks)
            release(chunk);
        m_chunks.clear();
        m_count = 0;
    }

private:
    struct Chunk {
        T* data;                 // null once released
        std::size_t capacity;
        std::size_t used;        // elements appended to it
    };
    std::vector<Chunk> m_chunks;

    static T* allocate(std::size_t capacity)
    {
        return static_cast<T*>(allocateBlock(capacity * sizeof(T)));
    }

    static void release(Chunk& chunk)
    {
        if (!chunk.data)
            return;
        if constexpr (kWipe)
            crypto::wipeMemory(chunk.data, chunk.used * sizeof(T));
        freeBlock(chunk.data, chunk.capacity * sizeof(T));
        chunk.data = nullptr;
    }
    std::uint64_t m_count = 0;
};

} // namespace plist
