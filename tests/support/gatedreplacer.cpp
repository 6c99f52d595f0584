/*
 * Wraps DurableReplacer so a test can park a write at a chosen point or make it fail. One mutex
 * and one condition variable guard all state: hold() and open() set the gate, holdAt() parks
 * writers and raises m_held, and replace() counts each finished write for waitForEnded().
 */
#include "gatedreplacer.h"

#include <chrono>

namespace {

// An absolute deadline keeps wakeups without a change from stretching the wait.
std::chrono::steady_clock::time_point after(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

} // namespace

void GatedReplacer::hold(Point point)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = true;
    m_point = point;
}

void GatedReplacer::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = false;
    // Wakes parked writers as well as any waiter.
    m_changed.notify_all();
}

void GatedReplacer::refuse(bool refusing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusing = refusing;
}

bool GatedReplacer::waitUntilHeld(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_until(lock, after(ms), [this] { return m_held; });
}

bool GatedReplacer::waitForEnded(int count, int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_until(lock, after(ms), [&] { return m_ended >= count; });
}

int GatedReplacer::ended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

void GatedReplacer::holdAt(Point point)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Without a hold, or at another point, a writer passes straight through.
    if (!m_holding || m_point != point)
        return;
    m_held = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_holding; });
    m_held = false;
}

bool GatedReplacer::replace(
    const QString &path, const QByteArray &bytes, mode_t mode, const std::function<bool()> &mayReplace)
{
    // A write held before it begins fails when the test refuses writes by the time it lets it go.
    holdAt(BeforeWrite);
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read after the hold, so refusing set while a write is held still fails it.
        refused = m_refusing;
    }
    bool written = false;
    if (!refused) {
        written = DurableReplacer().replace(path, bytes, mode, [&] {
            // Only a write the caller allows is held at Replacing.
            const bool may = !mayReplace || mayReplace();
            if (may)
                holdAt(Replacing);
            return may;
        });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted on every path: refused, failed or written.
    ++m_ended;
    m_changed.notify_all();
    return written;
}
