#pragma once

#include <QJsonDocument>
#include <QString>

#include <functional>
#include <memory>

// The engine's cache files: encrypted JSON files in the data folder, named relative to it. Copies
// of a folder share the files it still has to write.
class CacheFolder
{
public:
    // Runs a task on another thread; the global thread pool's by default.
    using Runner = std::function<void(std::function<void()>)>;

    explicit CacheFolder(const QString &dataDir, Runner runner = Runner());

    QString dir() const { return m_dataDir; }
    QString path(const QString &relative) const { return m_dataDir + relative; }
    // A file still to be written (saveLater) counts as there, as it will be.
    bool exists(const QString &relative) const;
    // Null when missing or unreadable.
    QJsonDocument load(const QString &relative) const;
    // Written and synced to the disk before it returns: for files that others read from the disk.
    void save(const QJsonDocument &document, const QString &relative) const;
    // Written and synced on another thread (the caller, the GUI thread, never waits for the
    // disk), one file after another in the order asked; until then exists() and load() answer
    // from memory. Only for files read through this folder.
    void saveLater(const QJsonDocument &document, const QString &relative) const;
    // Removes the file now; one still to be written is not written.
    void remove(const QString &relative) const;
    // Returns once every file asked for so far is written.
    void flush() const;

private:
    struct Writes;
    static void writeAll(const std::shared_ptr<Writes> &writes, const QString &dataDir);

    QString m_dataDir;
    std::shared_ptr<Writes> m_writes;
};
