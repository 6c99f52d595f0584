#include "allocatorlimits.h"

#include <malloc.h>

bool AllocatorLimits::apply()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    return mallopt(M_ARENA_MAX, kHeaps) == 1;
#else
    // The sanitizer's allocator (or another C library's) has no such heaps.
    return true;
#endif
}
