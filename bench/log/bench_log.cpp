// Cost of one diagnostic line through the message handler the tablet application installs
// (the log writer: the line stamped and queued for the writer's thread, which appends it to the
// day's file) against a plain write(2) of the same bytes to a file opened for appending in the
// same folder, measured in interleaved pairs, in two ways. Target for both: at most 2x.
//
// A burst: lines logged back to back, the time until they are in the file.
//
// A trickle: lines logged one at a time, as the program logs them: a line, then the thread goes
// back to its loop and waits there for the next thing to do (here: sleeps TrickleGapUs), with the
// same pacing in both halves. The cost is the CPU time of the whole process (every thread, the
// writer's included) over the lines, less what the logging thread's waits cost it.
#include "appversion.h"
#include "logger.h"
#include "pairedratio.h"
#include "platformpaths.h"
#include "threadcpu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Lines = 20000;
constexpr int Pairs = 9;
constexpr int TrickleLines = 1000;
constexpr long TrickleGapUs = 1000;

// A line like the order manager's, as the handler receives it.
const QString Text = QStringLiteral("TransactionManager::Writing Started/Press eventType: \"TabletPress\"");

void logLine()
{
    Logger::messageHandler(QtInfoMsg, QMessageLogContext(), Text);
}

// Until the lines are in the file: the writer's thread would otherwise still be at them in the
// other half of the pair.
void awaitWritten()
{
    if (!Logger::waitForHandlerWritten(60000))
        qFatal("the log writer did not get through the lines");
}

void writeLine(int fd, const QByteArray &line)
{
    if (::write(fd, line.constData(), size_t(line.size())) != line.size())
        qFatal("write failed");
}

// The time between the lines of a trickle, spent waiting as a thread waits in its loop.
void pause()
{
    timespec gap { 0, TrickleGapUs * 1000 };
    while (::nanosleep(&gap, &gap) != 0 && errno == EINTR) { }
}

double writerRun()
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Lines; ++i)
        logLine();
    awaitWritten();
    return double(timer.nsecsElapsed()) / Lines;
}

double writeRun(int fd, const QByteArray &line)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Lines; ++i)
        writeLine(fd, line);
    return double(timer.nsecsElapsed()) / Lines;
}

// The CPU time per line that a trickle of lines, each given to logOne, costs the process until
// done() has seen them written: every thread's CPU time over the trickle, less the logging
// thread's own in its pauses (the pacing, alike in both halves: on a virtual machine one pause can
// cost the thread more than a line costs).
template<typename LogOne, typename Done> double trickleRun(LogOne logOne, Done done)
{
    double pausing = 0;
    const double start = Bench::processCpuNs();
    for (int i = 0; i < TrickleLines; ++i) {
        logOne();
        const double pauseStart = Bench::threadCpuNs();
        pause();
        pausing += Bench::threadCpuNs() - pauseStart;
    }
    done();
    return (Bench::processCpuNs() - start - pausing) / TrickleLines;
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

    std::printf("log: a burst of %d lines per half, %d pairs\n", Lines, Pairs);
    const Bench::PairedRatio burst = Bench::measurePairs(
        Pairs, [&] { return writeRun(fd, line); }, [&] { return writerRun(); });
    std::printf("log: a trickle of %d lines per half, one every %ld us, %d pairs\n", TrickleLines,
        TrickleGapUs, Pairs);
    const Bench::PairedRatio trickle = Bench::measurePairs(
        Pairs, [&] { return trickleRun([&] { writeLine(fd, line); }, [] {}); },
        [&] { return trickleRun(&logLine, &awaitWritten); });
    ::close(fd);
    bool met
        = burst.report("a burst: line through the log writer vs write(2) of the same bytes", "ns/line", 2.0);
    met = trickle.report(
              "a trickle: the process's CPU per line through the log writer vs write(2)", "ns/line", 2.0)
        && met;
    return met ? 0 : 1;
}
