#include "transactionmanager.h"

#include "filemanager.h"
#include "orderfiles.h"
#include "platformpaths.h"
#include "replytimeout.h"
#include "restartnotifier.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>

TransactionManager *TransactionManager::instance()
{
    static TransactionManager manager(QStringLiteral("%1/data/").arg(PlatformPaths::applicationDir()));
    return &manager;
}

TransactionManager::TransactionManager(const QString &dataDir)
    : QObject(nullptr)
    , m_dataDir(dataDir)
    , m_printManager(dataDir, nullptr)
{
    registerVocabularyMetaTypes();

    qInfo() << "TransactionManager::TransactionManager()";

    // Nothing is in flight at start: every marker is left from an earlier run.
    TransactionLock::unLockAllFiles(m_dataDir + QStringLiteral("prescriptionOrders"));
    TransactionLock::unLockAllFiles(m_dataDir + QStringLiteral("admissionOrders"));
    TransactionLock::unLockAllFiles(m_dataDir + QStringLiteral("printQueue/"));
    recoverInterruptedSaves();
    setUpAdmissionBooks();

    connect(this, &TransactionManager::printTestFile, &m_printManager, &LocalPrintManager::printTestFile,
        Qt::UniqueConnection);
    connect(this, &TransactionManager::orderReadyForPrint, &m_printManager, &LocalPrintManager::printFile,
        Qt::UniqueConnection);
    connect(this, &TransactionManager::removePrinterPage, &m_printManager,
        &LocalPrintManager::removePrinterPage, Qt::UniqueConnection);
    connect(&m_printManager, &LocalPrintManager::printPageSuccess, this,
        &TransactionManager::printPageSuccess, Qt::UniqueConnection);
    connect(&m_queueTimer, &QTimer::timeout, this, &TransactionManager::startNextOrder);
    connect(RestartNotifier::instance(), &RestartNotifier::applicationEnding, this,
        &TransactionManager::suspendForRestart);
    connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, this,
        &TransactionManager::resumeAfterRestart);
    m_network = new QNetworkAccessManager(this);

    m_operatingWiFi[QStringLiteral("status")] = 2;
    enableWifi(true);
    m_queueTimer.setSingleShot(true);
    m_queueTimer.start(m_queueIdleMs);
}

TransactionManager::~TransactionManager()
{
    m_queueTimer.stop();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_tasks.waitForAll();
}

void TransactionManager::suspendForRestart()
{
    m_queueTimer.stop();
    if (m_reply) {
        // Not an outcome: the order is sent again, first, once the next pass has started.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        delete m_reply;
        m_reply = nullptr;
        m_queue.prepend(m_currentOrder);
        m_currentOrder = TRANSACTION_ITEM();
    }
    delete m_network;
    m_network = nullptr;
}

void TransactionManager::resumeAfterRestart()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    // Timers started under the previous application object never fire again: start anew,
    // at once when orders are waiting.
    m_queueTimer.stop();
    m_queueTimer.start(m_queue.isEmpty() ? m_queueIdleMs : 0);
}

void TransactionManager::setQueueIdleInterval(int ms)
{
    m_queueIdleMs = ms;
    if (m_queueTimer.isActive())
        m_queueTimer.start(m_queueIdleMs);
}

void TransactionManager::setOrderTimeouts(int onlineMs, int offlineMs)
{
    m_onlineTimeoutMs = onlineMs;
    m_offlineTimeoutMs = offlineMs;
}

QString TransactionManager::prescriptionFolder() const
{
    return m_dataDir + QStringLiteral("prescriptionOrders");
}

// A crash or a power cut can interrupt a save between its steps; at start nothing is open,
// so finish what the steps leave behind: an interrupted replacement of the committed ink is
// finished (never losing its newest whole copy), and a working ink file whose ink already
// went into the committed file is removed, so that the order is not taken for a page open
// for editing.
void TransactionManager::recoverInterruptedSaves()
{
    // Page images are drawn beside themselves and then put in place: a render cut short
    // leaves its temporary file in the data folder.
    for (const QFileInfo &info :
        QDir(m_dataDir).entryInfoList({ QStringLiteral("*.png.*") + OrderFiles::tempSuffix() }, QDir::Files))
        QFile::remove(info.absoluteFilePath());
    QDir folder(prescriptionFolder());
    if (!folder.exists())
        return;
    OrderFiles::finishInterruptedReplacements(folder.path());
    for (const QFileInfo &info : folder.entryInfoList({ QStringLiteral("*.swbin") }, QDir::Files)) {
        const QString working = info.absoluteFilePath();
        const QString committed = OrderFiles::basePath(working) + QStringLiteral(".sbin");
        if (!QFile::exists(committed))
            continue;
        const QString ink = FileManager::readFile(working, false, false);
        if (ink.isEmpty() || FileManager::readFile(committed, false, false).endsWith(ink)) {
            qInfo() << "removing working ink file of an interrupted session:" << info.fileName();
            OrderFiles::removeCommittedWorkingInk(working, committed);
        }
    }
}

void TransactionManager::addOrder(const QNetworkRequest &request, const QByteArray &body,
    const TRANSACTION_TYPE &type, const QString &path, const QString &orderId, const bool &resend,
    const bool &isLastPage)
{
    TRANSACTION_ITEM item;
    item.request = request;
    item.body = body;
    item.type = type;
    item.path = path;
    item.orderId = orderId;
    item.resend = resend;
    item.isLastPage = isLastPage;
    item.retries = 0;
    item.committedSize = QFileInfo(path).size();
    m_queue.append(item);
    if (m_queue.size() > 1 || m_reply)
        return;
    startNextOrder();
}

bool TransactionManager::isQueued(const QString &path) const
{
    for (const TRANSACTION_ITEM &item : m_queue) {
        if (item.path == path)
            return true;
    }
    return false;
}

void TransactionManager::armReplyTimeout(QNetworkReply *reply)
{
    // Also while online: a stalled transfer must not hold the one request in flight, nor
    // the sleep handshake that waits for the queue to drain.
    ReplyTimeout::set(
        reply, m_lastInternetDown == INTERNET_CONNECTED_TEXT ? m_onlineTimeoutMs : m_offlineTimeoutMs, true);
}

void TransactionManager::startNextOrder()
{
    m_queueTimer.stop();
    if (m_queue.isEmpty()) {
        if (m_sentSinceDrain) {
            m_sentSinceDrain = false;
            emit syncWithServer();
            emit changeInternetState(SYNC_FINISHED, false);
            emit switchActivityCheckInterval(false, Transaction);
        }
        if (!m_reply)
            emit pendingOrdersFinished(true);
        if (!m_queueTimer.isActive())
            m_queueTimer.start(m_queueIdleMs);
        return;
    }
    emit pendingOrdersFinished(false);
    if (m_reply)
        return;
    emit changeInternetState(SYNC_UPLOAD, false);
    m_currentOrder = m_queue.takeFirst();
    qInfo() << getTimeStamp()
            << "TransactionManager:sending order page:" << TRANSACTION_TO_STR.value(m_currentOrder.type);
    emit switchActivityCheckInterval(true, Transaction);
    m_reply = m_network->post(m_currentOrder.request, m_currentOrder.body);
    armReplyTimeout(m_reply);
    connect(
        m_reply, &QNetworkReply::finished, this, &TransactionManager::orderFinished, Qt::UniqueConnection);
}

void TransactionManager::orderFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || sender() != reply)
        return;
    m_sentSinceDrain = true;
    const QUrl url = reply->url();
    qInfo() << getTimeStamp() << "TransactionManager: received response for order page:"
            << TRANSACTION_TO_STR.value(m_currentOrder.type);
    const QByteArray body = reply->readAll();
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QString success = answer.value(QStringLiteral("success")).toVariant().toString();
    // The body may carry the server's data about the resident: only its size is logged.
    qInfo() << "TransactionManager::transaction reply:" << body.size() << "bytes, success:" << success;
    const bool accepted = reply->error() == QNetworkReply::NoError && success == QLatin1String("yes");

    TRANSACTION_ITEM &item = m_currentOrder;
    if (accepted) {
        emit changeInternetState(ONLINE, true);
        qInfo() << "TransactionManager:: last order sent success=Yes";
        if (item.type == PRESCRIPTION)
            handlePrescriptionSuccess(item);
        else
            handleAdmissionOutcome(item, true);
    } else {
        emit changeInternetState(OFFLINE, true);
        qInfo() << QStringLiteral("TransactionManager: Order failed %1: %2")
                       .arg(url.toString(), reply->errorString());
        ++item.retries;
        if (item.type == PRESCRIPTION) {
            if (item.retries <= 1)
                handlePrescriptionFailure(item);
        } else {
            handleAdmissionOutcome(item, false);
        }
    }

    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    startNextOrder();
}

void TransactionManager::handlePrescriptionSuccess(const TRANSACTION_ITEM &item)
{
    emit transactionSuccess(item.orderId);
    if (!item.resend)
        emit orderResponseHasError(false);

    const QString base = OrderFiles::basePath(item.path);
    if (isQueued(item.path)) {
        // The page was saved again while this order was on its way: the later order
        // carries all of its ink and owns its files from now on.
        qInfo() << "a later order of the page is queued, its files stay:" << QFileInfo(item.path).fileName();
        return;
    }
    if (item.committedSize >= 0 && QFileInfo(item.path).size() != item.committedSize) {
        // Ink was committed after this order was built and was not sent with it: keep the
        // page as an archived order, which the next resume sends whole.
        qInfo() << "ink was added after the order was sent, keeping it archived:"
                << QFileInfo(item.path).fileName();
        TransactionLock::tryUnlock(base);
        return;
    }
    if (QFile::exists(base + QStringLiteral(".swbin"))) {
        // The page is open for writing again: the sent ink is done with, the page's
        // information and new ink stay for its next save.
        TransactionLock::tryUnlock(base);
        deleteFile(item.path);
        emit discardTransactionsRelates(item.path);
        return;
    }
    clearPrescriptionOrder(item.path, false);
}

void TransactionManager::handlePrescriptionFailure(const TRANSACTION_ITEM &item)
{
    emit orderResponseHasError(true);
    qInfo() << "archived order:" << item.path;
    emit prescriptionOrderArchived(item.path);
    const QString base = OrderFiles::basePath(item.path);
    // A working ink file beside a sent order belongs to the page opened again since the
    // save (the save itself removes its own): its ink is not part of this order.
    if (!isQueued(item.path))
        TransactionLock::tryUnlock(base);
}

void TransactionManager::setLastInternetDown(QString lastDown)
{
    m_lastInternetDown = lastDown;
}

void TransactionManager::setOperatingWiFi(QJsonObject wifiObj)
{
    m_operatingWiFi = wifiObj;
    m_printManager.resumeArchivedPrintPages(m_operatingWiFi.value(QStringLiteral("status")).toInt(0) == 0);
}

void TransactionManager::enableWifi(bool enable)
{
    qInfo() << "--------------------- TransactionManager enabling wifi:" << enable
            << "----------------------------";
    m_printManager.enableWifi(enable);
    if (!enable) {
        qDebug() << QStringLiteral(
            "TransactionManager::enableWifi %1, aborting order in process, and all orders in "
            "queue will be cancelled automatically")
                        .arg(int(enable));
        if (m_reply && m_reply->isRunning())
            m_reply->abort();
    }
}

void TransactionManager::finishPendingTransactionsThenSleep(bool status)
{
    m_printManager.applyTimeoutOnCalls(status);
}

void TransactionManager::onPrinterEnabled(bool enable)
{
    m_printManager.onPrinterEnabled(enable);
}
