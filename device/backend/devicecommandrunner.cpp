/*
 * Starts device commands as real processes and turns what they wrote into text. It also maps tool,
 * script and file names to the paths this build uses. A host build refuses any program outside the
 * device root's bin folder.
 */
#include "devicecommandrunner.h"

#include "platformpaths.h"
#include "toolprocess.h"

#include <QDebug>
#include <QDir>

CommandOutput ProcessCommandRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    CommandOutput result;
#ifndef VARDEON_DEVICE_BUILD
    // A host build must never start the machine's own reboot, rfkill, ... .
    const QString bin = PlatformPaths::deviceRoot() + QStringLiteral("/bin/");
    // cleanPath folds ".." segments first, so a path that starts with the bin folder but climbs
    // out of it fails the prefix test.
    if (!QDir::cleanPath(program).startsWith(bin)) {
        qWarning().noquote() << "device command refused outside the device tools folder:" << program;
        result.failure = QStringLiteral("not started: %1 is outside the device tools folder").arg(program);
        return result;
    }
#endif
    const ToolProcess::Result run = ToolProcess::run(program, arguments, timeoutMs);
    result.out = QString::fromUtf8(run.out);
    result.err = QString::fromUtf8(run.err);
    // A program that started but was killed at its time-out still returns what it wrote, and
    // failure stays empty.
    if (!run.started)
        result.failure = QStringLiteral("cannot start %1: %2").arg(program, qt_error_string(run.startError));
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
