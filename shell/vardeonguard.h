#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Keeps a second tablet application from starting: the first one to create the guard
// segment holds it for the life of its process. A segment left behind by a process that
// ended without detaching is cleared by the next guard built on the same key, or when the
// guard's new key file names it again (see createSharedSegment).
class VardeonGuard
{
public:
    // The key of the tablet application's guard, one for the whole machine.
    static QString applicationKey() { return QStringLiteral("VardeonApplication"); }

    explicit VardeonGuard(const QString &key);
    ~VardeonGuard();

    VardeonGuard(const VardeonGuard &) = delete;
    VardeonGuard &operator=(const VardeonGuard &) = delete;

    bool isAnotherRunning();
    bool tryToRun();
    void release();

private:
    const QString m_memKey;
    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;
};
