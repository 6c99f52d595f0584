/*
 * Keeps the cache files of the data folder, written either at once on the caller's thread or later
 * as tasks of the shared FileWrites. A later write is first recorded in the shared Pending table
 * under a fresh serial, so exists() and load() answer from memory. Its task holds a Forget whose
 * destruction erases that record only while its serial is still the newest. save, saveBytes and
 * remove first settle the file: they drop the record and the queued write and await one under way,
 * so the file ends with the last content asked for.
 */
#include "cachefolder.h"

#include "filemanager.h"

#include <QFile>
#include <QHash>
#include <QMutex>

// A file still to be written.
struct CacheFolder::File
{
    QJsonDocument document;
    // Numbered by enqueue; settled() erases the record only when this number is still the newest
    // of its file.
    quint64 serial = 0;
    bool raw = false; // bytes written as they are
    QByteArray bytes;
};

// The files still to be written, as exists() and load() answer for them.
struct CacheFolder::Pending
{
    QMutex mutex;
    QHash<QString, File> files;
    // Raised under the mutex for each enqueue, so the first write gets 1 and each later one a
    // larger number.
    quint64 serial = 0;

    // Forgets the file once its write of serial has ended or was dropped (unless a newer one
    // was asked for meanwhile).
    void settled(const QString &relative, quint64 written)
    {
        QMutexLocker locker(&mutex);
        const auto pending = files.find(relative);
        // With writes 3 and 4 of one file queued, the end of 3 finds serial 4 in the table and
        // erases nothing.
        if (pending != files.end() && pending->serial == written)
            files.erase(pending);
    }
};

namespace {

// Held by a write: when it goes (the write ended, or was dropped or replaced), so does the file's
// answer from memory.
class Forget
{
public:
    explicit Forget(std::function<void()> forget)
        : m_forget(std::move(forget))
    {
    }
    // Runs when the last copy of the write task's shared pointer goes, whether the task ran or was
    // dropped.
    ~Forget() { m_forget(); }
    Forget(const Forget &) = delete;
    Forget &operator=(const Forget &) = delete;

private:
    std::function<void()> m_forget;
};

} // namespace

CacheFolder::CacheFolder(const QString &dataDir, Runner runner)
    : m_dataDir(dataDir)
    , m_pending(std::make_shared<Pending>())
    , m_writes(std::move(runner))
{
}

bool CacheFolder::exists(const QString &relative) const
{
    {
        QMutexLocker locker(&m_pending->mutex);
        if (m_pending->files.contains(relative))
            return true;
    }
    return FileManager::file_exists(path(relative));
}

QJsonDocument CacheFolder::load(const QString &relative) const
{
    {
        QMutexLocker locker(&m_pending->mutex);
        const auto pending = m_pending->files.constFind(relative);
        // A pending bytes write answers null without reading the disk.
        if (pending != m_pending->files.cend())
            return pending->raw ? QJsonDocument() : pending->document;
    }
    return FileManager::loadJson(path(relative), true);
}

void CacheFolder::save(const QJsonDocument &document, const QString &relative) const
{
    // Settled first, so an older queued write cannot land after this one.
    settle(relative);
    FileManager::saveJson(document, path(relative), true, QString());
}

void CacheFolder::saveBytes(const QByteArray &bytes, const QString &relative) const
{
    settle(relative);
    FileManager::saveFile(bytes, path(relative), false);
}

void CacheFolder::settle(const QString &relative) const
{
    {
        QMutexLocker locker(&m_pending->mutex);
        // The memory answer goes before the writes are settled, so from here on exists() and
        // load() read the disk.
        m_pending->files.remove(relative);
    }
    m_writes.settle(relative);
}

void CacheFolder::saveLater(const QJsonDocument &document, const QString &relative) const
{
    File file;
    file.document = document;
    enqueue(relative, std::move(file));
}

void CacheFolder::saveBytesLater(const QByteArray &bytes, const QString &relative) const
{
    File file;
    file.raw = true;
    file.bytes = bytes;
    enqueue(relative, std::move(file));
}

void CacheFolder::enqueue(const QString &relative, File file) const
{
    {
        QMutexLocker locker(&m_pending->mutex);
        // Serial and record change under one lock, so a record in the table carries the newest
        // serial of its file.
        file.serial = ++m_pending->serial;
        m_pending->files.insert(relative, file);
    }
    const auto forget = std::make_shared<Forget>(
        [pending = m_pending, relative, serial = file.serial] { pending->settled(relative, serial); });
    m_writes.put(relative, [file = std::move(file), path = path(relative), forget] { write(file, path); });
}

void CacheFolder::remove(const QString &relative) const
{
    settle(relative);
    QFile::remove(path(relative));
}

void CacheFolder::flush() const
{
    m_writes.waitForAll();
}

void CacheFolder::write(const File &file, const QString &path)
{
    if (file.raw)
        FileManager::saveFile(file.bytes, path, false);
    else
        FileManager::saveJson(file.document, path, true, QString());
}
