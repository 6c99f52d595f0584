#include "devicecommandrunner.h"

#include "platformpaths.h"
#include "vocabulary.h"

#include <QDebug>
#include <QDir>

CommandOutput ProcessCommandRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    CommandOutput result;
#ifndef VARDEON_DEVICE_BUILD
    // A host build must never start the machine's own reboot, rfkill, ... .
    const QString bin = PlatformPaths::deviceRoot() + QStringLiteral("/bin/");
    if (!QDir::cleanPath(program).startsWith(bin)) {
        qWarning().noquote() << "device command refused outside the device tools folder:" << program;
        return result;
    }
#endif
    excuteShellCommand(program, arguments, result.out, result.err, timeoutMs);
    return result;
}

namespace DeviceCommands {

QString tool(const QString &name)
{
    return PlatformPaths::deviceTool(name);
}

QString script(const QString &name)
{
    return PlatformPaths::devicePath(QStringLiteral("/home/olvenra/scripts/") + name);
}

QString path(const QString &absolutePath)
{
    return PlatformPaths::devicePath(absolutePath);
}

} // namespace DeviceCommands
