#include "platform/services/memory_tuning.h"

#include <atomic>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <cstring>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Freed blocks are wiped by standing in for the C library's free and realloc, which is only
// sound for glibc's allocator and without a sanitizer's.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer) && !__has_feature(memory_sanitizer)
#define KEYMORA_WIPES_FREED_BLOCKS 1
#endif
#else
#define KEYMORA_WIPES_FREED_BLOCKS 1
#endif
#endif

#if defined(KEYMORA_WIPES_FREED_BLOCKS)

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> wipeFreedBlocks{false};

// Whether glibc gave the block a mapping of its own (the IS_MMAPPED bit of its size word):
// freeing it unmaps it, and the system clears the pages before anyone has them again.
bool isMappedApart(void* block)
{
    return (static_cast<const std::size_t*>(block)[-1] & 2) != 0;
}

void wipe(void* block, std::size_t from)
{
    const std::size_t size = malloc_usable_size(block);
    if (size > from)
        explicit_bzero(static_cast<char*>(block) + from, size - from);
}

} // namespace

extern "C" void free(void* block) noexcept
{
    if (block && wipeFreedBlocks.load(std::memory_order_relaxed) && !isMappedApart(block))
        wipe(block, 0);
    __libc_free(block);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept
{
    if (!block || !wipeFreedBlocks.load(std::memory_order_relaxed) || isMappedApart(block))
        return __libc_realloc(block, size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t held = malloc_usable_size(block);
    if (size <= held) {
        // Shrinking in place: the part given back is wiped first.
        wipe(block, size);
        return __libc_realloc(block, size);
    }
    // Growing: a new block, so that the old one is wiped rather than left where it was.
    void* grown = __libc_malloc(size);
    if (!grown)
        return nullptr; // the old block stays the caller's, as realloc promises
    std::memcpy(grown, block, held);
    free(block);
    return grown;
}

#endif

namespace {

#if defined(__GLIBC__)
// The allocator's own default padding, and the padding while threads read a document: as large
// as a thread's heap can be, so that a thread's heap is made whole at once.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kRoomToGrowTopPad = 64 * 1024 * 1024;
#endif

std::mutex roomMutex;
int roomHolders = 0;

} // namespace

void MemoryTuning::forLargeDocuments()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

void MemoryTuning::setWipeFreedBlocks(bool wipe)
{
#if defined(KEYMORA_WIPES_FREED_BLOCKS)
    wipeFreedBlocks.store(wipe, std::memory_order_relaxed);
#else
    (void)wipe;
#endif
}

bool MemoryTuning::wipesFreedBlocks()
{
#if defined(KEYMORA_WIPES_FREED_BLOCKS)
    return wipeFreedBlocks.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

MemoryTuning::RoomToGrow::RoomToGrow()
{
    const std::lock_guard lock(roomMutex);
#if defined(__GLIBC__)
    if (roomHolders == 0)
        mallopt(M_TOP_PAD, kRoomToGrowTopPad);
#endif
    ++roomHolders;
}

MemoryTuning::RoomToGrow::~RoomToGrow()
{
    const std::lock_guard lock(roomMutex);
    --roomHolders;
#if defined(__GLIBC__)
    // Back to the default, so that the main heap keeps no large free end once memory is freed.
    if (roomHolders == 0)
        mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}
