#pragma once

#include "filewrites.h"

#include <QHash>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

class QSaveFile;

// Fetches files named by server URLs into a folder of the data folder and reports each one by
// a signal carrying the full local path first and the caller's key second.
//
// A download is written to a temporary file beside its target and renamed into place only when
// the server answered 2xx and every byte arrived, so a file that exists is always complete and
// "exists" can safely mean "downloaded". Two requests for one target share one transfer.
//
// The last step (the file synced and renamed into place) is one of the data folder's writes
// (FileWrites), so the thread of the downloader never waits on the disk; a file is reported downloaded only
// once it is in place, and as failed when it could not be put there. Until then a request for the same target
// joins the transfer. A downloader destroyed meanwhile reports nothing; the file is still put in
// place.
//
// No download grows past a size limit: "maxMegabytes" of the group [downloads] in
// conf/Vardeon_device.ini of the application's folder, 50 when unset. A transfer that passes it
// is stopped, what was written is deleted, and it is reported as failed.
class AsyncDownloader : public QObject
{
    Q_OBJECT
public:
    // writes put each download in place (writes of their own by default).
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
        QSaveFile *file = nullptr;
        QString path;
        QStringList keys;
    };
    void fail(QNetworkReply *reply, const QString &errorText);
    // Writes what has arrived; false (and the transfer failed and stopped) past the size limit.
    bool writeArrived(QNetworkReply *reply, Transfer &transfer);
    // Puts the complete file in place on the runner's thread, then reports it from this one.
    void commitLater(QNetworkReply *reply, Transfer &transfer);
    void committed(QNetworkReply *reply, bool written, const QString &errorText);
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
    std::shared_ptr<Owner> m_owner;
};
