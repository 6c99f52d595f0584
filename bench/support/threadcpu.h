#pragma once

#include <ctime>

namespace Bench {

inline double cpuNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

// CPU time of the calling thread, in nanoseconds.
inline double threadCpuNs()
{
    return cpuNs(CLOCK_THREAD_CPUTIME_ID);
}

// CPU time of the whole process (every thread of it), in nanoseconds.
inline double processCpuNs()
{
    return cpuNs(CLOCK_PROCESS_CPUTIME_ID);
}

} // namespace Bench
