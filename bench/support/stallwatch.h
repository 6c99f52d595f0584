#pragma once

#include "threadcpu.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace Bench {

// The longest time the GUI thread did not get back to its event loop while it runs: the largest
// gap between two ticks of a 1 ms timer, less the tick, in wall time and in the GUI thread's own
// CPU time (on a loaded machine the wall time also counts the time the thread waited for a core).
// Inside the longest gap, the CPU time the thread used and the time it was ready but waited for a
// core (the scheduler's count) tell work from a wait: what is left of the gap beside those two,
// blocked, is the thread waiting for something (a lock, the disk, the network, another thread).
// With recordPassesOver(), every pass at least that long is kept with when it began and ended (on
// the monotonic clock, steadyNs()), to place it against what happened meanwhile elsewhere.
// Construct it on the thread it watches.
class StallWatch
{
public:
    static constexpr double kBlockedFloorMs = 2;
    struct Longest
    {
        double wallMs = 0;
        double cpuMs = 0; // the longest CPU time between two ticks (not always in the same gap)
        double cpuInLongestMs = 0; // the CPU time used inside the longest wall gap
        double readyInLongestMs = 0; // the time it waited for a core inside the longest gap
        // Summed over every gap: the time the thread was blocked (neither working nor waiting for
        // a core) beyond the tick, counting only gaps where that exceeds kBlockedFloorMs.
        double blockedTotalMs = 0;
        double blockedInLongestMs() const
        {
            return std::max(0.0, wallMs + 1 - cpuInLongestMs - readyInLongestMs);
        }
    };

    struct Pass
    {
        qint64 beganNs = 0;
        qint64 endedNs = 0;
    };

    StallWatch()
        : m_schedStat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { tick(); });
    }
    void start()
    {
        m_longestWall = m_longestCpu = m_cpuInLongest = m_readyInLongest = m_blockedTotal = 0;
        m_passes.clear();
        m_clock.start();
        m_lastWall = 0;
        m_lastTick.store(steadyNs());
        m_lastCpu = qint64(threadCpuNs());
        m_lastReady = readyNs();
        m_tick.start();
    }
    // The pass that calls stop() counts up to here: a step that ends in the pass right after a long
    // one (no tick came between them) still shows the long one.
    Longest stop()
    {
        tick();
        m_tick.stop();
        return Longest { std::max<qint64>(0, m_longestWall - 1000000) / 1e6, m_longestCpu / 1e6,
            m_cpuInLongest / 1e6, m_readyInLongest / 1e6, m_blockedTotal / 1e6 };
    }
    ~StallWatch()
    {
        if (m_schedStat >= 0)
            ::close(m_schedStat);
    }
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;
    // Nanoseconds since the last tick (or start()); safe from any thread (a watchdog's).
    qint64 sinceLastTickNs() const { return steadyNs() - m_lastTick.load(); }
    // From the next start() on, the passes of at least ms (beyond the tick) are kept.
    void recordPassesOver(double ms) { m_passFloorNs = qint64(ms * 1e6); }
    // The passes kept since start(), in their order.
    QVector<Pass> passes() const { return m_passes; }
    // The monotonic clock (CLOCK_MONOTONIC), the same in every process of the machine.
    static qint64 steadyNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    // The gap since the last tick (or start()) ends here.
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = qint64(threadCpuNs());
        const qint64 ready = readyNs();
        if (now - m_lastWall > m_longestWall) {
            m_longestWall = now - m_lastWall;
            m_cpuInLongest = cpu - m_lastCpu;
            m_readyInLongest = ready - m_lastReady;
        }
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        const qint64 blocked = now - m_lastWall - 1000000 - (cpu - m_lastCpu) - (ready - m_lastReady);
        if (blocked > qint64(kBlockedFloorMs * 1e6))
            m_blockedTotal += blocked;
        const qint64 steady = steadyNs();
        if (m_passFloorNs > 0 && now - m_lastWall - 1000000 >= m_passFloorNs)
            m_passes.append(Pass { m_lastTick.load(), steady });
        m_lastWall = now;
        m_lastCpu = cpu;
        m_lastReady = ready;
        m_lastTick.store(steady);
    }

    // The time the thread has waited for a core so far: the second figure of its schedstat.
    qint64 readyNs() const
    {
        char text[96];
        const ssize_t n = m_schedStat >= 0 ? ::pread(m_schedStat, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return 0;
        text[n] = 0;
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? qint64(waiting) : 0;
    }
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastWall = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestWall = 0;
    qint64 m_longestCpu = 0;
    qint64 m_cpuInLongest = 0;
    qint64 m_readyInLongest = 0;
    qint64 m_blockedTotal = 0;
    qint64 m_lastReady = 0;
    const int m_schedStat;
    std::atomic<qint64> m_lastTick { 0 };
    qint64 m_passFloorNs = 0;
    QVector<Pass> m_passes;
};

} // namespace Bench
