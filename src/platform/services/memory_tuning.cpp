#include "platform/services/memory_tuning.h"

#include <atomic>
#include <cstdint>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <cstring>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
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

// From this size on, a freed part's whole pages are given back to the system (which hands them
// out again as zeros) rather than written. A library may take a large block and use only its
// first pages (the PDF writer's page buffers: 16 MiB each, two a page, mostly never touched);
// writing all of it would make the system back every page just to zero it, at every free.
constexpr std::size_t kReleasePagesFrom = 1024 * 1024;

void wipe(void* block, std::size_t from)
{
    const std::size_t size = malloc_usable_size(block);
    if (size <= from)
        return;
    char* const begin = static_cast<char*>(block) + from;
    char* const end = static_cast<char*>(block) + size;
    if (size - from >= kReleasePagesFrom) {
        static const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const auto first = (std::uintptr_t(begin) + pageSize - 1) & ~(pageSize - 1);
        const auto last = std::uintptr_t(end) & ~(pageSize - 1);
        // The heap's memory is private and anonymous: pages let go of read back as zeros.
        if (first < last && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
            explicit_bzero(begin, first - std::uintptr_t(begin));
            explicit_bzero(reinterpret_cast<char*>(last), std::uintptr_t(end) - last);
            return;
        }
    }
    explicit_bzero(begin, std::size_t(end - begin));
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
