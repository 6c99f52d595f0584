#include "boundedsystemlock.h"

#include "keyhash.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <sys/ipc.h>
#include <sys/sem.h>

BoundedSystemLock::BoundedSystemLock(const QString &key, int initialValue)
    : m_key(key)
    , m_initialValue(initialValue)
    , m_keyFile(qtKeyFile(QStringLiteral("qipc_systemsem_"), key))
    , m_semaphore(key, initialValue, QSystemSemaphore::Open)
{
}

int BoundedSystemLock::semaphoreId(bool reopen)
{
    if (reopen) {
        // What QSystemSemaphore does when its semaphore is gone: make the key file and the
        // semaphore again, with the initial count.
        m_semaphore.setKey(QString());
        m_semaphore.setKey(m_key, m_initialValue, QSystemSemaphore::Open);
    }
    const key_t nativeKey = ::ftok(QFile::encodeName(m_keyFile).constData(), 'Q');
    if (nativeKey == key_t(-1))
        return -1;
    return ::semget(nativeKey, 1, 0600);
}

bool BoundedSystemLock::tryAcquire(int maxMs)
{
    const QDeadlineTimer deadline(qMax(maxMs, 0));
    bool reopened = false;
    int id = semaphoreId(false);
    for (;;) {
        if (id == -1 && !reopened) {
            reopened = true;
            id = semaphoreId(true);
        }
        if (id == -1) {
            qWarning().noquote() << "System lock" << m_key << "cannot be opened:" << std::strerror(errno);
            return false;
        }
        const qint64 leftNs = qMax<qint64>(deadline.remainingTimeNSecs(), 0);
        timespec left {};
        left.tv_sec = time_t(leftNs / 1000000000);
        left.tv_nsec = long(leftNs % 1000000000);
        // SEM_UNDO, as QSystemSemaphore takes it: the kernel gives the count back when a process
        // ends while it holds the lock.
        sembuf take { 0, -1, SEM_UNDO };
        if (::semtimedop(id, &take, 1, &left) == 0) {
            m_heldId = id;
            return true;
        }
        if (errno == EAGAIN)
            return false;
        if (errno == EINTR)
            continue;
        // Removed by a peer meanwhile: opened again, once.
        if ((errno == EINVAL || errno == EIDRM) && !reopened) {
            id = -1;
            continue;
        }
        qWarning().noquote() << "System lock" << m_key << "cannot be taken:" << std::strerror(errno);
        return false;
    }
}

void BoundedSystemLock::release()
{
    if (m_heldId == -1)
        return;
    sembuf give { 0, 1, SEM_UNDO };
    // A semaphore removed meanwhile has nothing to give back to.
    while (::semop(m_heldId, &give, 1) == -1 && errno == EINTR) { }
    m_heldId = -1;
}
