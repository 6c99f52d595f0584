/*
 * Implements the single-instance guard with two flock'ed files and a shared-memory segment in the
 * guard folder. Each file name is the key hashed with SHA-1 and its own suffix. The constructor
 * opens the folder and both files, then removes an orphaned segment. tryToRun takes the run lock
 * and creates the segment under the short lock; release undoes both, and isAnotherRunning only
 * probes the run lock. The short lock orders segment steps between guards, but after one timeout
 * it is no longer waited for.
 */
#include "vardeonguard.h"

#include "sharedsegment.h"
#include "vocabulary.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QtDebug>

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int GuardSegmentSize = 8;
// Poll interval of lock(): with LockWaitMs 2000 this makes about 200 tries before giving up.
constexpr int LockRetryMs = 10;
// Key files tried before the claim fails: each meets another program's segment only by chance.
constexpr int MaxKeyFiles = 8;

QString memKey(const QString &key)
{
    return generateKeyHash(key, QStringLiteral("_sharedMemKey"), QCryptographicHash::Sha1);
}

// The names Qt gives the key file of a segment, now in the guard folder.
QString keyFileName(const QString &key)
{
    // A throwaway QSharedMemory works out Qt's native key for the hashed key; only the file name
    // is kept, to be placed in the guard folder.
    return QFileInfo(QSharedMemory(memKey(key)).nativeKey()).fileName();
}

QString lockFileName(const QString &key)
{
    return generateKeyHash(key, QStringLiteral("_memLockKey"), QCryptographicHash::Sha1)
        + QStringLiteral(".lock");
}

QString runFileName(const QString &key)
{
    return generateKeyHash(key, QStringLiteral("_runLockKey"), QCryptographicHash::Sha1)
        + QStringLiteral(".run");
}

} // namespace

QString VardeonGuard::keyFile(const QString &key)
{
    return GuardFolder::path() + QLatin1Char('/') + keyFileName(key);
}

QString VardeonGuard::lockFile(const QString &key)
{
    return GuardFolder::path() + QLatin1Char('/') + lockFileName(key);
}

VardeonGuard::VardeonGuard(const QString &key)
    : m_memKey(memKey(key))
    , m_keyFile(keyFile(key))
{
    m_usable = m_folder.open();
    if (m_usable) {
        m_lockFd = m_folder.openFile(lockFileName(key));
        m_runFd = m_folder.openFile(runFileName(key));
        // Both descriptors are needed; otherwise m_usable stays false, so isAnotherRunning answers
        // true and tryToRun false from then on.
        m_usable = m_lockFd >= 0 && m_runFd >= 0;
        if (!m_usable)
            m_error = QStringLiteral("its locks cannot be opened in ") + GuardFolder::path();
    } else {
        m_error = m_folder.error();
    }
    if (!m_usable) {
        qCritical().noquote() << "the single-instance guard cannot be used:" << m_error;
        return;
    }

    // A process killed while it held the guard leaves its segment behind with nobody
    // attached; attaching and detaching once removes such an orphan.
    const bool locked = lock();
    // The stale key file is cleared under the lock, before the orphan is looked for at that name.
    clearKeyFile();
    {
        QSharedMemory orphan;
        orphan.setNativeKey(m_keyFile);
        if (orphan.attach())
            orphan.detach();
    }
    // locked tells whether lock() really took the lock, so only a lock actually held is let go.
    unlock(locked);
}

VardeonGuard::~VardeonGuard()
{
    // Runs first, so the segment is detached and the run lock dropped while both descriptors are
    // still open.
    release();
    for (const int fd : { m_lockFd, m_runFd }) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool VardeonGuard::lock()
{
    const QDeadlineTimer deadline(LockWaitMs);
    for (;;) {
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // Only would-block and interrupted calls are retried; any other flock error, an earlier
        // give-up or the expired deadline ends the wait without the lock.
        if ((errno != EWOULDBLOCK && errno != EINTR) || m_lockGivenUp || deadline.hasExpired()) {
            if (!m_lockGivenUp)
                qWarning() << "the single-instance guard's lock is held too long; going on without it";
            // From now on each lock() tries once and returns at once.
            m_lockGivenUp = true;
            return false;
        }
        QThread::msleep(LockRetryMs);
    }
}

void VardeonGuard::unlock(bool locked)
{
    if (locked)
        ::flock(m_lockFd, LOCK_UN);
}

void VardeonGuard::clearKeyFile()
{
    m_folder.safeFile(QFileInfo(m_keyFile).fileName());
}

bool VardeonGuard::takeRunLock()
{
    int result;
    // Retried only when interrupted; EWOULDBLOCK means another process holds the run lock.
    do
        result = ::flock(m_runFd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool VardeonGuard::isAnotherRunning()
{
    if (!m_usable)
        return true;
    // This guard holds the claim itself, so the run lock it has is no other instance.
    if (m_sharedMem)
        return false;
    // A probe: the run lock is taken and at once let go, so asking never claims.
    if (!takeRunLock())
        return true;
    ::flock(m_runFd, LOCK_UN);
    return false;
}

bool VardeonGuard::tryToRun()
{
    if (!m_usable)
        return false;
    if (m_sharedMem)
        return true;
    if (!takeRunLock())
        return false;
    const bool locked = lock();
    m_sharedMem = createSegment();
    unlock(locked);
    // Without a segment the run lock is given back, so a failed claim leaves the guard free for
    // others.
    if (!m_sharedMem)
        ::flock(m_runFd, LOCK_UN);
    return m_sharedMem != nullptr;
}

std::unique_ptr<QSharedMemory> VardeonGuard::createSegment()
{
    for (int attempt = 1;; ++attempt) {
        clearKeyFile();
        if (auto segment = createSharedSegment(m_keyFile, GuardSegmentSize))
            return segment;
        // Each failure gives the key file a new inode and tries again; after MaxKeyFiles attempts
        // (eight key files) the claim fails.
        if (attempt == MaxKeyFiles || !m_folder.renewFile(QFileInfo(m_keyFile).fileName())) {
            qCritical().noquote() << "the single-instance guard's segment cannot be created in"
                                  << GuardFolder::path();
            return nullptr;
        }
    }
}

void VardeonGuard::release()
{
    if (!m_sharedMem)
        return;
    // The segment is detached under the lock and the run lock dropped last, so another guard finds
    // the claim free only once the segment is gone.
    const bool locked = lock();
    m_sharedMem.reset(); // detaches
    unlock(locked);
    ::flock(m_runFd, LOCK_UN);
}
