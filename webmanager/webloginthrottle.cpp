/*
 * Counts login failures per address and per user name, and hands out Attempt objects that hold a
 * reservation until they end. begin prunes old records and refuses when either key is blocked or
 * full; otherwise it raises both running counters. An allowed Attempt calls end at most once,
 * through succeeded, failed or its destructor, which lowers the counters again and records the
 * outcome. Both hashes are touched only under m_mutex, while the clock is read before locking.
 */
#include "webloginthrottle.h"

#include <QMutexLocker>

#include <chrono>
#include <utility>

WebLoginThrottle::Attempt::Attempt(
    WebLoginThrottle *throttle, QString address, QString userName, Refusal refusal)
    : m_throttle(throttle)
    , m_address(std::move(address))
    , m_userName(std::move(userName))
    , m_refusal(refusal)
{
}

// The source gives up its throttle pointer, so only the moved-to Attempt ends the reservation.
WebLoginThrottle::Attempt::Attempt(Attempt &&other) noexcept
    : m_throttle(std::exchange(other.m_throttle, nullptr))
    , m_address(std::move(other.m_address))
    , m_userName(std::move(other.m_userName))
    , m_refusal(other.m_refusal)
{
}

WebLoginThrottle::Attempt::~Attempt()
{
    finish(false);
}

void WebLoginThrottle::Attempt::succeeded()
{
    finish(true);
}

void WebLoginThrottle::Attempt::failed()
{
    finish(false);
}

void WebLoginThrottle::Attempt::finish(bool success)
{
    // Refused attempts raised no counter, so only allowed ones call end; clearing the pointer
    // keeps the destructor from ending it a second time after succeeded or failed.
    if (m_throttle && isAllowed())
        m_throttle->end(m_address, m_userName, success);
    m_throttle = nullptr;
}

WebLoginThrottle::WebLoginThrottle(std::function<qint64()> clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        // Default: steady_clock in milliseconds, which does not jump when the wall clock is set.
        m_clock = [] {
            using namespace std::chrono;
            return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
}

WebLoginThrottle::Attempt WebLoginThrottle::begin(const QString &address, const QString &userName)
{
    const qint64 now = m_clock();
    QMutexLocker locker(&m_mutex);
    prune(m_addresses, now);
    prune(m_userNames, now);
    if (!isOpen(m_addresses, address, now))
        return Attempt(this, address, userName, Refusal::Address);
    if (!isOpen(m_userNames, userName, now))
        return Attempt(this, address, userName, Refusal::UserName);
    // Both counters rise together and end lowers both, so running stays balanced for each key.
    ++m_addresses[address].running;
    ++m_userNames[userName].running;
    return Attempt(this, address, userName, Refusal::None);
}

bool WebLoginThrottle::isOpen(const QHash<QString, Record> &records, const QString &key, qint64 now)
{
    const auto it = records.constFind(key);
    if (it == records.constEnd())
        return true;
    // Example: 3 failures in the window plus 2 running gives 5, which is not below MaxFailures, so
    // a sixth concurrent try is refused.
    return it->blockedUntil <= now && it->failures.size() + it->running < MaxFailures;
}

void WebLoginThrottle::end(const QString &address, const QString &userName, bool success)
{
    const qint64 now = m_clock();
    QMutexLocker locker(&m_mutex);
    // Both records still exist here, because their running counts are above zero and prune keeps
    // them.
    Record &byAddress = m_addresses[address];
    Record &byUserName = m_userNames[userName];
    --byAddress.running;
    --byUserName.running;
    if (success) {
        byUserName.failures.clear(); // the address keeps its failures
    } else {
        addFailure(byAddress, now);
        addFailure(byUserName, now);
    }
}

void WebLoginThrottle::addFailure(Record &record, qint64 now)
{
    record.failures.append(now);
    // The fifth failure blocks the key until now plus 900000 ms and empties the list, so the key
    // starts again from zero failures after the block.
    if (record.failures.size() >= MaxFailures) {
        record.blockedUntil = now + Window;
        record.failures.clear();
    }
}

void WebLoginThrottle::prune(QHash<QString, Record> &records, qint64 now)
{
    // Keeps memory bounded by the addresses and names seen within the last window.
    for (auto it = records.begin(); it != records.end();) {
        QVector<qint64> &failures = it->failures;
        // Failures are appended in clock order, so dropping from the front stops at the first one
        // still inside the window.
        while (!failures.isEmpty() && now - failures.first() >= Window)
            failures.removeFirst();
        // A record that is blocked or still running is kept even when it has no failures.
        if (failures.isEmpty() && it->blockedUntil <= now && it->running == 0)
            it = records.erase(it);
        else
            ++it;
    }
}
