#include "cachefolder.h"

#include "filemanager.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QQueue>
#include <QWaitCondition>

// A file still to be written.
struct CacheFolder::File
{
    QJsonDocument document;
    bool removed = false; // removed after it was asked for: not written
    quint64 serial = 0;
    bool raw = false; // bytes written as they are
    QByteArray bytes;
};

// The files still to be written, the order to write them in, and whether a writer is at work.
struct CacheFolder::Writes
{
    QMutex mutex;
    QWaitCondition idle; // a write ended
    QString current; // the file being written
    QHash<QString, File> files;
    QQueue<QString> order;
    quint64 serial = 0;
    bool writing = false;
    Runner runner;
};

CacheFolder::CacheFolder(const QString &dataDir, Runner runner)
    : m_dataDir(dataDir)
    , m_writes(std::make_shared<Writes>())
{
    m_writes->runner = runner ? std::move(runner) : poolRunner();
}

bool CacheFolder::exists(const QString &relative) const
{
    {
        QMutexLocker locker(&m_writes->mutex);
        const auto pending = m_writes->files.constFind(relative);
        if (pending != m_writes->files.cend())
            return !pending->removed;
    }
    return FileManager::file_exists(path(relative));
}

QJsonDocument CacheFolder::load(const QString &relative) const
{
    {
        QMutexLocker locker(&m_writes->mutex);
        const auto pending = m_writes->files.constFind(relative);
        if (pending != m_writes->files.cend())
            return pending->removed || pending->raw ? QJsonDocument() : pending->document;
    }
    return FileManager::loadJson(path(relative), true);
}

void CacheFolder::save(const QJsonDocument &document, const QString &relative) const
{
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
    QMutexLocker locker(&m_writes->mutex);
    m_writes->files.remove(relative);
    while (m_writes->current == relative)
        m_writes->idle.wait(&m_writes->mutex);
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
    bool start = false;
    {
        QMutexLocker locker(&m_writes->mutex);
        file.serial = ++m_writes->serial;
        m_writes->files.insert(relative, std::move(file));
        m_writes->order.enqueue(relative);
        start = !m_writes->writing;
        m_writes->writing = true;
    }
    if (start)
        m_writes->runner([writes = m_writes, dataDir = m_dataDir] { writeAll(writes, dataDir); });
}

void CacheFolder::remove(const QString &relative) const
{
    QMutexLocker locker(&m_writes->mutex);
    // A write under way may still land after the removal below: marked removed, the file is
    // removed again in its turn.
    if (m_writes->writing) {
        File removed;
        removed.removed = true;
        removed.serial = ++m_writes->serial;
        m_writes->files.insert(relative, removed);
        m_writes->order.enqueue(relative);
    }
    QFile::remove(path(relative));
}

void CacheFolder::flush() const
{
    QMutexLocker locker(&m_writes->mutex);
    while (m_writes->writing)
        m_writes->idle.wait(&m_writes->mutex);
}

void CacheFolder::writeAll(const std::shared_ptr<Writes> &writes, const QString &dataDir)
{
    for (;;) {
        QString relative;
        File file;
        {
            QMutexLocker locker(&writes->mutex);
            if (writes->order.isEmpty()) {
                writes->writing = false;
                writes->idle.wakeAll();
                return;
            }
            relative = writes->order.dequeue();
            const auto pending = writes->files.constFind(relative);
            // Asked for twice: written with the newer document in the first turn.
            if (pending == writes->files.cend())
                continue;
            file = *pending;
            writes->current = relative;
        }
        write(file, dataDir + relative);
        QMutexLocker locker(&writes->mutex);
        writes->current.clear();
        writes->idle.wakeAll();
        const auto pending = writes->files.find(relative);
        if (pending != writes->files.end() && pending->serial == file.serial)
            writes->files.erase(pending);
    }
}

void CacheFolder::write(const File &file, const QString &path)
{
    if (file.removed)
        QFile::remove(path);
    else if (file.raw)
        FileManager::saveFile(file.bytes, path, false);
    else
        FileManager::saveJson(file.document, path, true, QString());
}
