#pragma once

// The statistics store: device statistics in an INI file ("conf/Vardeon_stats.ini"), keys
// without a group. Used from the GUI thread, the device back end's thread and pool tasks:
// every operation runs under the store's mutex, so a read never sees half of a write, and every
// write reaches the file before the mutex is released.

#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QVariant>

class EPaperStats : public QObject
{
    Q_OBJECT

public:
    EPaperStats(const QString &path, QSettings::Format format, QObject *parent = nullptr);

    // Writes value only when it differs from the stored one (so an unchanged value does not
    // mark the file as changed); a written value is in the file when this returns.
    void setValue(const QString &key, const QVariant &value);
    // As setValue() for each value, with one write of the file for all that changed.
    void setValues(const QVariantMap &values);
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
    // Writes pending changes and reads what others changed.
    void sync();
    // Writes what is pending and then nothing any more: the file may be deleted (a factory reset)
    // without a later write bringing it back.
    void stopWriting();

    QString fileName() const { return m_settings.fileName(); }

    // "<program folder>/conf/Vardeon_stats.ini"; name as for RMUserSettings (the web manager
    // passes "Vardeon" to reach the tablet application's file).
    static QString defaultPath(const QString &name = QString());

private:
    void writeFile(); // mutex held

    QSettings m_settings;
    QMutex m_mutex;
    bool m_stopped = false;
};

extern EPaperStats *epaper_stats;
