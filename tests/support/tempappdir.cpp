/*
 * Gives each test its own program folder and device root in a temporary folder, and points the
 * process at them for the object's lifetime. The constructor saves the previous
 * VARDEON_DEVICE_ROOT before overwriting it and registers appDir() with PlatformPaths. The
 * destructor clears that registration and restores or unsets the variable. The tool installers
 * write executable scripts into the device root's bin folder.
 */
#include "tempappdir.h"

#include "filebytes.h"
#include "platformpaths.h"

#include <QDir>
#include <QFile>

TempAppDir::TempAppDir()
{
    // Without a temporary folder, nothing is created or changed.
    if (!m_dir.isValid())
        return;
    QDir().mkpath(appDir());
    QDir().mkpath(deviceRoot() + QStringLiteral("/bin"));
    // Both the presence and the value are kept, so a variable that was set to an empty value is
    // restored as set.
    m_hadRoot = qEnvironmentVariableIsSet("VARDEON_DEVICE_ROOT");
    m_previousRoot = qgetenv("VARDEON_DEVICE_ROOT");
    qputenv("VARDEON_DEVICE_ROOT", QFile::encodeName(deviceRoot()));
    PlatformPaths::setApplicationDir(appDir());
}

TempAppDir::~TempAppDir()
{
    PlatformPaths::setApplicationDir(QString());
    if (m_hadRoot)
        qputenv("VARDEON_DEVICE_ROOT", m_previousRoot);
    else
        qunsetenv("VARDEON_DEVICE_ROOT");
}

QString TempAppDir::appDir() const
{
    return m_dir.path() + QStringLiteral("/app");
}

QString TempAppDir::deviceRoot() const
{
    return m_dir.path() + QStringLiteral("/device");
}

QString TempAppDir::filePath(const QString &relative) const
{
    return appDir() + QLatin1Char('/') + relative;
}

QString TempAppDir::logText() const
{
    QString text;
    const QDir logs(filePath(QStringLiteral("logs")));
    // A missing logs folder yields an empty text.
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name))
        text += QString::fromUtf8(readFileBytes(logs.filePath(name)));
    return text;
}

bool TempAppDir::installTool(const QString &tool, const QByteArray &script) const
{
    QFile file(deviceRoot() + QStringLiteral("/bin/") + tool);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(script) != script.size())
        return false;
    file.close();
    // The owner may read, write and run; the group may read and run; others get nothing.
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

bool TempAppDir::installSwitchablePing() const
{
    // $0 is the script's own path, so creating "ping.down" beside it switches it to failure with
    // exit status 1. Otherwise the script ends with the echo's status, 0.
    return installTool(QStringLiteral("ping"),
        "#!/bin/sh\n"
        "if [ -e \"$0.down\" ]; then\n"
        "  echo '1 packets transmitted, 0 received, 100% packet loss, time 0ms'\n"
        "  exit 1\n"
        "fi\n"
        "echo '1 packets transmitted, 1 received, 0% packet loss, time 1ms'\n");
}
