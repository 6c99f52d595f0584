#pragma once

#include <QString>
#include <QSystemSemaphore>

// A lock between processes on the system semaphore that QSystemSemaphore opens for `key`, so a
// peer using QSystemSemaphore (or this class) with the same key shares it; unlike
// QSystemSemaphore's acquire, taking it gives up after a bound. QSystemSemaphore still opens,
// creates and removes the semaphore; this class only takes and gives back one count of it, with
// the kernel giving it back should the process end while it holds it.
class BoundedSystemLock
{
public:
    BoundedSystemLock(const QString &key, int initialValue);

    BoundedSystemLock(const BoundedSystemLock &) = delete;
    BoundedSystemLock &operator=(const BoundedSystemLock &) = delete;

    // Takes the lock; false when it could not be had within maxMs (or the semaphore cannot be
    // reached at all, logged).
    bool tryAcquire(int maxMs);
    // Gives back what tryAcquire took.
    void release();

private:
    // The semaphore's id, opening it again (as QSystemSemaphore does) when it has been removed;
    // -1 when it cannot be had.
    int semaphoreId(bool reopen);

    const QString m_key;
    const int m_initialValue;
    const QString m_keyFile;
    QSystemSemaphore m_semaphore;
    int m_heldId = -1;
};
