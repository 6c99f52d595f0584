/*
 * Device clock for login waits: milliseconds since boot, sleep included, and the cached boot id.
 */
#include "loginclock.h"

#include "platformpaths.h"

#include <QFile>

#include <time.h>

qint64 SystemLoginClock::bootMs() const
{
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QString SystemLoginClock::bootId() const
{
    // Read once per process; a file that cannot be opened leaves the id empty for the whole run.
    static const QString id = [] {
        QFile file(PlatformPaths::devicePath(QStringLiteral("/proc/sys/kernel/random/boot_id")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(64).trimmed()) : QString();
    }();
    return id;
}
