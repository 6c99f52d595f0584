#include "vardeonipc.h"

#include "keyhash.h"
#include "sharedsegment.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>

#include <cstring>

namespace {

QString memKey(const QString &name)
{
    return generateKeyHash(name, QStringLiteral("_ipcMemKey"), QCryptographicHash::Sha1);
}

QString lockKey(const QString &name)
{
    return generateKeyHash(name, QStringLiteral("_ipcLockKey"), QCryptographicHash::Sha1);
}

const QString PercentSuffix = QStringLiteral("Percent");

} // namespace

VardeonIPC::VardeonIPC(const QString &peerName, const QString &ownName)
    : m_peerName(peerName)
    , m_ownName(ownName)
    , m_inboxKey(memKey(peerName))
    , m_outboxKey(memKey(ownName))
    , m_inbox(m_inboxKey)
    , m_outbox(m_outboxKey)
    , m_inboxLock(lockKey(peerName), 1, QSystemSemaphore::Open)
    , m_outboxLock(lockKey(ownName), 1, QSystemSemaphore::Open)
    , m_peerPercentName(peerName + PercentSuffix)
    , m_ownPercentName(ownName + PercentSuffix)
    , m_percentInboxKey(memKey(m_peerPercentName))
    , m_percentOutboxKey(memKey(m_ownPercentName))
    , m_percentInbox(m_percentInboxKey)
    , m_percentOutbox(m_percentOutboxKey)
    , m_percentInboxLock(lockKey(m_peerPercentName), 1, QSystemSemaphore::Open)
    , m_percentOutboxLock(lockKey(m_ownPercentName), 1, QSystemSemaphore::Open)
{
}

// The QSharedMemory members detach (and so remove what nobody else holds) on destruction.
VardeonIPC::~VardeonIPC() = default;

QString VardeonIPC::IPCRead(bool quiet)
{
    return read(m_inbox, m_inboxLock, quiet, QStringLiteral("IPC %1 Read message:"), m_ownName);
}

QString VardeonIPC::IPCReadPercentage(bool quiet)
{
    return read(m_percentInbox, m_percentInboxLock, quiet, QStringLiteral("IPC %1 Read percentage message:"),
        m_ownPercentName);
}

void VardeonIPC::IPCWrite(const QString &message)
{
    write(m_outbox, m_outboxLock, message, QStringLiteral("IPC %1 sending message:"), m_ownName);
}

void VardeonIPC::IPCWritePercentage(const QString &message)
{
    write(m_percentOutbox, m_percentOutboxLock, message, QStringLiteral("IPC %1 sending percentage message:"),
        m_ownPercentName);
}

QString VardeonIPC::read(
    QSharedMemory &segment, QSystemSemaphore &lock, bool quiet, const QString &logFormat, const QString &name)
{
    // No segment means the peer has written nothing (or has gone): that is "no message".
    if (!segment.attach(QSharedMemory::ReadWrite))
        return QString();

    QString text;
    lock.acquire();
    const QByteArray bytes(static_cast<const char *>(segment.constData()), segment.size());
    QDataStream stream(bytes);
    stream >> text;
    std::memset(segment.data(), 0, static_cast<size_t>(segment.size()));
    segment.detach();
    lock.release();

    if (!quiet && !text.isEmpty())
        qInfo().noquote() << logFormat.arg(name) << text;
    return text;
}

void VardeonIPC::write(QSharedMemory &segment, QSystemSemaphore &lock, const QString &message,
    const QString &logFormat, const QString &name)
{
    // Dropping the previous segment removes it (and an unread message) unless the peer
    // is attached to it right now, in which case the create below fails.
    if (segment.isAttached())
        segment.detach();

    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << message;
    }

    if (!createSharedSegment(segment, bytes.size())) {
        qInfo().noquote() << QStringLiteral("IPC %1 Unable to create shared memory segment.").arg(name);
        return;
    }
    lock.acquire();
    std::memcpy(segment.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
    lock.release();
    qInfo().noquote() << logFormat.arg(name) << message;
}
