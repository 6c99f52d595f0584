/*
 * Holds a download's bytes in a list under the mutex until the writing side puts them in a
 * QSaveFile. writeWaiting() swaps the whole list out under the lock, writes it unlocked, then
 * takes only the swapped bytes off the count, so what add() hands over meanwhile stays counted for
 * the next write. commit() writes the rest and renames; discard() empties the list and drops the
 * file unrenamed.
 */
#include "downloadsink.h"

#include <QSaveFile>

DownloadSink::DownloadSink(const QString &target, qint64 bound)
    : m_target(target)
    , m_bound(bound)
{
}

// The temporary file of a file not put in place goes with the QSaveFile.
DownloadSink::~DownloadSink() = default;

bool DownloadSink::add(const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    if (!bytes.isEmpty()) {
        m_waiting.append(bytes);
        m_waitingBytes += bytes.size();
    }
    // Example: bound 1000, 900 waiting, 200 more gives 1100, not below the bound, so m_full is set
    // and false returned; an empty add only checks the count.
    if (m_waitingBytes < m_bound)
        return true;
    m_full = true;
    return false;
}

bool DownloadSink::open()
{
    // The file is opened once; after a failure the error sticks and no later write tries again.
    if (m_file || !m_error.isEmpty())
        return m_error.isEmpty();
    auto file = std::make_unique<QSaveFile>(m_target);
    if (!file->open(QIODevice::WriteOnly)) {
        m_error = file->errorString();
        return false;
    }
    // Used by whichever thread writes next.
    file->moveToThread(nullptr);
    m_file = std::move(file);
    return true;
}

bool DownloadSink::writeWaiting(bool *roomMade)
{
    QList<QByteArray> chunks;
    {
        QMutexLocker locker(&m_mutex);
        chunks.swap(m_waiting);
    }
    // The disk is written without the lock: the downloader's thread keeps handing bytes over.
    bool ok = open();
    qint64 taken = 0;
    for (const QByteArray &chunk : qAsConst(chunks)) {
        taken += chunk.size();
        if (ok && m_file->write(chunk) != chunk.size()) {
            m_error = m_file->errorString();
            ok = false;
        }
    }
    chunks.clear();
    QMutexLocker locker(&m_mutex);
    m_waitingBytes -= taken;
    if (m_full && m_waitingBytes < m_bound) {
        m_full = false;
        if (roomMade)
            *roomMade = true;
    }
    return ok;
}

bool DownloadSink::commit()
{
    if (!writeWaiting())
        return false;
    const bool committed = m_file->commit();
    if (!committed)
        m_error = m_file->errorString();
    m_file.reset();
    return committed;
}

void DownloadSink::discard()
{
    {
        QMutexLocker locker(&m_mutex);
        m_waiting.clear();
        m_waitingBytes = 0;
    }
    m_file.reset();
}
