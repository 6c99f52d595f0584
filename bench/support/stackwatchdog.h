#pragma once

#include "stallwatch.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

namespace Bench {

// Writes the stack of the thread it interrupts on standard error (the GUI thread's, sent by the
// watchdog below). backtrace() is not async-signal-safe on its first call, which loads its
// unwinder: main() calls it once before any signal is sent.
inline void printStack(int)
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    const char end[] = "---\n";
    if (::write(STDERR_FILENO, end, sizeof end - 1) < 0)
        return;
}

// Has the GUI thread print its stack whenever it has been away from its event loop for a set
// time, and every such time again while it stays away, while watching.
class StackWatchdog
{
public:
    StackWatchdog(const StallWatch &stalls, int thresholdMs)
        : m_stalls(stalls)
        , m_thresholdNs(thresholdMs * qint64(1000000))
        , m_gui(::pthread_self())
    {
        void *warm[1];
        backtrace(warm, 1);
        std::signal(SIGPROF, printStack);
        m_thread = std::thread([this] { run(); });
    }
    ~StackWatchdog()
    {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<bool> watching { false };

private:
    void run()
    {
        qint64 next = m_thresholdNs;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const qint64 away = m_stalls.sinceLastTickNs();
            if (!watching || away < m_thresholdNs) {
                next = m_thresholdNs;
                continue;
            }
            if (away >= next) {
                std::fprintf(
                    stderr, "--- the GUI thread, away from its event loop for %lld ms:\n", away / 1000000);
                ::pthread_kill(m_gui, SIGPROF);
                next += m_thresholdNs;
            }
        }
    }

    const StallWatch &m_stalls;
    const qint64 m_thresholdNs;
    const pthread_t m_gui;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace Bench
