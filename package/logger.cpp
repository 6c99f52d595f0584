#include "logger.h"

#include "localtimestamp.h"
#include "logfile.h"
#include "programfolders.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

namespace {

QMutex s_clockMutex;
std::function<QDateTime()> s_clock;
std::atomic<bool> s_clockSet { false };

// Set on the writer thread: a message raised there (by Qt, say) goes to the standard error
// stream, as one raised inside the message handler does, never back into the queue.
thread_local bool t_onWriterThread = false;

// Lines of a batch are written together, up to this many bytes a write.
constexpr int BatchBytes = 64 * 1024;

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    case QtInfoMsg:
        return "INFO";
    }
    return "UNKNOWN";
}

void appendLine(QByteArray &out, LocalTimeStamp &stamp, qint64 msecs, QtMsgType type, const QByteArray &text)
{
    stamp.append(out, msecs);
    out.append(" [").append(levelWord(type)).append("] ").append(text).append('\n');
}

void toStandardError(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

std::atomic<Logger *> s_processWriter { nullptr };
// Set once the end of the process has drained the process-wide writer: later messages go to
// the standard error stream.
std::atomic<bool> s_exiting { false };

void drainAtExit()
{
    s_exiting = true;
    Logger::waitForHandlerWritten(Logger::ExitWaitMs);
    // The writer is stopped before Qt's own static objects, which it uses, are destroyed.
    if (Logger *const writer = s_processWriter.load())
        writer->stopWriting(Logger::ExitWaitMs);
}

} // namespace

struct Logger::Shared
{
    Shared()
        : queue(&Logger::nowMsecs)
    {
    }

    LogQueue queue;
    mutable QMutex nameMutex;
    QString fileName;
};

Logger::Logger(const QString &name, QObject *parent)
    : Logger(name, false, parent)
{
}

Logger::Logger(const QString &name, bool processWide, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    // The file is chosen for the time of construction, on the writer's thread.
    m_shared->queue.pushOpen();
    std::thread(&Logger::write, m_shared, name, QCoreApplication::applicationVersion(),
        ProgramFolders::own().logsDir(), processWide)
        .detach();
}

Logger::~Logger()
{
    stopWriting(ExitWaitMs);
}

void Logger::stopWriting(int msecs)
{
    // The writer leaves once the queue is empty; one whose disk does not answer is left behind
    // with the shared state (the process's end takes it).
    m_shared->queue.stop();
    m_shared->queue.waitWriterLeft(msecs);
}

void Logger::write(const std::shared_ptr<Shared> &shared, const QString &name, const QString &version,
    const QString &logDir, bool processWide)
{
    t_onWriterThread = true;
    writeBatches(*shared, name, version, logDir, processWide);
    // The file is closed by now.
    shared->queue.writerLeft();
}

void Logger::writeBatches(
    Shared &shared, const QString &name, const QString &version, const QString &logDir, bool processWide)
{
    LogFile file(name, version, logDir);
    LocalTimeStamp stamp;
    std::deque<LogQueue::Entry> batch;
    QByteArray out;
    out.reserve(BatchBytes);
    while (shared.queue.take(batch)) {
        for (const LogQueue::Entry &entry : batch) {
            if (entry.kind == LogQueue::Entry::Open || file.needsSelect(entry.msecs)) {
                file.write(out);
                out.resize(0);
                file.select(entry.msecs);
                QMutexLocker locker(&shared.nameMutex);
                shared.fileName = file.fileName();
            }
            if (entry.kind == LogQueue::Entry::Line) {
                appendLine(out, stamp, entry.msecs, entry.type, entry.text);
            } else if (entry.kind == LogQueue::Entry::Dropped) {
                appendLine(out, stamp, entry.msecs, QtWarningMsg,
                    QByteArray("Log writer: ") + QByteArray::number(entry.dropped)
                        + QByteArray(
                            " lines were dropped here: the log file's disk did not take them in time"));
            }
            if (out.size() >= BatchBytes) {
                file.write(out);
                out.resize(0);
            }
        }
        file.write(out);
        out.resize(0);
        batch.clear();
        shared.queue.finished();
        // The end of the process drains the process-wide writer. Registered here, after the
        // first batch, it runs before the destructors of the static objects that choosing the
        // file and writing the lines first used (the C library runs them in reverse order).
        if (processWide) {
            processWide = false;
            std::atexit(drainAtExit);
        }
    }
}

void Logger::setClockForTesting(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&s_clockMutex);
    s_clockSet = bool(clock);
    s_clock = std::move(clock);
}

QDateTime Logger::now()
{
    QMutexLocker locker(&s_clockMutex);
    return s_clock ? s_clock() : QDateTime::currentDateTime();
}

qint64 Logger::nowMsecs()
{
    // The system clock is read without the C library's time zone code (which looks at the
    // zone file on every call).
    if (!s_clockSet.load(std::memory_order_relaxed))
        return QDateTime::currentMSecsSinceEpoch();
    return now().toMSecsSinceEpoch();
}

void Logger::log(QtMsgType type, const QString &message)
{
    m_shared->queue.push(type, message.toUtf8());
}

bool Logger::waitForWritten(int msecs)
{
    return m_shared->queue.waitHandled(m_shared->queue.lastNumber(), msecs);
}

bool Logger::waitForHandlerWritten(int msecs)
{
    Logger *const writer = s_processWriter.load();
    return !writer || writer->waitForWritten(msecs);
}

QString Logger::levelToString(QtMsgType type)
{
    return QString::fromLatin1(levelWord(type));
}

QString Logger::getLogFileName() const
{
    QMutexLocker locker(&m_shared->nameMutex);
    return m_shared->fileName;
}

QString Logger::getColor(QtMsgType type) const
{
    switch (type) {
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        return QStringLiteral("red");
    default:
        return QStringLiteral("darkBlue");
    }
}

void Logger::forward(QtMsgType type, const QString &text)
{
    emit message(QStringLiteral("<font color=\"%1\"> %2").arg(getColor(type), text));
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Q_UNUSED(context)
    if (t_onWriterThread || s_exiting.load()) {
        toStandardError(text.toLocal8Bit() + '\n');
        return;
    }
    // Created on the first message (C++ makes this thread-safe) and kept to the end of the
    // process: the writer survives in-process restarts. The end of the process waits a little
    // for the lines still queued.
    static Logger *const writer = [] {
        auto *created = new Logger(QStringLiteral("Vardeon"), true);
        s_processWriter = created;
        return created;
    }();
    const QByteArray line = text.toUtf8();
    const quint64 number = writer->m_shared->queue.push(type, line);
    // The program ends when the handler returns from a fatal message: its line must be
    // somewhere by then.
    if (type == QtFatalMsg && (number == 0 || !writer->m_shared->queue.waitHandled(number, FatalWaitMs))) {
        QByteArray out;
        LocalTimeStamp stamp;
        appendLine(out, stamp, nowMsecs(), type, line);
        toStandardError(out);
    }
}
