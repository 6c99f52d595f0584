#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class QSaveFile;

// The bytes of one download on their way to a temporary file beside its target. The downloader's
// thread hands over what arrives (add()) and never touches the disk; writes on another thread,
// one at a time, write what waits (writeWaiting()) and at the end put the whole file in place
// (commit()) or drop it (discard()). The temporary file is made by the first of them.
//
// What waits in memory for the disk is bounded: add() says when it has reached bound, and the
// write that brings it below again says it made room, so that the downloader reads nothing more
// from the network meanwhile. A temporary file neither committed nor discarded goes with the
// sink.
class DownloadSink
{
public:
    DownloadSink(const QString &target, qint64 bound);
    ~DownloadSink();
    DownloadSink(const DownloadSink &) = delete;
    DownloadSink &operator=(const DownloadSink &) = delete;

    // Keeps bytes for the next write; false when what waits has reached the bound (said once,
    // until a write makes room).
    bool add(const QByteArray &bytes);

    // The writes' side. Each writes what waits; false once the file could not be made or written
    // (errorString() says why; the bytes are dropped from then on). roomMade, when given, is set
    // when add() had said the bound was reached and what waits is below it now.
    bool writeWaiting(bool *roomMade = nullptr);
    // Writes what waits and renames the whole file onto the target.
    bool commit();
    // Drops what waits and the temporary file.
    void discard();
    QString errorString() const { return m_error; }

private:
    bool open();

    const QString m_target;
    const qint64 m_bound;
    // Shared by the two sides.
    QMutex m_mutex;
    QList<QByteArray> m_waiting;
    qint64 m_waitingBytes = 0;
    bool m_full = false;
    // The writes' side alone.
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
};
