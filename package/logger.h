#pragma once

// The log writer: one text file per day in "<program folder>/logs/", named
// "<name>_<version>_<yyyy_MM_dd_HH_mm_ss>.log", lines "<ISO time with ms> [<LEVEL>] <text>".
// A restart on the same day appends to the day's file; files 15 or more days old are deleted.
//
// No thread that logs waits for the log file's disk: log() stamps the line and queues it
// (LogQueue), and a thread of the writer's own chooses, opens, switches and cleans up the files
// (LogFile) and writes the lines, in the order of the calls, as soon as they come. While the
// disk does not answer, lines wait in the queue; what a full queue has to drop is counted and
// said in the log in its place. A fatal message is in the file (or, failing that, on the
// standard error stream) before the handler returns and the program ends, and the end of the
// process waits a little for the lines still queued.

#include "logqueue.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Logger : public QObject
{
    Q_OBJECT

public:
    // How long a fatal message waits for its line to be written, and the end of the process
    // for the lines still queued: far more than a disk that answers needs for a few lines, and
    // short enough that a disk that does not answer holds a dying program (and its restart)
    // only briefly.
    static constexpr int FatalWaitMs = 2000;
    static constexpr int ExitWaitMs = 2000;

    explicit Logger(const QString &name, QObject *parent = nullptr);
    // Waits up to ExitWaitMs for the lines still queued.
    ~Logger() override;

    void log(QtMsgType type, const QString &message);
    // True once every line logged before the call has been written (to the file, or to the
    // standard error stream when the file cannot take it), waiting at most msecs.
    bool waitForWritten(int msecs);
    // The same for the messages handed to messageHandler so far (true before the first). The
    // end of a program's main() calls it: what is still queued then is written before the
    // program's static objects go.
    static bool waitForHandlerWritten(int msecs);
    // Writes what is queued and ends the writer's thread, waiting at most msecs; lines logged
    // afterwards are not written.
    void stopWriting(int msecs);
    static QString levelToString(QtMsgType type);
    QString getLogFileName() const;
    QString getColor(QtMsgType type) const;
    void forward(QtMsgType type, const QString &text);

    // Qt message handler: on its first call it creates the process-wide writer named
    // "Vardeon" (thread-safe) and from then on hands every message to it. The writer lives
    // until the process ends, across in-process restarts.
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    // Test seam: the clock the writer reads (local time). An empty function restores the
    // system clock.
    static void setClockForTesting(std::function<QDateTime()> clock);

signals:
    void message(QString msg);

private:
    struct Shared;

    static QDateTime now();
    // Milliseconds since the epoch, from the clock the writer reads.
    static qint64 nowMsecs();
    // processWide: the message handler's writer, drained at the end of the process.
    Logger(const QString &name, bool processWide, QObject *parent = nullptr);
    // The writer thread's loop.
    static void write(const std::shared_ptr<Shared> &shared, const QString &name, const QString &version,
        const QString &logDir, bool processWide);
    static void writeBatches(
        Shared &shared, const QString &name, const QString &version, const QString &logDir, bool processWide);

    // Shared with the writer thread, which may outlive the object when its disk does not answer.
    std::shared_ptr<Shared> m_shared;
};
