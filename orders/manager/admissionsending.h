#pragma once

#include "pooltasks.h"
#include "transactionitem.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class AdmissionBooks;
class OrderSendQueue;
class PageRenderer;

// Sending admission books: a book's pages go into the send queue one after another, each
// page the server accepts leaves the book file, and once the last page is answered the
// book's files are cleaned up or the book stays archived. Archived books are sent again
// unless the editor has them open. The queue and the renderer belong to the order manager;
// this class only calls on them and asks the open book about its pages.
class AdmissionSending : public QObject
{
    Q_OBJECT

public:
    // dataDir is the order manager's data folder and ends with "/".
    AdmissionSending(const QString &dataDir, OrderSendQueue &queue, PageRenderer &renderer,
        const AdmissionBooks &openBook, QObject *parent = nullptr);
    ~AdmissionSending() override;

    void startSending(QJsonObject admissionBookInfo, const QJsonArray &admissionBook, bool resend,
        bool printAdmissionEnabled);
    // Every archived book neither locked nor open in the editor is sent again.
    void resendArchivedBooks();

public slots:
    // The server's answer to one page of a book.
    void handleOutcome(const TRANSACTION_ITEM &item, bool success);
    // A print page was drawn: the copy of the ink it was drawn from goes.
    void dropPrintInkCopy(const QString &filePath);

signals:
    void admissionOrderNotSaved(bool nothingToSend);
    void admissionOrderResponseHasError(bool hasError);
    // Emitted on a pool thread when a send failed, on this object's thread otherwise.
    void admissionOrderArchived(QString book_no);
    void transactionSuccess(QString orderUniqueId);
    // The pages left of a book whose sending is over; the whole book was accepted when
    // complete. Emitted before the book file goes.
    void sentPagesSettled(const QJsonArray &pages, bool complete);

private:
    // One send of an admission book: its pages wait in the send queue one after another.
    struct Send
    {
        QString bookNo;
        bool failed = false;
        bool resend = false;
    };
    bool hasPendingSend(const QString &bookNo) const;
    void acceptPage(const TRANSACTION_ITEM &item);
    void finishSend(const Send &send);
    void startCleanUp(const QString &bookNo, bool success, quint64 sendSerial);
    void finishCleanUp(const QString &bookNo, const QJsonArray &pages, bool success, quint64 sendSerial);
    void printPage(const QJsonObject &page, int position, const QString &ink);

    QString m_dataDir;
    OrderSendQueue &m_queue;
    PageRenderer &m_renderer;
    const AdmissionBooks &m_openBook;
    // The sends whose pages wait in the queue (queue order), and per book the number of its
    // latest send (a clean-up of an older send leaves a newer one alone).
    QList<Send> m_sends;
    QHash<QString, quint64> m_latestBookSend;
    quint64 m_bookSendCount = 0;
    // Print copies of admission pages: output image -> copy of the ink it is drawn from.
    QHash<QString, QString> m_printInkCopies;
    // Clean-ups on the pool; the destructor waits for them.
    PoolTasks m_tasks;
};
