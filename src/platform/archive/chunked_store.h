#pragma once

// Elements appended in runs into chunks that never move, for the property-list writer, which
// collects millions of objects before it knows the file's layout: growing copies nothing and
// leaves no doubled buffer behind, and each run stays contiguous.
//
// A run is named by its position: chunk * kChunk + offset. A run longer than a chunk gets a
// chunk of its own. Runs of one element fill the chunks exactly, so that their positions are
// 0, 1, 2...: such a store is indexed like a vector. A wiping store overwrites its chunks
// (OPENSSL_cleanse) before it frees them. Elements are left uninitialised (T is trivial).
//
// Chunks are mapped from the system and given back to it when freed, so that a reader that
// consumes a store in order can let go of what it has read (releaseBefore) and the process
// shrinks as it goes, whatever the allocator keeps for itself. Failing to map a chunk throws
// std::bad_alloc, as new does.

#include "platform/crypto/secure_bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace plist {

template <typename T, bool kWipe = false>
class ChunkedStore {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr std::uint64_t kChunk = std::uint64_t(1) << 16; // elements

    ChunkedStore() = default;
    ChunkedStore(const ChunkedStore&) = delete;
    ChunkedStore& operator=(const ChunkedStore&) = delete;
    // Moving hands the chunks over; what the target held is freed (wiped first) as by clear().
    ChunkedStore(ChunkedStore&& other) noexcept { take(other); }
    ChunkedStore& operator=(ChunkedStore&& other) noexcept
    {
        if (this != &other) {
            clear();
            take(other);
        }
        return *this;
    }
    ~ChunkedStore() { clear(); }

    // Room for n contiguous elements; *position names them. An empty run allocates nothing
    // and must not be read.
    T* append(std::size_t n, std::uint64_t* position)
    {
        if (m_chunks.empty() || n > m_chunks.back().capacity - m_used) {
            if (n == 0) {
                *position = 0;
                return nullptr;
            }
            const std::size_t capacity = std::max<std::size_t>(n, kChunk);
            // A store that has filled a chunk is a large one: its later chunks are mapped with
            // their pages present, which costs one call rather than a fault for each page.
            m_chunks.push_back(Chunk{map(capacity, !m_chunks.empty()), capacity});
            m_used = 0;
        }
        *position = (m_chunks.size() - 1) * kChunk + m_used;
        T* run = m_chunks.back().data + m_used;
        m_used += n;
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

    // Frees (wipes first) every chunk before the one that holds `position`, but never the
    // last one, which appending fills; the elements freed must not be read again. Appending
    // and size() are not affected.
    void releaseBefore(std::uint64_t position)
    {
        if (m_chunks.empty())
            return;
        const std::size_t end = std::min<std::size_t>(position / kChunk, m_chunks.size() - 1);
        for (; m_released < end; ++m_released)
            unmap(m_chunks[m_released]);
    }

    void clear()
    {
        for (Chunk& chunk : m_chunks)
            unmap(chunk);
        m_chunks.clear();
        m_used = 0;
        m_count = 0;
        m_released = 0;
    }

private:
    struct Chunk {
        T* data;
        std::size_t capacity;
    };
    std::vector<Chunk> m_chunks;
    std::size_t m_used = 0;      // elements used in the last chunk
    std::uint64_t m_count = 0;
    std::size_t m_released = 0;  // chunks freed by releaseBefore, from the first

    static T* map(std::size_t capacity, bool populate)
    {
        void* p = mmap(nullptr, capacity * sizeof(T), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    static void unmap(Chunk& chunk)
    {
        if (!chunk.data)
            return;
        if constexpr (kWipe)
            crypto::wipeMemory(chunk.data, chunk.capacity * sizeof(T));
        munmap(chunk.data, chunk.capacity * sizeof(T));
        chunk.data = nullptr;
    }

    void take(ChunkedStore& other)
    {
        m_chunks = std::move(other.m_chunks);
        m_used = other.m_used;
        m_count = other.m_count;
        m_released = other.m_released;
        other.m_chunks.clear();
        other.m_used = 0;
        other.m_count = 0;
        other.m_released = 0;
    }
};

} // namespace plist
