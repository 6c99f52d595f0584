#pragma once

#include "loopdisk.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Stops a mounted file system from taking writes (fsfreeze): a write waits until thaw(), as on a
// disk that stopped answering. The destructor thaws it in any case.
class FrozenDisk
{
public:
    explicit FrozenDisk(const QString &mountPoint)
        : m_mountPoint(mountPoint)
    {
        m_frozen = QProcess::execute(QStringLiteral("fsfreeze"), { QStringLiteral("-f"), m_mountPoint }) == 0;
    }
    ~FrozenDisk() { thaw(); }
    FrozenDisk(const FrozenDisk &) = delete;
    FrozenDisk &operator=(const FrozenDisk &) = delete;

    // Why no loop disk (see LoopDisk) that fsfreeze can stop can be had here, or empty.
    static QString unavailableReason()
    {
        const QString reason = LoopDisk::unavailableReason();
        if (!reason.isEmpty())
            return reason;
        return QStandardPaths::findExecutable(QStringLiteral("fsfreeze")).isEmpty()
            ? QStringLiteral("no fsfreeze")
            : QString();
    }

    bool isFrozen() const { return m_frozen; }
    void thaw()
    {
        if (m_frozen)
            m_frozen
                = QProcess::execute(QStringLiteral("fsfreeze"), { QStringLiteral("-u"), m_mountPoint }) != 0;
    }

private:
    QString m_mountPoint;
    bool m_frozen = false;
};
