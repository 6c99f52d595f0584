#include "platformpaths.h"

#include "programfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <climits>

#include <unistd.h>

namespace {
QMutex s_mutex;
QString s_applicationDir;

// The folder of the running executable, as the kernel names it; empty when it cannot be told.
// Needs no application object, so the program knows its folder from its first line on.
QString executableDir()
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target) || target[0] != '/')
        return QString();
    QString path = QFile::decodeName(QByteArray(target, int(length)));
    // A program file replaced while the program runs is named with this mark; its folder stays.
    const QString replaced = QStringLiteral(" (deleted)");
    if (path.endsWith(replaced))
        path.chop(replaced.size());
    return QFileInfo(path).path();
}
} // namespace

namespace PlatformPaths {

QString applicationDir()
{
    {
        QMutexLocker locker(&s_mutex);
        if (!s_applicationDir.isEmpty())
            return s_applicationDir;
    }
    static const QString ownDir = executableDir();
    return ownDir;
}

void setApplicationDir(const QString &dir)
{
    QMutexLocker locker(&s_mutex);
    s_applicationDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString dataDir(const QString &appDir)
{
    return ProgramFolders(appDir).dataDir();
}

QString dataDir()
{
    return dataDir(applicationDir());
}

QString deviceRoot()
{
#ifdef VARDEON_DEVICE_BUILD
    return QString();
#else
    const QString root = qEnvironmentVariable("VARDEON_DEVICE_ROOT");
    if (!root.isEmpty())
        return QDir::cleanPath(QDir(root).absolutePath());
    return applicationDir() + QStringLiteral("/device-root");
#endif
}

QString runtimeDir()
{
    return devicePath(QStringLiteral("/run/vardeon")) + QLatin1Char('/');
}

QString devicePath(const QString &absolutePath)
{
#ifdef VARDEON_DEVICE_BUILD
    return absolutePath;
#else
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return absolutePath;
    return QDir::cleanPath(deviceRoot() + absolutePath);
#endif
}

QString deviceTool(const QString &tool)
{
#ifdef VARDEON_DEVICE_BUILD
    return tool;
#else
    // Only the bare tool name counts: "../x" or "/usr/sbin/reboot" never leave bin/.
    const QString name = tool.section(QLatin1Char('/'), -1);
    return deviceRoot() + QStringLiteral("/bin/") + name;
#endif
}

} // namespace PlatformPaths
