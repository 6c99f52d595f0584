#pragma once

#include "filewrites.h"
#include "taskrunner.h"

#include <QJsonDocument>
#include <QString>

#include <functional>
#include <memory>

// The engine's cache files: encrypted JSON files in the data folder, named relative to it. Copies
// of a folder share the files it still has to write, and its writes (FileWrites): other writers of
// the data folder hand theirs to the same writes, so that per file the newest lands last and one
// stop() keeps every one of them off a folder about to be removed.
class CacheFolder
{
public:
    // Runs a task on another thread; the writes' own threads by default.
    using Runner = TaskRunner;

    explicit CacheFolder(const QString &dataDir, Runner runner = Runner());

    QString dir() const { return m_dataDir; }
    QString path(const QString &relative) const { return m_dataDir + relative; }
    // A file still to be written (saveLater) counts as there, as it will be.
    bool exists(const QString &relative) const;
    // Null when missing or unreadable.
    QJsonDocument load(const QString &relative) const;
    // Written and synced to the disk before it returns: for files that others read from the disk.
    // A write of the same file asked for earlier and still to come is dropped, one under way is
    // awaited first: the file ends with the newest.
    void save(const QJsonDocument &document, const QString &relative) const;
    // The same for bytes written as they are (not encrypted).
    void saveBytes(const QByteArray &bytes, const QString &relative) const;
    // Written and synced on another thread (the caller, the GUI thread, never waits for the
    // disk); per file the newest asked for lands last, different files side by side; until then
    // exists() and load() answer from memory. Only for files read through this folder.
    void saveLater(const QJsonDocument &document, const QString &relative) const;
    // The same for bytes written as they are (not encrypted), for a file that others may read from
    // the disk a moment late: until the write lands they find the file as it was. load() does not
    // answer for it.
    void saveBytesLater(const QByteArray &bytes, const QString &relative) const;
    // Removes the file now; one still to be written is not written.
    void remove(const QString &relative) const;
    // Returns once every file asked for so far is written, or after FileWrites::MaxWaitMs.
    void flush() const;
    // The writes of the data folder, keyed by the names relative to it.
    const FileWrites &writes() const { return m_writes; }

private:
    struct Pending;
    struct File;
    void enqueue(const QString &relative, File file) const;
    // Drops a write of relative still to come and waits for one under way.
    void settle(const QString &relative) const;
    static void write(const File &file, const QString &path);

    QString m_dataDir;
    std::shared_ptr<Pending> m_pending;
    FileWrites m_writes;
};
