#pragma once

// The statistics store: device statistics in an INI file ("conf/Vardeon_stats.ini"), keys
// without a group. Used from the GUI thread, the device back end's thread and pool tasks.
//
// The values live in memory under a mutex that is never held across the disk: a read never sees
// half of a write and never waits for the disk. A changed value is handed to the store's writing
// thread (see LatestFileWriter) with the file's whole new text, and the call returns at once:
// whatever the disk does, no caller waits for it. A write that cannot be made is logged and tried
// again until the disk takes it.

#include "latestfilewriter.h"
#include "unwrittenkeys.h"

#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QVariantMap>

#include <memory>

class EPaperStats : public QObject
{
    Q_OBJECT

public:
    // format: the INI format (the one the file has); replacer as for LatestFileWriter.
    EPaperStats(const QString &path, QSettings::Format format, QObject *parent = nullptr,
        std::shared_ptr<FileReplacer> replacer = {});

    // Writes value only when it differs from the stored one (so an unchanged value does not
    // mark the file as changed).
    void setValue(const QString &key, const QVariant &value);
    // As setValue() for each value, with one write of the file for all that changed.
    void setValues(const QVariantMap &values);
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
    // Hands what is not in the file yet to the writer again and reads what others changed (a
    // value of the file replaces the one in memory, unless ours is still on its way).
    void sync();
    // Writes what is pending (waiting a bounded time) and then nothing any more: the file may be
    // deleted (a factory reset) without a later write bringing it back.
    void stopWriting();
    // Waits up to ms until every value set is in the file (see LatestFileWriter::waitForIdle).
    bool waitForIdle(int ms) { return m_writer.waitForIdle(ms); }

    QString fileName() const { return m_writer.path(); }

    // "<program folder>/conf/Vardeon_stats.ini"; name as for RMUserSettings (the web manager
    // passes "Vardeon" to reach the tablet application's file).
    static QString defaultPath(const QString &name = QString());

private:
    // Hands the file's text with every value to the writer; its hand-over. Mutex held.
    quint64 queueWrite();
    void read();

    QMutex m_mutex;
    QVariantMap m_values;
    // Values (or removals) handed to the writer and perhaps not in the file yet.
    UnwrittenKeys m_unwritten;
    bool m_stopped = false;
    LatestFileWriter m_writer;
};

extern EPaperStats *epaper_stats;
