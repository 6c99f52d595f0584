#pragma once

#include "transactionitem.h"
#include "vocabulary.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

// The send queue of order pages: posts one page at a time to the care server, judges each
// reply, and reports the outcome. A prescription page's files are settled here; an
// admission page's outcome goes to whoever keeps its book (admissionPageAnswered).
//
// The idle queue looks again every idle interval. An in-process restart puts the page in
// flight back at the head of the queue; the next pass sends it first.
class OrderSendQueue : public QObject
{
    Q_OBJECT

public:
    explicit OrderSendQueue(QObject *parent = nullptr);
    ~OrderSendQueue() override;

    void addOrder(const QNetworkRequest &request, const QByteArray &body, const TRANSACTION_TYPE &type,
        const QString &path, const QString &orderId, const bool &resend, const bool &isLastPage);

    // True while an order of the committed ink file path waits in the queue.
    bool isQueued(const QString &path) const;
    // True while an order of path waits or is on its way.
    bool isInTransfer(const QString &path) const;

    // Time-outs of order requests (ms): while the connection text says the internet is
    // connected, and otherwise. A stalled transfer must never hold the queue.
    void setOrderTimeouts(int onlineMs, int offlineMs);
    void setConnectionText(const QString &text);
    // How often the idle queue looks again (10 s in the application; tests shorten it).
    void setQueueIdleInterval(int ms);
    // Ends the order in flight, which then counts as failed.
    void abortOrderInFlight();

public slots:
    void startNextOrder();

signals:
    void syncWithServer();
    void changeInternetState(const CloudState &state, const bool &forceState);
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void pendingOrdersFinished(bool finished);
    void transactionSuccess(QString orderUniqueId);
    void orderResponseHasError(bool hasError);
    void prescriptionOrderArchived(QString vdfFile);
    void discardTransactionsRelates(QString vdfFile);
    // The server took the whole prescription page of vdfFile: its files can go.
    void prescriptionOrderSent(const QString &vdfFile);
    // The server's answer to one admission page; the page is still counted as in transfer.
    void admissionPageAnswered(const TRANSACTION_ITEM &item, bool accepted);

private:
    void orderFinished();
    void handlePrescriptionSuccess(const TRANSACTION_ITEM &item);
    void handlePrescriptionFailure(const TRANSACTION_ITEM &item);
    void armReplyTimeout(QNetworkReply *reply);
    void suspendForRestart();
    void resumeAfterRestart();

    // Belongs to one application object: recreated for each pass of an in-process restart.
    QNetworkAccessManager *m_network = nullptr;
    QList<TRANSACTION_ITEM> m_queue;
    QNetworkReply *m_reply = nullptr;
    TRANSACTION_ITEM m_currentOrder;
    QTimer m_queueTimer;
    bool m_sentSinceDrain = false;
    bool m_online = false;
    int m_queueIdleMs = 10000;
    int m_onlineTimeoutMs = 60000;
    int m_offlineTimeoutMs = 10000;
};
