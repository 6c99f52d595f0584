#include "asyncdownloader.h"

#include "platformpaths.h"
#include "tlsconfiguration.h"
#include "vocabulary.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMutex>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>

namespace {
// With no data at all for this long a transfer is given up; a slow but moving one is not.
constexpr int kStallTimeoutMs = 60000;
constexpr qint64 kDefaultLimitMegabytes = 50;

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
    // Replies die with the manager; their unfinished temporary files are discarded.
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        it.key()->disconnect(this);
        if (it->file)
            it->file->cancelWriting();
    }
}

void AsyncDownloader::stop()
{
    m_stopped = true;
    const QList<QNetworkReply *> replies = m_transfers.keys();
    for (QNetworkReply *reply : replies) {
        const Transfer transfer = m_transfers.value(reply);
        if (transfer.file) {
            transfer.file->cancelWriting();
            transfer.file->deleteLater();
        }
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
    qInfo() << "downloading file:" << url;
    qInfo() << "downloading path:" << path;

    auto *file = new QSaveFile(path, this);
    if (!file->open(QIODevice::WriteOnly)) {
        delete file;
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", m_userAgent);
    request.setSslConfiguration(TlsConfiguration::forServer());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kStallTimeoutMs);
    QNetworkReply *reply = m_manager.get(request);
    m_transfers.insert(reply, Transfer { file, path, { key } });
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
    writeArrived(reply, *it);
}

bool AsyncDownloader::writeArrived(QNetworkReply *reply, Transfer &transfer)
{
    const QByteArray chunk = reply->readAll();
    if (transfer.file->pos() + chunk.size() <= m_sizeLimit) {
        transfer.file->write(chunk);
        return true;
    }
    qCritical() << "download stopped, it exceeds the size limit of" << m_sizeLimit
                << "bytes:" << transfer.path;
    fail(reply, QStringLiteral("the download exceeds the size limit of %1 bytes").arg(m_sizeLimit));
    reply->abort();
    return false;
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
    if (!writeArrived(reply, *it))
        return;
    commitLater(reply, *it);
}

void AsyncDownloader::commitLater(QNetworkReply *reply, Transfer &transfer)
{
    // The file belongs to the task from here on; the transfer stays (and keeps its target) until
    // the task's report arrives.
    transfer.file->setParent(nullptr);
    transfer.file->moveToThread(nullptr);
    const std::shared_ptr<QSaveFile> file(transfer.file);
    transfer.file = nullptr;
    const QString target = QDir::cleanPath(transfer.path);
    // Dropped (its temporary file with it) when the writes are stopped first.
    m_writes.put(target.mid(m_dataFolder.size() + 1), [file, reply, owner = m_owner] {
        const bool written = file->commit();
        const QString errorText = written ? QString() : file->errorString();
        QMutexLocker locker(&owner->mutex);
        if (owner->downloader) {
            QMetaObject::invokeMethod(
                owner->downloader,
                [downloader = owner->downloader, reply, written, errorText] {
                    downloader->committed(reply, written, errorText);
                },
                Qt::QueuedConnection);
        }
    });
}

void AsyncDownloader::committed(QNetworkReply *reply, bool written, const QString &errorText)
{
    const auto it = m_transfers.constFind(reply);
    if (it == m_transfers.cend())
        return;
    if (!written) {
        qCritical() << "error in downloading file requested:" << errorText;
        fail(reply, QStringLiteral("the file could not be written"));
        return;
    }
    const Transfer transfer = *it;
    forget(reply);
    for (const QString &key : transfer.keys) {
        qDebug() << "downloaded file:" << key << ", local path:" << transfer.path;
        emit downloaded(transfer.path, key);
    }
}

void AsyncDownloader::fail(QNetworkReply *reply, const QString &errorText)
{
    const Transfer transfer = m_transfers.value(reply);
    if (transfer.file) {
        transfer.file->cancelWriting();
        transfer.file->deleteLater();
    }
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
