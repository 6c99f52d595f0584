/*
 * Moves text messages between this process and a peer through four shared-memory segments, each
 * guarded by a system lock named after the side that writes it. The constructor keys the inbox
 * segments and their locks by the peer's name, the outbox ones by the own name, and the percentage
 * pair by those names plus "Percent". The public reads and writes pass their segment, lock and log
 * text to read() and write(), and both of those get the lock through take(). When take() fails,
 * write() parks the message in a kept slot, and IPCResend() writes those slots again.
 */
#include "vardeonipc.h"

#include "keyhash.h"
#include "sharedsegment.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>

#include <cstring>

namespace {

// Both keys hash the same name but with different suffixes, so a name's segment key and its lock
// key come from different input.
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

// The inbox and its lock take the peer's name because the peer writes that segment. For a peer
// named "A", the percentage inbox is named "APercent".
VardeonIPC::VardeonIPC(const QString &peerName, const QString &ownName)
    : m_peerName(peerName)
    , m_ownName(ownName)
    , m_inboxKey(memKey(peerName))
    , m_outboxKey(memKey(ownName))
    , m_inbox(m_inboxKey)
    , m_outbox(m_outboxKey)
    , m_inboxLock(peerName)
    , m_outboxLock(ownName)
    , m_peerPercentName(peerName + PercentSuffix)
    , m_ownPercentName(ownName + PercentSuffix)
    , m_percentInboxKey(memKey(m_peerPercentName))
    , m_percentOutboxKey(memKey(m_ownPercentName))
    , m_percentInbox(m_percentInboxKey)
    , m_percentOutbox(m_percentOutboxKey)
    , m_percentInboxLock(m_peerPercentName)
    , m_percentOutboxLock(m_ownPercentName)
{
}

VardeonIPC::Lock::Lock(const QString &writerName)
    : writerName(writerName)
    , lock(lockKey(writerName), 1)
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
    write(
        m_outbox, m_outboxLock, m_keptMessage, message, QStringLiteral("IPC %1 sending message:"), m_ownName);
}

void VardeonIPC::IPCWritePercentage(const QString &message)
{
    write(m_percentOutbox, m_percentOutboxLock, m_keptPercentage, message,
        QStringLiteral("IPC %1 sending percentage message:"), m_ownPercentName);
}

void VardeonIPC::IPCResend()
{
    // Copies: a write drops what it kept before it starts.
    if (const std::optional<QString> message = m_keptMessage)
        IPCWrite(*message);
    if (const std::optional<QString> percentage = m_keptPercentage)
        IPCWritePercentage(*percentage);
}

// Waits up to LockWaitMs for the lock. The busy flag limits logging to the edges of a failing
// streak: the first failure warns, later failures stay silent, and the first success after them
// logs once.
bool VardeonIPC::take(Lock &lock, const QString &name, const QString &outcome)
{
    if (lock.lock.tryAcquire(LockWaitMs)) {
        if (lock.busy)
            qInfo().noquote()
                << QStringLiteral("IPC %1 the lock of %2 is free again.").arg(name, lock.writerName);
        lock.busy = false;
        return true;
    }
    if (!lock.busy)
        qWarning().noquote() << QStringLiteral("IPC %1 the lock of %2 was not had within %3 ms: %4")
                                    .arg(name, lock.writerName, QString::number(LockWaitMs), outcome);
    lock.busy = true;
    return false;
}

QString VardeonIPC::read(
    QSharedMemory &segment, Lock &lock, bool quiet, const QString &logFormat, const QString &name)
{
    // No segment means the peer has written nothing (or has gone): that is "no message".
    if (!segment.attach(QSharedMemory::ReadWrite))
        return QString();

    if (!take(lock, name, QStringLiteral("the message is left for a later read."))) {
        segment.detach();
        return QString();
    }
    QString text;
    // The bytes are copied out before parsing. They start with QDataStream's 32-bit byte count of
    // the text, so a zeroed segment reads as length 0, which gives an empty string.
    const QByteArray bytes(static_cast<const char *>(segment.constData()), segment.size());
    QDataStream stream(bytes);
    stream >> text;
    // Zeroing under the lock makes the next read of this segment return empty text. Empty text is
    // not logged and counts as no message.
    std::memset(segment.data(), 0, static_cast<size_t>(segment.size()));
    segment.detach();
    lock.lock.release();

    if (!quiet && !text.isEmpty())
        qInfo().noquote() << logFormat.arg(name) << text;
    return text;
}

void VardeonIPC::write(QSharedMemory &segment, Lock &lock, std::optional<QString> &kept,
    const QString &message, const QString &logFormat, const QString &name)
{
    // The kept slot is cleared first, so a message whose create fails below is dropped and not
    // resent, and a newer write replaces an older kept one.
    kept.reset();
    // Dropping the previous segment removes it (and an unread message) unless the peer
    // is attached to it right now, in which case the create below fails.
    if (segment.isAttached())
        segment.detach();

    // The text is serialised as a 32-bit byte count followed by UTF-16: "hi" takes 4 + 4 = 8
    // bytes, and the segment is made exactly that size. The block ends the stream before bytes is
    // used.
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << message;
    }

    if (!createSharedSegment(segment, bytes.size())) {
        qInfo().noquote() << QStringLiteral("IPC %1 Unable to create shared memory segment.").arg(name);
        return;
    }
    if (!take(lock, name, QStringLiteral("the message is kept for a later pass."))) {
        // The new segment holds no message yet; it is made again when the message goes.
        segment.detach();
        kept = message;
        return;
    }
    // The segment stays attached after the copy. That keeps the message in place for the peer
    // until the next write or destruction detaches it.
    std::memcpy(segment.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
    lock.lock.release();
    qInfo().noquote() << logFormat.arg(name) << message;
}
