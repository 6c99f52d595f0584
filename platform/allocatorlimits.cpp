/*
 * Hands these limits to glibc's mallopt; under other allocators or the sanitizer nothing is set
 * and the result is true.
 */
#include "allocatorlimits.h"

#include <malloc.h>

bool AllocatorLimits::apply() const
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    bool applied = mallopt(M_ARENA_MAX, heaps) == 1;
    if (mapThreshold > 0)
        applied = mallopt(M_MMAP_THRESHOLD, mapThreshold) == 1 && applied;
    if (trimThreshold > 0)
        applied = mallopt(M_TRIM_THRESHOLD, trimThreshold) == 1 && applied;
    return applied;
#else
    return true;
#endif
}
