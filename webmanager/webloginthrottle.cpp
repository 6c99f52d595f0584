#include "webloginthrottle.h"

#include <QMutexLocker>

#include <chrono>

WebLoginThrottle::WebLoginThrottle(std::function<qint64()> clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [] {
            using namespace std::chrono;
            return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
}

bool WebLoginThrottle::isBlocked(const QString &address)
{
    const qint64 now = m_clock();
    QMutexLocker locker(&m_mutex);
    prune(now);
    const auto it = m_records.constFind(address);
    return it != m_records.constEnd() && it->blockedUntil > now;
}

void WebLoginThrottle::recordFailure(const QString &address)
{
    const qint64 now = m_clock();
    QMutexLocker locker(&m_mutex);
    prune(now);
    Record &record = m_records[address];
    record.failures.append(now);
    if (record.failures.size() >= MaxFailures) {
        record.blockedUntil = now + Window;
        record.failures.clear();
    }
}

void WebLoginThrottle::recordSuccess(const QString &address)
{
    QMutexLocker locker(&m_mutex);
    m_records.remove(address);
}

void WebLoginThrottle::prune(qint64 now)
{
    // Keeps memory bounded by the addresses seen within the last window.
    for (auto it = m_records.begin(); it != m_records.end();) {
        QVector<qint64> &failures = it->failures;
        while (!failures.isEmpty() && now - failures.first() >= Window)
            failures.removeFirst();
        if (failures.isEmpty() && it->blockedUntil <= now)
            it = m_records.erase(it);
        else
            ++it;
    }
}
