#pragma once

#include "filechangewatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The day's log file in logDir, named "<name>_<version>_<yyyy_MM_dd_HH_mm_ss>.log": chosen (a
// restart on the same day appends to the day's file), opened owner-only, switched at the end of
// its day or when it is removed or renamed while open, and the files 15 or more days old
// deleted. Bytes that cannot go to the file go to the standard error stream. Its own notes (the
// file chosen, opened, deleted) go to the standard error stream too, as messages raised inside
// the message handler do. Used by one thread only, the log writer's: every call may wait for the
// disk.
class LogFile
{
public:
    LogFile(const QString &name, const QString &version, const QString &logDir);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // True when the file has to be chosen again before a line logged at msecs (milliseconds
    // since the epoch): its day is over, or it is gone.
    bool needsSelect(qint64 msecs);
    // Chooses, opens and cleans up for the local time of msecs.
    void select(qint64 msecs);
    // Appends bytes (whole lines) to the file, or to the standard error stream when the file
    // could not be opened or did not take them.
    void write(const QByteArray &bytes);
    QString fileName() const { return m_path; }

    // The creation time in a log file name ("<name>_<version>_<time>.log"); invalid when the
    // name does not carry one.
    static QDateTime fileDateTime(const QString &fileName);

private:
    void open(const QString &path);
    void close();

    const QString m_name;
    const QString m_version;
    const QString m_logDir;
    QString m_path;
    int m_fd = -1;
    bool m_toStandardError = false;
    qint64 m_dayEnd = 0; // the instant at which the current file's day is over
    FileChangeWatch m_watch;
    bool m_watched = false; // the watch reports on the current file
};
