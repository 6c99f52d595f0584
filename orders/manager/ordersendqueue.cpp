#include "ordersendqueue.h"

#include "filemanager.h"
#include "orderfiles.h"
#include "replytimeout.h"
#include "restartnotifier.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtDebug>

OrderSendQueue::OrderSendQueue(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    connect(&m_queueTimer, &QTimer::timeout, this, &OrderSendQueue::startNextOrder);
    connect(RestartNotifier::instance(), &RestartNotifier::applicationEnding, this,
        &OrderSendQueue::suspendForRestart);
    connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, this,
        &OrderSendQueue::resumeAfterRestart);
    m_queueTimer.setSingleShot(true);
    m_queueTimer.start(m_queueIdleMs);
}

OrderSendQueue::~OrderSendQueue()
{
    m_queueTimer.stop();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void OrderSendQueue::suspendForRestart()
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

void OrderSendQueue::resumeAfterRestart()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    // Timers started under the previous application object never fire again: start anew,
    // at once when orders are waiting.
    m_queueTimer.stop();
    m_queueTimer.start(m_queue.isEmpty() ? m_queueIdleMs : 0);
}

void OrderSendQueue::setQueueIdleInterval(int ms)
{
    m_queueIdleMs = ms;
    if (m_queueTimer.isActive())
        m_queueTimer.start(m_queueIdleMs);
}

void OrderSendQueue::setOrderTimeouts(int onlineMs, int offlineMs)
{
    m_onlineTimeoutMs = onlineMs;
    m_offlineTimeoutMs = offlineMs;
}

void OrderSendQueue::setConnectionText(const QString &text)
{
    m_online = text == INTERNET_CONNECTED_TEXT;
}

void OrderSendQueue::abortOrderInFlight()
{
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
}

void OrderSendQueue::addOrder(const QNetworkRequest &request, const QByteArray &body,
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

bool OrderSendQueue::isQueued(const QString &path) const
{
    for (const TRANSACTION_ITEM &item : m_queue) {
        if (item.path == path)
            return true;
    }
    return false;
}

bool OrderSendQueue::isInTransfer(const QString &path) const
{
    return isQueued(path) || (m_reply && m_currentOrder.path == path);
}

void OrderSendQueue::armReplyTimeout(QNetworkReply *reply)
{
    // Also while online: a stalled transfer must not hold the one request in flight, nor
    // the sleep handshake that waits for the queue to drain.
    ReplyTimeout::set(reply, m_online ? m_onlineTimeoutMs : m_offlineTimeoutMs, true);
}

void OrderSendQueue::startNextOrder()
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
    connect(m_reply, &QNetworkReply::finished, this, &OrderSendQueue::orderFinished, Qt::UniqueConnection);
}

void OrderSendQueue::orderFinished()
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
            emit admissionPageAnswered(item, true);
    } else {
        emit changeInternetState(OFFLINE, true);
        qInfo() << QStringLiteral("TransactionManager: Order failed %1: %2")
                       .arg(url.toString(), reply->errorString());
        ++item.retries;
        if (item.type == PRESCRIPTION) {
            if (item.retries <= 1)
                handlePrescriptionFailure(item);
        } else {
            emit admissionPageAnswered(item, false);
        }
    }

    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    startNextOrder();
}

void OrderSendQueue::handlePrescriptionSuccess(const TRANSACTION_ITEM &item)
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
    emit prescriptionOrderSent(item.path);
}

void OrderSendQueue::handlePrescriptionFailure(const TRANSACTION_ITEM &item)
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
