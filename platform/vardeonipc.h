#pragma once

#include "boundedsystemlock.h"

#include <QSharedMemory>
#include <QString>

#include <optional>

// Message channel to the updater process over system-wide shared memory. Each side writes
// its own segments (named after itself) and reads the peer's; one segment holds one
// QDataStream-serialised text, and a reader zeroes it so a message is read only once.
// A second pair of segments ("<name>Percent") carries the updater's download percentage.
//
// A segment's bytes are read and written under the lock named after its writer. Neither side
// waits longer than LockWaitMs for a lock: a read that cannot have it leaves the message in
// the peer's segment for a later read, a write keeps its message for IPCResend(). The first
// time of a run a lock is not had, and when it is had again, is logged.
class VardeonIPC
{
public:
    static constexpr int LockWaitMs = 200;

    VardeonIPC(const QString &peerName, const QString &ownName);
    ~VardeonIPC();

    VardeonIPC(const VardeonIPC &) = delete;
    VardeonIPC &operator=(const VardeonIPC &) = delete;

    QString IPCRead(bool quiet = false);
    QString IPCReadPercentage(bool quiet = false);
    void IPCWrite(const QString &message);
    void IPCWritePercentage(const QString &message);
    // Writes again what a write kept because its lock could not be had; nothing when no write
    // waits. A later write replaces a kept message, as it replaces an unread one.
    void IPCResend();

private:
    struct Lock
    {
        explicit Lock(const QString &writerName);
        const QString writerName;
        BoundedSystemLock lock;
        bool busy = false;
    };

    QString read(
        QSharedMemory &segment, Lock &lock, bool quiet, const QString &logFormat, const QString &name);
    void write(QSharedMemory &segment, Lock &lock, std::optional<QString> &kept, const QString &message,
        const QString &logFormat, const QString &name);
    bool take(Lock &lock, const QString &name, const QString &outcome);

    const QString m_peerName;
    const QString m_ownName;
    const QString m_inboxKey;
    const QString m_outboxKey;
    QSharedMemory m_inbox;
    QSharedMemory m_outbox;
    Lock m_inboxLock;
    Lock m_outboxLock;
    const QString m_peerPercentName;
    const QString m_ownPercentName;
    const QString m_percentInboxKey;
    const QString m_percentOutboxKey;
    QSharedMemory m_percentInbox;
    QSharedMemory m_percentOutbox;
    Lock m_percentInboxLock;
    Lock m_percentOutboxLock;
    std::optional<QString> m_keptMessage;
    std::optional<QString> m_keptPercentage;
};
