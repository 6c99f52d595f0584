#pragma once

#include "filewrites.h"

#include <QHash>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class DownloadSink;

// Fetches files named by server URLs into a folder of the data folder and reports each one by
// a signal carrying the full local path first and the caller's key second.
//
// A download is written to a temporary file beside its target and renamed into place only when
// the server answered 2xx and every byte arrived, so a file that exists is always complete and
// "exists" can safely mean "downloaded". Two requests for one target share one transfer.
//
// The disk is written by the data folder's writes (FileWrites): the bytes as they arrive, and at
// the end the file synced and renamed into place; the thread of the downloader never waits on the
// disk. A file is reported downloaded only once it is in place, and as failed when it could not be
// written or put there. Until then a request for the same target joins the transfer. A downloader
// destroyed meanwhile reports nothing; a complete file is still put in place.
//
// What a transfer keeps in memory is bounded while the disk lags behind: at most
// WaitingBoundBytes wait for the writes, and the network reply's own buffer holds at most
// ReadBufferBytes; past that the downloader reads nothing more from the network until the writes
// have made room (the server's sending waits meanwhile; a transfer that gets no byte for a
// minute is given up).
//
// No download grows past a size limit: "maxMegabytes" of the group [downloads] in
// conf/Vardeon_device.ini of the application's folder, 50 when unset. A transfer that passes it
// is stopped, what was written is deleted, and it is reported as failed.
class AsyncDownloader : public QObject
{
    Q_OBJECT
public:
    // writes put each download in place (writes of their own by default).
    static constexpr qint64 WaitingBoundBytes = 1024 * 1024;
    static constexpr qint64 ReadBufferBytes = 256 * 1024;

    explicit AsyncDownloader(
        const QString &folder, QObject *parent = nullptr, FileWrites writes = FileWrites());
    ~AsyncDownloader() override;

    // fileName is relative to the downloader's folder and may reach a neighbouring folder of the
    // data folder ("../commandQueue/x.tar.gz"), never outside the data folder.
    void downloadFile(const QUrl &url, const QString &fileName, const QString &key, bool force);

    // Drops the transfers under way (their temporary files go, nothing is reported) and fails
    // every later request at once: the data folder is about to be removed. Files being put in
    // place are the writes' (stopped with them).
    void stop();

    QString baseFolder() const { return m_baseFolder; }
    qint64 sizeLimit() const { return m_sizeLimit; }

signals:
    // Both carry the full local path first and the caller's key second.
    void failed(QString file_name, QString file_path, QString error_string);
    void downloaded(QString file_name, QString file_path);
    void uploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private slots:
    void fileDownloaded();
    void error(QNetworkReply::NetworkError network_error);
    void onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onReadyRead();

private:
    struct Transfer
    {
        std::shared_ptr<DownloadSink> sink;
        // The name of the transfer's writes: its own, so that a later transfer of the same target
        // never takes the place of this one's last write.
        QString writeName;
        QString path;
        QStringList keys;
        qint64 received = 0;
        // Handed to the sink since the last write was asked for.
        qint64 unwritten = 0;
        // The sink is full: nothing is read from the reply until the writes make room.
        bool waitingForRoom = false;
        // The commit is handed to the writes.
        bool committing = false;
    };
    void fail(QNetworkReply *reply, const QString &errorText);
    // Hands what has arrived to the writes unless they have to make room first; false (and the
    // transfer failed and stopped) past the size limit.
    bool takeArrived(QNetworkReply *reply, Transfer &transfer);
    // Runs write on the writes' thread as the transfer's next write; it returns its report,
    // delivered to written() on this thread.
    struct Report
    {
        bool ok = true;
        bool roomMade = false;
        bool committed = false;
        QString errorText;
    };
    void writeLater(QNetworkReply *reply, const Transfer &transfer, std::function<Report()> write);
    void written(QNetworkReply *reply, const QString &writeName, const Report &report);
    // Drops the transfer's temporary file on the writes' thread.
    void discardLater(const Transfer &transfer);
    void forget(QNetworkReply *reply);

    // Tells the tasks on the runner whether the downloader is still there to report to.
    struct Owner;

    QString m_baseFolder;
    QString m_dataFolder;
    QNetworkAccessManager m_manager;
    QMap<QNetworkReply *, Transfer> m_transfers;
    QHash<QString, QNetworkReply *> m_byPath;
    QByteArray m_userAgent;
    qint64 m_sizeLimit;
    FileWrites m_writes;
    bool m_stopped = false;
    quint64 m_transferCount = 0;
    std::shared_ptr<Owner> m_owner;
};
