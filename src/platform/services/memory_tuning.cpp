#include "platform/services/memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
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
