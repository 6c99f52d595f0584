#include "platformpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
QString s_applicationDir;
} // namespace

namespace PlatformPaths {

QString applicationDir()
{
    {
        QMutexLocker locker(&s_mutex);
        if (!s_applicationDir.isEmpty())
            return s_applicationDir;
    }
    return QCoreApplication::applicationDirPath();
}

void setApplicationDir(const QString &dir)
{
    QMutexLocker locker(&s_mutex);
    s_applicationDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString dataDir(const QString &appDir)
{
    return appDir + QStringLiteral("/data/");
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
#ifdef VARDEON_DEVICE_BUILD
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/vardeon/");
#else
    return deviceRoot() + QStringLiteral("/run/vardeon/");
#endif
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
