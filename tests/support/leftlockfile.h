#pragma once

// The lock file "<file>.lock" that QSettings (QLockFile) keeps while it writes a file in this
// process, as a copy of the folder or a crash leaves it behind: it names this process, which is
// still running, so QLockFile takes it for a lock held.

#include "filebytes.h"

#include <QLockFile>
#include <QTemporaryDir>

inline bool leaveLockFile(const QString &path)
{
    QTemporaryDir scratch;
    QLockFile lock(scratch.filePath(QStringLiteral("held.lock")));
    if (!scratch.isValid() || !lock.tryLock(0))
        return false;
    const QByteArray held = readFileBytes(scratch.filePath(QStringLiteral("held.lock")));
    lock.unlock();
    return !held.isEmpty() && writeFileBytes(path, held);
}
