/*
 * Runs a program through ToolProcess in a process group of its own, and converts the captured
 * output and error bytes to QString as UTF-8.
 */
#include "groupprocess.h"

#include "toolprocess.h"

namespace GroupProcess {

Result run(const QString &program, const QStringList &arguments, int timeLimitMs)
{
    const ToolProcess::Result spawned
        = ToolProcess::run(program, arguments, timeLimitMs, ToolProcess::Group::Own);
    Result result;
    result.started = spawned.started;
    result.timedOut = spawned.timedOut;
    result.out = QString::fromUtf8(spawned.out);
    result.err = QString::fromUtf8(spawned.err);
    return result;
}

} // namespace GroupProcess
