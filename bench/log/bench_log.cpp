// Cost of one diagnostic line through the message handler the tablet application installs
// (the log writer: the line stamped and queued for the writer's thread, which appends it to the
// day's file) against a plain write(2) of the same bytes to a file opened for appending in the
// same folder, measured in interleaved pairs. Target: at most 2x.
#include "appversion.h"
#include "logger.h"
#include "pairedratio.h"
#include "platformpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Lines = 20000;
constexpr int Pairs = 9;

// A line like the order manager's, as the handler receives it.
const QString Text = QStringLiteral("TransactionManager::Writing Started/Press eventType: \"TabletPress\"");

double writerRun()
{
    const QMessageLogContext context;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Lines; ++i)
        Logger::messageHandler(QtInfoMsg, context, Text);
    // Until the lines are in the file: the writer's thread would otherwise still be at them in
    // the other half of the pair.
    if (!Logger::waitForHandlerWritten(60000))
        qFatal("the log writer did not get through the lines");
    return double(timer.nsecsElapsed()) / Lines;
}

double writeRun(int fd, const QByteArray &line)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Lines; ++i) {
        if (::write(fd, line.constData(), size_t(line.size())) != line.size())
            qFatal("write failed");
    }
    return double(timer.nsecsElapsed()) / Lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VARDEON_VERSION_TEXT));
    QTemporaryDir folder;
    PlatformPaths::setApplicationDir(folder.path());
    Logger::messageHandler(QtInfoMsg, QMessageLogContext(), Text); // opens the day's file
    if (!Logger::waitForHandlerWritten(Logger::ExitWaitMs))
        qFatal("the log writer did not open the day's file");

    // The same bytes the writer appends, timestamp included.
    const QByteArray line = "2024-05-01T08:30:00.123 [INFO] " + Text.toUtf8() + '\n';
    const QByteArray plainPath = QFile::encodeName(folder.path() + QStringLiteral("/logs/plain.txt"));
    const int fd = ::open(plainPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        qFatal("cannot open %s", plainPath.constData());

    std::printf("log: %d lines per half, %d pairs\n", Lines, Pairs);
    const Bench::PairedRatio result = Bench::measurePairs(
        Pairs, [&] { return writeRun(fd, line); }, [&] { return writerRun(); });
    ::close(fd);
    return result.report("line through the log writer vs write(2) of the same bytes", "ns/line", 2.0) ? 0 : 1;
}
