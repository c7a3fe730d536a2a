#include "platform/services/memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoryTuning::forLargeDocuments()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}
