#pragma once

#include <ctime>

namespace Bench {

// CPU time of the calling thread, in nanoseconds.
inline double threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

} // namespace Bench
