#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Message channel to the updater process over system-wide shared memory. Each side writes
// its own segments (named after itself) and reads the peer's; one segment holds one
// QDataStream-serialised text, and a reader zeroes it so a message is read only once.
// A second pair of segments ("<name>Percent") carries the updater's download percentage.
class VardeonIPC
{
public:
    VardeonIPC(const QString &peerName, const QString &ownName);
    ~VardeonIPC();

    VardeonIPC(const VardeonIPC &) = delete;
    VardeonIPC &operator=(const VardeonIPC &) = delete;

    QString IPCRead(bool quiet = false);
    QString IPCReadPercentage(bool quiet = false);
    void IPCWrite(const QString &message);
    void IPCWritePercentage(const QString &message);

private:
    QString read(QSharedMemory &segment, QSystemSemaphore &lock, bool quiet, const QString &logFormat,
        const QString &name);
    void write(QSharedMemory &segment, QSystemSemaphore &lock, const QString &message,
        const QString &logFormat, const QString &name);

    const QString m_peerName;
    const QString m_ownName;
    const QString m_inboxKey;
    const QString m_outboxKey;
    QSharedMemory m_inbox;
    QSharedMemory m_outbox;
    QSystemSemaphore m_inboxLock;
    QSystemSemaphore m_outboxLock;
    const QString m_peerPercentName;
    const QString m_ownPercentName;
    const QString m_percentInboxKey;
    const QString m_percentOutboxKey;
    QSharedMemory m_percentInbox;
    QSharedMemory m_percentOutbox;
    QSystemSemaphore m_percentInboxLock;
    QSystemSemaphore m_percentOutboxLock;
};
