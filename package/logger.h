#pragma once

// The log writer: one text file per day in "<program folder>/logs/", named
// "<name>_<version>_<yyyy_MM_dd_HH_mm_ss>.log", lines "<ISO time with ms> [<LEVEL>] <text>".
// A restart on the same day appends to the day's file; files 15 or more days old are deleted.
// One mutex covers the day check, the switch to another file and the write, so lines from
// any number of threads never interleave. Every line is flushed at once.

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTextStream>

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
    // The creation time in a log file name ("<name>_<version>_<time>.log"); invalid when the
    // name does not carry one.
    static QDateTime fileDateTime(const QString &fileName);
    void openFile(const QString &path);

    QString m_name;
    QString m_version;
    QString m_logDir;
    QFile m_file;
    QTextStream m_stream;
    bool m_toStandardError = false;
    QMutex m_mutex;
};
