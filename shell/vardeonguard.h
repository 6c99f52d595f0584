#pragma once

#include "guardfolder.h"

#include <QSharedMemory>
#include <QString>

#include <memory>

// Keeps a second tablet application from starting: the first one to claim the guard holds it
// for the life of its process. Whether another instance holds it is told by the run lock, an
// exclusive lock on a file in the guard folder that the kernel lets go of when its process
// ends, however it ends. The claim also creates the guard segment, which lives as long.
//
// Qt names the segment after its key file's inode, which a segment of any other program can
// share. A segment left behind by a process that ended without detaching is cleared by the next
// guard built on the same key, or when the guard's new key file names it again (see
// createSharedSegment). One that another process holds while this guard has the run lock is no
// instance of ours: the key file is then given a new inode.
//
// The guard's files lie in the guard folder (GuardFolder), where only the program's user can
// write and no link is followed. The lock that orders the guards' steps on the segment is waited
// for a bounded time: a guard that cannot have it by then goes on without it (creating the
// segment stays exclusive).
class VardeonGuard
{
public:
    // The key of the tablet application's guard, one for the whole machine.
    static QString applicationKey() { return QStringLiteral("VardeonApplication"); }
    // The files of the guard on key: the segment's key file and the lock file.
    static QString keyFile(const QString &key);
    static QString lockFile(const QString &key);
    // How long a guard waits for the lock at most.
    static constexpr int LockWaitMs = 2000;

    explicit VardeonGuard(const QString &key);
    ~VardeonGuard();

    VardeonGuard(const VardeonGuard &) = delete;
    VardeonGuard &operator=(const VardeonGuard &) = delete;

    // False when the guard folder cannot be used (logged): then no guard can be claimed, and
    // isAnotherRunning() answers true.
    bool isUsable() const { return m_usable; }
    // Why the guard cannot be used; empty when it can.
    QString error() const { return m_error; }

    bool isAnotherRunning();
    bool tryToRun();
    void release();

private:
    // Takes the lock within LockWaitMs (at once after one wait in vain); false when it went on
    // without it.
    bool lock();
    void unlock(bool locked);
    // The segment's key file, when anything else lay at its name, is cleared first.
    void clearKeyFile();
    // The run lock, when no other guard holds it.
    bool takeRunLock();
    // Creates the segment, under a key file of another inode while a segment some other program
    // holds stands at the key; null when that cannot be done.
    std::unique_ptr<QSharedMemory> createSegment();

    GuardFolder m_folder;
    bool m_usable = false;
    QString m_error;
    const QString m_memKey;
    const QString m_keyFile; // the segment's native key
    std::unique_ptr<QSharedMemory> m_sharedMem; // the created segment while this guard holds it
    int m_lockFd = -1;
    int m_runFd = -1; // locked while this guard holds the claim
    bool m_lockGivenUp = false; // waited for once in vain: not waited for again
};
