#include "asyncdownloader.h"

#include "downloadsink.h"
#include "platformpaths.h"
#include "tlsconfiguration.h"
#include "vocabulary.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMutex>
#include <QNetworkRequest>
#include <QSettings>

namespace {
// With no data at all for this long a transfer is given up; a slow but moving one is not.
constexpr int kStallTimeoutMs = 60000;
constexpr qint64 kDefaultLimitMegabytes = 50;
// What waits for the disk is handed to the writes in pieces of at least this much (a smaller
// file in one piece, with its commit).
constexpr qint64 kWritePieceBytes = AsyncDownloader::WaitingBoundBytes / 2;

qint64 configuredSizeLimit()
{
    const QSettings device(
        PlatformPaths::applicationDir() + QStringLiteral("/conf/Vardeon_device.ini"), QSettings::IniFormat);
    bool ok = false;
    const qint64 megabytes = device.value(QStringLiteral("downloads/maxMegabytes")).toLongLong(&ok);
    return (ok && megabytes > 0 && megabytes < (qint64(1) << 20) ? megabytes : kDefaultLimitMegabytes) * 1024
        * 1024;
}
} // namespace

struct AsyncDownloader::Owner
{
    QMutex mutex;
    AsyncDownloader *downloader; // null once it is gone
};

AsyncDownloader::AsyncDownloader(const QString &folder, QObject *parent, FileWrites writes)
    : QObject(parent)
    , m_baseFolder(PlatformPaths::dataDir() + folder)
    , m_dataFolder(QDir::cleanPath(PlatformPaths::dataDir()))
    , m_userAgent("Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/62.0.3202.94 Safari/537.36")
    , m_sizeLimit(configuredSizeLimit())
    , m_writes(std::move(writes))
    , m_owner(std::make_shared<Owner>())
{
    m_owner->downloader = this;
    // The first folder a new device's data folder is made for: it and the data folder are the
    // owner's alone, as every other folder there.
    makePrivateDirectory(m_baseFolder);
}

AsyncDownloader::~AsyncDownloader()
{
    {
        // A file being put in place is reported to nobody; a report already queued goes with
        // this object.
        QMutexLocker locker(&m_owner->mutex);
        m_owner->downloader = nullptr;
    }
    // Replies die with the manager; their unfinished temporary files go on the writes' thread.
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        it.key()->disconnect(this);
        if (!it->committing)
            discardLater(*it);
    }
}

void AsyncDownloader::stop()
{
    m_stopped = true;
    const QList<QNetworkReply *> replies = m_transfers.keys();
    for (QNetworkReply *reply : replies) {
        const Transfer transfer = m_transfers.value(reply);
        if (!transfer.committing)
            discardLater(transfer);
        forget(reply);
        reply->abort();
    }
}

void AsyncDownloader::downloadFile(const QUrl &url, const QString &fileName, const QString &key, bool force)
{
    const QString path = m_baseFolder + QLatin1Char('/') + fileName;
    if (m_stopped) {
        emit failed(path, key, QStringLiteral("downloads are stopped"));
        return;
    }
    makePrivateDirectory(m_baseFolder);

    const QString target = QDir::cleanPath(path);
    if (!target.startsWith(m_dataFolder + QLatin1Char('/'))) {
        qWarning() << "download refused, target outside the data folder:" << fileName;
        emit failed(path, key, QStringLiteral("target outside the data folder"));
        return;
    }
    if (QFileInfo::exists(path) && !force) {
        emit downloaded(path, key);
        return;
    }
    if (!url.isValid()) {
        qWarning() << "invalid URL detected," << url;
        return;
    }
    if (QNetworkReply *running = m_byPath.value(target)) {
        m_transfers[running].keys.append(key);
        return;
    }
    // The temporary file is made beside the target by the first write; a folder that is not
    // there takes no download (looking costs no wait on a disk that takes no writes).
    if (!QFileInfo(QFileInfo(target).path()).isDir())
        return;
    qInfo() << "downloading file:" << url;
    qInfo() << "downloading path:" << path;

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", m_userAgent);
    request.setSslConfiguration(TlsConfiguration::forServer());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kStallTimeoutMs);
    QNetworkReply *reply = m_manager.get(request);
    reply->setReadBufferSize(ReadBufferBytes);
    Transfer transfer;
    transfer.sink = std::make_shared<DownloadSink>(path, WaitingBoundBytes);
    transfer.writeName
        = QStringLiteral("%1 (download %2)").arg(target.mid(m_dataFolder.size() + 1)).arg(++m_transferCount);
    transfer.path = path;
    transfer.keys = QStringList { key };
    m_transfers.insert(reply, transfer);
    m_byPath.insert(target, reply);

    connect(reply, &QNetworkReply::finished, this, &AsyncDownloader::fileDownloaded);
    connect(reply, &QNetworkReply::errorOccurred, this, &AsyncDownloader::error);
    connect(reply, &QNetworkReply::uploadProgress, this, &AsyncDownloader::onUploadProgress);
    connect(reply, &QNetworkReply::downloadProgress, this, &AsyncDownloader::onDownloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &AsyncDownloader::onReadyRead);
}

void AsyncDownloader::onReadyRead()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    auto it = m_transfers.find(reply);
    if (it == m_transfers.end())
        return;
    takeArrived(reply, *it);
}

bool AsyncDownloader::takeArrived(QNetworkReply *reply, Transfer &transfer)
{
    if (transfer.waitingForRoom)
        return true;
    const QByteArray chunk = reply->readAll();
    transfer.received += chunk.size();
    if (transfer.received > m_sizeLimit) {
        qCritical() << "download stopped, it exceeds the size limit of" << m_sizeLimit
                    << "bytes:" << transfer.path;
        fail(reply, QStringLiteral("the download exceeds the size limit of %1 bytes").arg(m_sizeLimit));
        reply->abort();
        return false;
    }
    if (chunk.isEmpty())
        return true;
    transfer.waitingForRoom = !transfer.sink->add(chunk);
    transfer.unwritten += chunk.size();
    if (transfer.unwritten >= kWritePieceBytes) {
        transfer.unwritten = 0;
        writeLater(reply, transfer, [sink = transfer.sink] {
            Report report;
            report.ok = sink->writeWaiting(&report.roomMade);
            report.errorText = sink->errorString();
            return report;
        });
    }
    return true;
}

void AsyncDownloader::onUploadProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    qDebug() << "AsyncDownloader::onUploadProgress:" << bytesSent << ", from:" << bytesTotal;
    emit uploadProgress(bytesSent, bytesTotal);
}

void AsyncDownloader::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    qDebug() << "AsyncDownloader::onDownloadProgress:" << bytesReceived << ", from:" << bytesTotal;
    emit downloadProgress(bytesReceived, bytesTotal);
}

void AsyncDownloader::error(QNetworkReply::NetworkError network_error)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!m_transfers.contains(reply))
        return;
    qCritical() << "error in downloading file requested with id:"
                << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(network_error);
    fail(reply, reply->errorString());
}

void AsyncDownloader::fileDownloaded()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    auto it = m_transfers.find(reply);
    if (it == m_transfers.end())
        return;
    if (reply->error() != QNetworkReply::NoError) {
        qCritical() << "error in downloading file requested:" << reply->errorString();
        fail(reply, reply->errorString());
        return;
    }
    // Only a 2xx answer carries the file; anything else (an unfollowed redirect, say) is no file.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        const QString text = QStringLiteral("unexpected HTTP status %1").arg(status);
        qCritical() << "error in downloading file requested:" << text;
        fail(reply, text);
        return;
    }
    // What is left in the reply is at most its buffer: taken whole, bound or not.
    it->waitingForRoom = false;
    if (!takeArrived(reply, *it))
        return;
    // The transfer stays (and keeps its target) until the commit's report arrives.
    it->committing = true;
    writeLater(reply, *it, [sink = it->sink] {
        Report report;
        report.committed = sink->commit();
        report.ok = report.committed;
        report.errorText = sink->errorString();
        return report;
    });
}

void AsyncDownloader::writeLater(
    QNetworkReply *reply, const Transfer &transfer, std::function<Report()> write)
{
    // Dropped (the sink's temporary file with it) when the writes are stopped first.
    m_writes.put(transfer.writeName,
        [write = std::move(write), reply, writeName = transfer.writeName, owner = m_owner] {
            const Report report = write();
            if (report.ok && !report.roomMade && !report.committed)
                return;
            QMutexLocker locker(&owner->mutex);
            if (owner->downloader) {
                QMetaObject::invokeMethod(
                    owner->downloader,
                    [downloader = owner->downloader, reply, writeName, report] {
                        downloader->written(reply, writeName, report);
                    },
                    Qt::QueuedConnection);
            }
        });
}

void AsyncDownloader::discardLater(const Transfer &transfer)
{
    m_writes.put(transfer.writeName, [sink = transfer.sink] { sink->discard(); });
}

void AsyncDownloader::written(QNetworkReply *reply, const QString &writeName, const Report &report)
{
    const auto it = m_transfers.find(reply);
    if (it == m_transfers.end() || it->writeName != writeName)
        return;
    if (!report.ok) {
        qCritical() << "error in downloading file requested:" << report.errorText;
        fail(reply, QStringLiteral("the file could not be written"));
        reply->abort();
        return;
    }
    if (report.committed) {
        const Transfer transfer = *it;
        forget(reply);
        for (const QString &key : transfer.keys) {
            qDebug() << "downloaded file:" << key << ", local path:" << transfer.path;
            emit downloaded(transfer.path, key);
        }
        return;
    }
    // The writes made room: what the reply holds meanwhile is taken now, and reading goes on.
    if (it->committing)
        return;
    it->waitingForRoom = false;
    takeArrived(reply, *it);
}

void AsyncDownloader::fail(QNetworkReply *reply, const QString &errorText)
{
    const Transfer transfer = m_transfers.value(reply);
    // A commit that failed left no temporary file.
    if (transfer.sink && !transfer.committing)
        discardLater(transfer);
    forget(reply);
    for (const QString &key : transfer.keys)
        emit failed(transfer.path, key, errorText);
}

void AsyncDownloader::forget(QNetworkReply *reply)
{
    const Transfer transfer = m_transfers.take(reply);
    m_byPath.remove(QDir::cleanPath(transfer.path));
    reply->disconnect(this);
    reply->deleteLater();
}
