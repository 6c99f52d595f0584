#pragma once

#include "boundedsystemlock.h"
#include "keyhash.h"

#include <QStringList>

#include <memory>
#include <vector>

// The updater channel's locks of the given writers ("Vardeon", "VardeonUpdaterPercent", ...)
// held by this process, as a peer stopped while it holds them would: every read or write of
// those segments finds its lock taken. Given back when released or gone (and by the kernel
// should the test process end first).
class HeldChannelLocks
{
public:
    explicit HeldChannelLocks(const QStringList &writers)
    {
        for (const QString &writer : writers) {
            auto lock = std::make_unique<BoundedSystemLock>(
                generateKeyHash(writer, QStringLiteral("_ipcLockKey"), QCryptographicHash::Sha1), 1);
            // Bounded: a lock that another test left taken is a failure of this one, not a hang.
            if (!lock->tryAcquire(10000))
                return;
            m_locks.push_back(std::move(lock));
        }
        m_held = true;
    }
    ~HeldChannelLocks() { release(); }
    HeldChannelLocks(const HeldChannelLocks &) = delete;
    HeldChannelLocks &operator=(const HeldChannelLocks &) = delete;

    // Whether every lock was taken.
    bool isHeld() const { return m_held; }
    void release()
    {
        for (const auto &lock : m_locks)
            lock->release();
        m_locks.clear();
        m_held = false;
    }

private:
    std::vector<std::unique_ptr<BoundedSystemLock>> m_locks;
    bool m_held = false;
};
