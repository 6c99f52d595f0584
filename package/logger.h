#pragma once

// The log writer: one text file per day in "<program folder>/logs/", named
// "<name>_<version>_<yyyy_MM_dd_HH_mm_ss>.log", lines "<ISO time with ms> [<LEVEL>] <text>".
// A restart on the same day appends to the day's file; files 15 or more days old are deleted.
// One mutex covers the day check, the switch to another file and the write, so lines from
// any number of threads never interleave. Every line goes to the file with one write(2) of
// its own, and that is the only system call a line costs: the end of the file's day is
// worked out when the file is opened, the local time comes from a cached offset, and a file
// removed or renamed while open is learnt of from the kernel's notices.

#include "filechangewatch.h"
#include "localtimestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

class Logger : public QObject
{
    Q_OBJECT

public:
    explicit Logger(const QString &name, QObject *parent = nullptr);
    ~Logger() override;

    void log(QtMsgType type, const QString &message);
    void init();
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
    static QDateTime now();
    // Milliseconds since the epoch, from the clock the writer reads.
    static qint64 nowMsecs();
    // The creation time in a log file name ("<name>_<version>_<time>.log"); invalid when the
    // name does not carry one.
    static QDateTime fileDateTime(const QString &fileName);
    void openFile(const QString &path);
    // True when the current file has to be chosen again before the line at msecs.
    bool needsInit(qint64 msecs);

    QString m_name;
    QString m_version;
    QString m_logDir;
    QFile m_file;
    bool m_toStandardError = false;
    qint64 m_dayEnd = 0; // the instant at which the current file's day is over
    FileChangeWatch m_watch;
    bool m_watched = false; // the watch reports on the current file
    LocalTimeStamp m_timeStamp;
    QByteArray m_line;
    QMutex m_mutex;
};
