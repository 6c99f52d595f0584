#pragma once

// The user settings store: key and text pairs of the device's configuration and login state,
// kept in "conf/Vardeon.cbin" below the tablet application's folder as "key::value" lines.
//
// Safe from every thread: each operation that touches the values holds the one mutex, which is
// never held across the disk. Values reach the file only at store() (or a partial reset): the
// file's whole new text is handed to the store's writing thread (see LatestFileWriter) and the
// call returns at once, so no caller waits for the disk, whatever it does. Nothing is written at
// all once deviceRestarting() has been received.

#include "latestfilewriter.h"
#include "unwrittenkeys.h"

#include <QAtomicInteger>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class RMUserSettings : public QObject
{
    Q_OBJECT

public:
    // What operator[] returns: a copy of the value taken under the store's mutex, usable as a
    // QString; assigning to it replaces the value in the store (under the mutex).
    class Value : public QString
    {
    public:
        Value(RMUserSettings *store, const QString &key, const QString &value)
            : QString(value)
            , m_store(store)
            , m_key(key)
        {
        }
        Value(const Value &) = default;
        Value &operator=(const QString &value);
        Value &operator=(const Value &value) { return *this = static_cast<const QString &>(value); }
        Value &operator=(const char *value) { return *this = QString::fromUtf8(value); }

    private:
        RMUserSettings *m_store;
        QString m_key;
    };

    // name empty: this program's own settings. name N: the settings of the program N
    // installed beside this one as <root>/<program>/bin (the web manager passes "Vardeon").
    // replacer as for LatestFileWriter.
    explicit RMUserSettings(const QString &name = QString(), QObject *parent = nullptr,
        std::shared_ptr<FileReplacer> replacer = {});
    ~RMUserSettings() override;

    // The process-wide store; a new one after the previous one was destroyed.
    static RMUserSettings *instance();

    // The value of key; a key that is not present is added with the empty value (in memory).
    Value operator[](const QString &key);

    void store();
    // Reads the file again: its entries replace the values in memory, keys only in memory stay.
    // A key whose stored value (or removal) is not in the file yet keeps its value in memory.
    void sync();
    void erase(const QString &key);
    void logoutApp();
    void appBackFromLoginToConfig();
    void reconfigureApp();
    void clearSettingsFile();

    // Waits up to ms until what was stored is in the file (see LatestFileWriter::waitForIdle).
    bool waitForIdle(int ms) { return m_writer->waitForIdle(ms); }
    // Nothing is written any more: a write under way ends first or is abandoned before it would
    // replace the file, so the file may be removed (a reset) without a write bringing it back.
    void stopWriting();

    QString filePath() const { return m_filePath; }
    QString confDir() const { return m_confDir; }

    // The folder of the program whose settings a store named name opens.
    static QString programDir(const QString &name);

public slots:
    void stopManager();
    void deviceRestarting(QString message);

private:
    void readSettings();
    // Hands the file's text to the writer (nothing once restarting); the keys changed since the
    // last hand-over are then on their way with it. Mutex held.
    void writeSettings();
    void keepOnly(const QStringList &keptKeys);
    void setValue(const QString &key, const QString &value);

    QString m_confDir;
    QString m_filePath;
    QHash<QString, QString> m_values;
    // Keys set or removed in memory since the last hand-over to the writer.
    QSet<QString> m_changed;
    // Values (or removals) handed to the writer and perhaps not in the file yet.
    UnwrittenKeys m_unwritten;
    QAtomicInteger<int> m_restarting { 0 };
    mutable QMutex m_mutex;
    std::unique_ptr<LatestFileWriter> m_writer;

    static bool requestNewObj;
};

extern RMUserSettings *epaper_settings;
