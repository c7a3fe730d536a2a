#pragma once

// Memory for the large, short-lived tables and buffers of the property-list and archive
// writers: a block of a megabyte or more is mapped from the system and unmapped when freed,
// so that what a save built goes back to the system as soon as it is let go of, whatever the
// allocator would have kept for later; smaller blocks come from the allocator as usual. They
// take the system's ordinary pages: asking for huge pages made the first touch of a fresh
// block cost anywhere from a tenth to ten times what small pages cost, depending on what the
// system had at hand, and a save touches a hundred megabytes of such blocks. Allocation failure
// throws std::bad_alloc, as new does.

#include "platform/crypto/secure_bytes.h"

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace plist {

inline constexpr std::size_t kMappedBlockBytes = std::size_t(1) << 20;

inline void* allocateBlock(std::size_t bytes)
{
    if (bytes < kMappedBlockBytes)
        return ::operator new(bytes);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

// `bytes` as given to allocateBlock.
inline void freeBlock(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < kMappedBlockBytes)
        ::operator delete(p);
    else
        ::munmap(p, bytes);
}

// A standard allocator on those blocks; a wiping one overwrites a block before it frees it
// (for tables derived from secrets: hashes of passwords).
template <typename T, bool kWipe = false>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U, kWipe>&) noexcept {}
    template <typename U>
    struct rebind {
        using other = BlockAllocator<U, kWipe>;
    };
    T* allocate(std::size_t n) { return static_cast<T*>(allocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if constexpr (kWipe)
            crypto::wipeMemory(p, n * sizeof(T));
        freeBlock(p, n * sizeof(T));
    }
    template <typename U>
    friend bool operator==(const BlockAllocator&, const BlockAllocator<U, kWipe>&) { return true; }
};

} // namespace plist
