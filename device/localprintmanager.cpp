/*
 * Sends page images to the facility's local print service and tracks each one to a result.
 * printFile and printTestFile check the page and the three gates (Wi-Fi on, Wi-Fi connected,
 * printing on), then addProcess queues it. startNextProcess posts the head of printQueue as a
 * multipart form, and processFinished judges the reply. A confirmed page is deleted and unlocked,
 * while a failed one moves to failedPrintQueue, which retryTimer hands back to printQueue. Only
 * one reply is in flight; its file and body stay in openPrintFiles and openPrintBodies, keyed by
 * page path, until releaseRequest. A restart suspends the work and requeues the page in flight.
 */
#include "localprintmanager.h"

#include "careserverrequest.h"
#include "datafiles.h"
#include "filemanager.h"
#include "replytimeout.h"
#include "restartnotifier.h"
#include "storeaccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtDebug>

namespace {

// Failures a page may have before it is given up: a page is posted at most kMaxRetries + 1 = 3
// times per pass.
constexpr int kMaxRetries = 2;
constexpr int kTimeoutMs = 60000;
constexpr int kShortTimeoutMs = 10000;

// Whole kilobytes by integer division, so 1999 bytes gives "1kb" and 999 gives "0kb".
QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1kb").arg(bytes / 1000);
}

} // namespace

// Outside any namespace: the resource's init function is a global symbol.
static void initPrintResources()
{
    Q_INIT_RESOURCE(printresources);
}

LocalPrintManager::LocalPrintManager(QString dataDir, QObject *parent)
    : QObject(parent)
    , dataDir(std::move(dataDir))
{
    initPrintResources();
    retryTimer.setSingleShot(true);
    // Qt::UniqueConnection keeps a second connect from running startNextProcess twice per signal.
    // Sender and receiver share a thread, so the emit in addProcess runs it at once.
    connect(&retryTimer, &QTimer::timeout, this, &LocalPrintManager::retryFailedPrint);
    connect(this, &LocalPrintManager::startProcessingSignal, this, &LocalPrintManager::startNextProcess,
        Qt::UniqueConnection);
    connect(RestartNotifier::instance(), &RestartNotifier::applicationEnding, this,
        &LocalPrintManager::suspendForRestart);
    connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, this,
        &LocalPrintManager::resumeAfterRestart);
    networkManager = new QNetworkAccessManager(this);
    qInfo() << "LocalPrintManager::LocalPrintManager()";
}

// The reply is disconnected before abort because abort emits finished at once. Without that,
// processFinished would run on an object being destroyed.
LocalPrintManager::~LocalPrintManager()
{
    qInfo() << "LocalPrintManager::~LocalPrintManager()";
    if (currentPrintProcessReply) {
        disconnect(currentPrintProcessReply, nullptr, this, nullptr);
        currentPrintProcessReply->abort();
        releaseRequest();
    }
}

QString LocalPrintManager::printQueueFolder() const
{
    return dataDir + DataFiles::printQueueFolder + QLatin1Char('/');
}

void LocalPrintManager::logClosedGates() const
{
    qInfo().noquote() << "LocalPrintManager::printFile can not print rightnow, m_wifiEnabled = "
                      << (m_wifiEnabled ? "true" : "false")
                      << ", m_wifiConnected = " << (m_wifiConnected ? "true" : "false")
                      << ", m_printerEnabled = " << (m_printerEnabled ? "true" : "false");
}

// A missing file counts as size 0 and is refused like an empty one. Printer address and port are
// read from the settings when the page is queued, not when it is posted.
void LocalPrintManager::printFile(const QString &filePath)
{
    const QFileInfo info(filePath);
    const qint64 size = info.exists() ? info.size() : 0;
    if (size == 0) {
        qInfo()
            << QStringLiteral("Requested page:%1 can not be printed, size=%2").arg(filePath, sizeText(size));
        return;
    }
    if (!gatesOpen()) {
        logClosedGates();
        return;
    }
    TransactionLock::tryLock(filePath);
    qInfo() << QStringLiteral("Adding page to printer queue %1 , size %2").arg(filePath, sizeText(size));
    addProcess(High, filePath, setting(PRINT_IP), setting(PRINT_PORT), 0);
}

// Unlike printFile, the built-in resource page is neither locked nor checked for existence. A
// missing resource simply gives size 0.
void LocalPrintManager::printTestFile(const QString &ip, const QString &port)
{
    const QString path = testPagePath();
    const qint64 size = QFileInfo(path).size();
    if (size == 0) {
        qInfo() << QStringLiteral("Requested test page: %1 can not be printed, size=%2")
                       .arg(path, sizeText(size));
        return;
    }
    if (!gatesOpen()) {
        logClosedGates();
        return;
    }
    addProcess(High, path, ip, port, 0);
}

void LocalPrintManager::addProcess(const Priority &priority, const QString &filePath, const QString &ip,
    const QString &port, const int &retries)
{
    PrintItem item;
    item.priority = priority;
    item.filePath = filePath;
    item.printerIp = ip;
    item.printerPort = port;
    item.retries = retries;
    printQueue.append(item);
    // Starts work only when nothing is in flight. Otherwise processFinished picks the new item up
    // when the current reply ends.
    if (!currentPrintProcessReply) {
        qInfo() << "currentPrintProcessReply is null, starting next print task";
        emit startProcessingSignal();
    }
}

void LocalPrintManager::startNextProcess()
{
    // While suspended, queued items wait; resumeAfterRestart emits startProcessingSignal again.
    if (m_suspended)
        return;
    // Loops so that an item with no address or an unreadable file is dropped and the next one
    // tried in the same call. Each call ends by posting one page, or by finding the queue empty or
    // a reply in flight.
    for (;;) {
        // Any run of this method cancels a pending retry cycle; it is armed again below once
        // printQueue drains with failures left.
        retryTimer.stop();
        if (printQueue.isEmpty()) {
            qInfo() << "printQueue.isEmpty";
            if (failedPrintQueue.isEmpty()) {
                qInfo() << getTimeStamp() << "Print tasks completed";
                emit finished();
            } else {
                qInfo() << getTimeStamp() << "Some print tasks failed, waiting" << m_retryCycleMs
                        << "ms before retry";
                if (!retryTimer.isActive())
                    retryTimer.start(m_retryCycleMs);
            }
            return;
        }
        // Checked after the empty test, so an empty queue still reports completion or arms the
        // retry even while a reply is outstanding.
        if (currentPrintProcessReply) {
            qInfo() << "currentPrintProcessReply != nullptr, perform print command later on processfinished";
            return;
        }
        qInfo() << "printQueue is not Empty, dequeue print task";
        currentProcessItem = printQueue.takeFirst();
        const QString path = currentProcessItem.filePath;
        qInfo() << QStringLiteral("Printer ip:%1, port:%2")
                       .arg(currentProcessItem.printerIp, currentProcessItem.printerPort);
        if (currentProcessItem.printerIp.isEmpty() || currentProcessItem.printerPort.isEmpty()) {
            qWarning() << "Printer ip or port is invalid, can not preform print request";
            emit printPageSuccess(false, path);
            TransactionLock::tryUnlock(path);
            continue;
        }
        auto *file = new QFile(path);
        if (!file->open(QIODevice::ReadOnly)) {
            qInfo() << "failed to open the image for local print manager:" << path;
            delete file;
            TransactionLock::tryUnlock(path);
            continue;
        }

        auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart filePart;
        // The form's file name is the path after its last '/': "/data/printQueue/p1.png" is sent
        // as "p1.png".
        filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"file_name\"; filename=\"%1\"")
                .arg(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        filePart.setBodyDevice(file);
        body->append(filePart);
        // The text fields are the same form-data fields the care-server uploads use; the print
        // request itself carries none of the care server's headers.
        using CareServerRequest::textPart;
        body->append(textPart(QStringLiteral("printer_name"), "Pelmarex"));
        body->append(textPart(QStringLiteral("machine_code"), setting(UUID_CODE).toUtf8()));
        body->append(textPart(QStringLiteral("mac_address"), setting(WIFI_MAC_ADDRESS).toUtf8()));
        body->append(textPart(QStringLiteral("facility_code"), setting(FACILITY_CODE).toUtf8()));

        QUrl url(QStringLiteral("http://%1/api/print/document").arg(currentProcessItem.printerIp));
        url.setPort(currentProcessItem.printerPort.toInt());
        // The file and body must outlive the post, because the reply reads from them. They are
        // stored under the page path that releaseRequest later looks up.
        openPrintFiles.insert(path, file);
        openPrintBodies.insert(path, body);
        setStatistic(LAST_PRINT_DATE, QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT));
        currentPrintProcessReply = networkManager->post(QNetworkRequest(url), body);
        ReplyTimeout::set(currentPrintProcessReply, m_shortTimeouts ? kShortTimeoutMs : kTimeoutMs, true);
        qInfo() << QStringLiteral("Page sent to printer %1, size %2, retries %3")
                       .arg(path, sizeText(file->size()))
                       .arg(currentProcessItem.retries);
        connect(
            currentPrintProcessReply, &QNetworkReply::finished, this, &LocalPrintManager::processFinished);
        return;
    }
}

void LocalPrintManager::processFinished()
{
    QNetworkReply *reply = currentPrintProcessReply;
    // Ignores finished signals from anything but the current reply, such as a reply already
    // released.
    if (!reply || sender() != reply)
        return;
    const QByteArray body = reply->readAll();
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    // Both the transport and the service must agree: a reply of {"success":true} is not a string,
    // so toString gives empty and the page counts as failed.
    const bool printed = reply->error() == QNetworkReply::NoError
        && answer.value(QStringLiteral("success")).toString() == QLatin1String("Yes");
    qDebug() << "PRINT_FILE Reply" << body.size() << "bytes";
    qCritical() << "PRINT_FILE Error"
                << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    qDebug() << "PRINT_FILE Status" << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qDebug() << "PRINT_FILE serviceResponseSuccess" << printed;

    const QString path = currentProcessItem.filePath;
    bool givenUp = false;
    if (printed) {
        emit printPageSuccess(true, path);
        qInfo() << QStringLiteral("Page %1 print success, deleting local copy").arg(path);
        deleteFile(path);
        TransactionLock::tryUnlock(path);
    } else {
        qDebug().noquote() << "m_printerEnabled = " << m_printerEnabled
                           << ", m_wifiEnabled = " << m_wifiEnabled
                           << ", currentProcessItem.retries = " << currentProcessItem.retries;
        // Trace for one page: the first failure makes retries 1 and queues it, and the second
        // makes 2 and queues it. The third makes 3, is not queued, and is given up below. When a
        // gate is closed the page is neither requeued nor counted, only unlocked.
        if (gatesOpen() && currentProcessItem.retries <= kMaxRetries) {
            ++currentProcessItem.retries;
            if (currentProcessItem.retries <= kMaxRetries) {
                failedPrintQueue.append(currentProcessItem);
                qWarning() << QStringLiteral("Error printing page:%1, error:%2, retry no %3")
                                  .arg(path, reply->errorString())
                                  .arg(currentProcessItem.retries);
            }
        } else if (!gatesOpen()) {
            TransactionLock::tryUnlock(path);
        }
        qWarning() << getTimeStamp()
                   << QStringLiteral("%1:%2 Local Printer Is Not Available.")
                          .arg(currentProcessItem.printerIp, currentProcessItem.printerPort);
        givenUp = currentProcessItem.retries > kMaxRetries;
        if (givenUp)
            emit printPageSuccess(false, path);
    }

    // Released before startNextProcess so the next page can be posted; currentPrintProcessReply
    // must be null for that.
    releaseRequest();

    if (givenUp) {
        qWarning() << QStringLiteral(
            "Print failed for %1, trials %2, stop retrying until next resume for archived "
            "print pages ")
                          .arg(path)
                          .arg(currentProcessItem.retries);
        TransactionLock::tryUnlock(path);
    }
    startNextProcess();
}

void LocalPrintManager::releaseRequest()
{
    const QString path = currentProcessItem.filePath;
    // deleteLater, not delete: this runs from within the reply's own finished signal.
    if (QFile *file = openPrintFiles.take(path)) {
        file->close();
        file->deleteLater();
    }
    if (QHttpMultiPart *body = openPrintBodies.take(path))
        body->deleteLater();
    if (currentPrintProcessReply) {
        currentPrintProcessReply->deleteLater();
        currentPrintProcessReply = nullptr;
    }
}

void LocalPrintManager::suspendForRestart()
{
    m_suspended = true;
    m_retryWasArmed = retryTimer.isActive();
    retryTimer.stop();
    // Deleted at once and in this order, the reply before the body and file it reads from. The
    // network manager owning it is destroyed just after.
    if (currentPrintProcessReply) {
        // Not an outcome: the page is posted again, first, once the next pass has started.
        disconnect(currentPrintProcessReply, nullptr, this, nullptr);
        currentPrintProcessReply->abort();
        const QString path = currentProcessItem.filePath;
        delete currentPrintProcessReply;
        currentPrintProcessReply = nullptr;
        delete openPrintBodies.take(path);
        delete openPrintFiles.take(path);
        printQueue.prepend(currentProcessItem);
    }
    delete networkManager;
    networkManager = nullptr;
}

void LocalPrintManager::resumeAfterRestart()
{
    // Recreated whenever missing, before the suspended check, so a started signal without a prior
    // suspend still leaves a working manager.
    if (!networkManager)
        networkManager = new QNetworkAccessManager(this);
    if (!m_suspended)
        return;
    m_suspended = false;
    if (!printQueue.isEmpty())
        emit startProcessingSignal();
    else if (m_retryWasArmed)
        retryTimer.start(m_retryCycleMs);
}

void LocalPrintManager::retryFailedPrint()
{
    qDebug() << getTimeStamp() << "Retrying failed prints";
    // printQueue is empty here: the timer is armed only once it drains, and any new item stops the
    // timer via startNextProcess. So the swap moves every failed page back and leaves
    // failedPrintQueue empty.
    printQueue.swap(failedPrintQueue);
    startNextProcess();
}

void LocalPrintManager::resumeArchivedPrintPages(const bool &connected)
{
    m_wifiConnected = connected;
    if (!connected)
        return;
    const QFileInfoList pages
        = QDir(printQueueFolder()).entryInfoList({ QStringLiteral("*.png") }, QDir::Files);
    qInfo() << QStringLiteral("TransactionManager::resumeArchivedPrintPages, arhived print count=%1")
                   .arg(pages.size());
    for (const QFileInfo &page : pages) {
        // Locked pages are already queued or in flight; skipping them keeps a page from being
        // posted twice. printFile then applies the gate check to each remaining page.
        if (!TransactionLock::isLocked(page.absoluteFilePath()))
            printFile(page.absoluteFilePath());
    }
}

void LocalPrintManager::removePrinterPage(QString filePath, bool removeAll)
{
    qDebug() << "LocalPrintManager::removePrinterPage, remove_all=" << removeAll;
    // Aborting makes the reply emit finished, so processFinished runs its failure path for that
    // page.
    auto abortIfRunning = [this](const QString &path) {
        if (currentPrintProcessReply && currentProcessItem.filePath == path
            && currentPrintProcessReply->isRunning())
            currentPrintProcessReply->abort();
    };
    if (removeAll) {
        printQueue.clear();
        failedPrintQueue.clear();
        for (const QFileInfo &page :
            QDir(printQueueFolder()).entryInfoList({ QStringLiteral("*.png") }, QDir::Files)) {
            const QString path = page.absoluteFilePath();
            abortIfRunning(path);
            deleteFile(path);
            TransactionLock::tryUnlock(path);
        }
        qDebug() << "All pending print orders has been removed";
        return;
    }
    // Only pages of the print queue folder are ever deleted.
    const QFileInfo info(filePath);
    // Compares the cleaned folders: "/data/printQueue/../x.png" resolves to "/data" and is
    // refused. cleanPath also drops the trailing '/' of printQueueFolder.
    if (QDir::cleanPath(info.absolutePath())
        != QDir::cleanPath(QFileInfo(printQueueFolder()).absoluteFilePath())) {
        qWarning() << "refusing to remove a file outside the print queue:" << filePath;
        return;
    }
    abortIfRunning(filePath);
    qDebug() << "user requested removing page:" << filePath;
    deleteFile(filePath);
    TransactionLock::tryUnlock(filePath);
}

// Any change of a gate, on or off, drops every queued page and aborts the one in flight. Pages
// come back only through printFile or resumeArchivedPrintPages.
void LocalPrintManager::enableWifi(const bool &enabled)
{
    qInfo() << "LocalPrintManager::enableWifi" << enabled;
    m_wifiEnabled = enabled;
    clearPrinterQueue();
}

void LocalPrintManager::onPrinterEnabled(bool enabled)
{
    m_printerEnabled = enabled;
    clearPrinterQueue();
}

// Chooses 10 s instead of 60 s for print requests posted from now on; a reply in flight keeps its
// limit.
void LocalPrintManager::applyTimeoutOnCalls(const bool &shortTimeouts)
{
    m_shortTimeouts = shortTimeouts;
    qDebug() << QStringLiteral("Applying timeout on print calls %1").arg(int(shortTimeouts));
}

void LocalPrintManager::clearPrinterQueue()
{
    qDebug() << QStringLiteral(
        "LocalPrintManager::enableWifi %1, printer enabled %2, aborting order in process, clear "
        "pending print queue as well")
                    .arg(int(m_wifiEnabled))
                    .arg(int(m_printerEnabled));
    printQueue.clear();
    failedPrintQueue.clear();
    if (currentPrintProcessReply && currentPrintProcessReply->isRunning())
        currentPrintProcessReply->abort();
    // Runs after the abort, so the in-flight page is unlocked too, along with every queued page of
    // the folder.
    TransactionLock::unLockAllFiles(printQueueFolder());
}
