#include "vardeonguard.h"

#include "sharedsegment.h"
#include "vocabulary.h"

#include <QCryptographicHash>

namespace {
constexpr int GuardSegmentSize = 8;
}

VardeonGuard::VardeonGuard(const QString &key)
    : m_memKey(generateKeyHash(key, QStringLiteral("_sharedMemKey"), QCryptographicHash::Sha1))
    , m_sharedMem(m_memKey)
    , m_memLock(generateKeyHash(key, QStringLiteral("_memLockKey"), QCryptographicHash::Sha1), 1,
          QSystemSemaphore::Open)
{
    // A process killed while it held the guard leaves its segment behind with nobody
    // attached; attaching and detaching once removes such an orphan.
    m_memLock.acquire();
    {
        QSharedMemory orphan(m_memKey);
        if (orphan.attach())
            orphan.detach();
    }
    m_memLock.release();
}

VardeonGuard::~VardeonGuard()
{
    release();
}

bool VardeonGuard::isAnotherRunning()
{
    if (m_sharedMem.isAttached())
        return false;
    m_memLock.acquire();
    const bool running = m_sharedMem.attach();
    if (running)
        m_sharedMem.detach();
    m_memLock.release();
    return running;
}

bool VardeonGuard::tryToRun()
{
    if (isAnotherRunning())
        return false;
    m_memLock.acquire();
    const bool created = createSharedSegment(m_sharedMem, GuardSegmentSize);
    m_memLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void VardeonGuard::release()
{
    m_memLock.acquire();
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
    m_memLock.release();
}
