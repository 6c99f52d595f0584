#include "groupprocess.h"

#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

class OwnGroupProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec.
    void setupChildProcess() override { ::setpgid(0, 0); }
};

} // namespace

namespace GroupProcess {

Result run(const QString &program, const QStringList &arguments, int timeLimitMs)
{
    Result result;
    OwnGroupProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(qMax(timeLimitMs, 0)))
        return result;
    result.started = true;
    process.closeWriteChannel();
    const qint64 group = process.processId();
    if (!process.waitForFinished(qMax(timeLimitMs, 0))) {
        result.timedOut = true;
        ::kill(-pid_t(group), SIGKILL);
        process.waitForFinished(-1);
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace GroupProcess
