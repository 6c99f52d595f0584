#pragma once

#include "inkcapture.h"
#include "localprintmanager.h"
#include "ordersendqueue.h"
#include "pagerenderer.h"
#include "pendingcounters.h"
#include "pooltasks.h"
#include "prescriptionpages.h"
#include "transactionitem.h"
#include "vocabulary.h"

#include <QEvent>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

// The order manager: keeps every handwritten page as files in the data folder, captures
// the pen into them, renders pages, and sends each page to the care server as one order,
// one request at a time; orders that fail stay on the tablet and are sent again later.
//
// One process-wide object (instance()) on the GUI thread. It survives the in-process
// restart of the application; the facade connects to it again.
class TransactionManager : public QObject
{
    Q_OBJECT

public:
    static TransactionManager *instance();

    // dataDir is the root of all order files and ends with "/". The application uses
    // instance(), which passes "<program folder>/data/"; tests build their own.
    explicit TransactionManager(const QString &dataDir);
    ~TransactionManager() override;

    void addOrder(const QNetworkRequest &request, const QByteArray &body, const TRANSACTION_TYPE &type,
        const QString &path, const QString &orderId, const bool &resend, const bool &isLastPage);

    QString dataDir() const { return m_dataDir; }

    // Time-outs of order requests (ms): while the connection text says the internet is
    // connected, and otherwise. A stalled transfer must never hold the queue.
    void setOrderTimeouts(int onlineMs, int offlineMs);
    // How often the idle queue looks again (10 s in the application; tests shorten it).
    void setQueueIdleInterval(int ms);

signals:
    void syncWithServer();
    void admissionRendered(
        const int &pageIndex, const QString &admissionPageName, const bool &isRefresh, const bool &notify);
    void prescriptionRendered(bool isRefresh);
    void orderReadyForPrint(QString filePath);
    void discardTransactionsRelates(QString vdfFile);
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void prescriptionOrderArchived(QString vdfFile);
    void admissionOrderArchived(QString book_no);
    void removeArchivedPrescriptionOrder(QString patientCode, QString vdfFile);
    void changeInternetState(const CloudState &state, const bool &forceState = false);
    void orderResponseHasError(bool hasError);
    void admissionOrderResponseHasError(bool hasError);
    // The page open in the editor was not saved: nothing was written (nothingToSend), or its
    // ink could not be committed or no page is open. The page stays as it was.
    void prescriptionOrderNotSaved(bool nothingToSend);
    // The admission book had no page with ink or known to the server (nothingToSend), or its
    // file could not be written: nothing was sent, and a book not written stays open.
    void admissionOrderNotSaved(bool nothingToSend);
    void transactionSuccess(QString orderUniqueId);
    void printTestFile(QString ip, QString port);
    void pendingOrdersFinished(bool finished);
    void setPendingPrintOrders(const QJsonArray &pending_print_orders);
    void setPendingOrdersCount(const QString &pending_orders);
    void setPendingPrescriptionCount(int count);
    void setPendingAdmissionCount(int count);
    void removePrinterPage(QString file_path, bool remove_all);
    void printPageSuccess(bool success, QString filePath);

public slots:
    // Prescription page files.
    void onSyncPrescriptionViewed(QString metaData, QString pageInfoCode, QJsonObject patientOrder);
    void onUnsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile);
    void onBlankPrescriptionViewed(QString metaData, QString paperTypeCode);
    void clearPrescriptionOrder(QString vdfFile, bool currentSessionOnly = true);
    void discardCurrectPrescriptionOrder();
    void discardPrescriptionOrder(QString VDFFile);
    // Forgets the open prescription page's paths, so no pen point or send reaches it; its
    // files stay as they are. Called before another page opens.
    void closeOpenPrescriptionPage();

    // Ink capture.
    void imageAreaClicked(const QPoint &mousePos, const QEvent::Type &eventType);
    void epaper_tablet_event(const QPoint &mousePos, const QEvent::Type &eventType);
    void setImgDimension(float scaleX, float scaleY);
    QString prepareInkPoints(const QString &vdfw, const QString &vdf, const QString &pageInfoCodeLegacy);

    // Prescription orders.
    void createPrescriptionOrder(QString vdfwFile, bool printEnabled = false, bool resend = false,
        QJsonArray paperTypeFieldsData = QJsonArray(), QJsonObject patientMetaData = QJsonObject(),
        QString pageAddress = QString(), QString pageInfoCodeLegacy = QString(),
        QString background = QString());
    void onSendPrescriptionOrder(bool printPrescriptionEnabled = false,
        QJsonArray paperTypeFieldsData = QJsonArray(), QJsonObject patientMetaData = QJsonObject(),
        QString pageAddress = QString(), QString pageInfoCodeLegacy = QString(),
        QString background = QString());
    void resumeArchivedOrders();

    // Page rendering.
    void renderCurrentPrescriptionPage(const QString &pageInfoCodeLegacy, const bool &isRefresh);
    void renderCurrentAdmissionPage(const QString &pageInfoCodeLegacy, const QString &inkFile,
        const int &currentPageIndex, const bool &isRefresh, const bool &notify = true);
    void keepCurrentInkPage(const int &currentPageIndex);
    void totalRenderCurrentPrescriptionPage(const QJsonArray &paperTypeFieldsData,
        const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
        const QString &background);
    void totalRenderCurrentAdmissionBook();
    void processOrderForPrint(const QJsonArray &paperTypeFieldsData, const QJsonObject &patientMetaData,
        const QString &pageAddress, const QString &pageInfoCodeLegacy, const QString &background,
        const QString &vdfw, const QString &vdf, const QString &outFileName);

    // Relays, counters.
    void setLastInternetDown(QString lastDown);
    void setOperatingWiFi(QJsonObject wifiObj);
    void enableWifi(bool enable);
    void updatePendingOrdersCounter();
    void finishPendingTransactionsThenSleep(bool status);
    void onPrinterEnabled(bool enable);

    // ---- Admission books (admissionbooks.cpp, admissionsending.cpp) ----
    void admissionBookNavigate(QString paperTypeVersionCode, QString paperTypeCode, int currentPageIndex,
        int newPageIndex, bool forceNotify);
    void addLegacyPagesToAdmissionBook(QString defaultPaperTypeVersionCode1,
        QString defaultPaperTypeVersionCode2, QString defaultPaperTypeCode1, QString defaultPaperTypeCode2,
        QString bookId, QJsonArray pagesArray);
    void discardAdmissionOrder(bool admissionInSync);
    void discardAdmissionOrder(QJsonArray admissionBook, bool discardOnSuccess);
    void resetInkPin();
    void removeArchivedAdmissionBook(QString admissionBookNo);
    void sendAdmissionBook(QString draft, bool forceSend, bool printAdmissionEnabled);
    void startSendingAdmissionBook(QJsonObject admissionBookInfo, QJsonArray admissionBook,
        bool resend = false, bool printAdmissionEnabled = false);

public:
    // True while a prescription page other than the one of vdfFile (any of its files) is open for
    // writing.
    bool writingOnOtherPage(const QString &vdfFile) const;
    // The current admission book (cover and page objects), as the editor has it open.
    QJsonObject admissionBookCover() const { return m_bookCover; }
    QJsonArray admissionBookPages() const { return m_bookPages; }
    // ---- end of admission books ----

private:
    void handleAdmissionOutcome(const TRANSACTION_ITEM &item, bool success);
    void recoverInterruptedSaves();
    // The prescription pages' signals reach the facade as this object's signals.
    void relayPrescriptionPages();
    // The send queue's outcomes reach the facade as this object's signals.
    void relaySendQueue();
    // The counts are reported on the pool thread that made them.
    void relayCounters();
    // Rendered pages are reported on the pool thread that rendered them.
    void relayRenderer();

    // ---- Admission books ----
    // One send of an admission book: its pages wait in the send queue one after another.
    struct AdmissionSend
    {
        QString bookNo;
        bool failed = false;
        bool resend = false;
    };
    QString admissionFolder() const;
    // "admissionOrders/<book_no>.ajbin"; empty when the number cannot be a file name.
    QString bookFilePath(const QString &bookNo) const;
    QString uniquePageBase(const QString &versionCode, const QString &paperTypeCode, int index) const;
    QString formImagePath(const QString &versionCode) const;
    bool inkInTransfer(const QString &path) const;
    bool isPageOfOpenBook(const QString &workingInk) const;
    bool hasPendingSend(const QString &bookNo) const;
    void acceptAdmissionPage(const TRANSACTION_ITEM &item);
    void finishAdmissionSend(const AdmissionSend &send);
    void startBookCleanUp(const QString &bookNo, bool success, quint64 sendSerial);
    void finishBookCleanUp(const QString &bookNo, const QJsonArray &pages, bool success, quint64 sendSerial);
    void setUpAdmissionBooks();
    void resendArchivedAdmissionBooks();
    void printAdmissionPage(const QJsonObject &page, int position, const QString &ink);
    // ---- end of admission books ----

    QString m_dataDir;
    QJsonObject m_bookCover;
    QJsonArray m_bookPages;
    // The pen and the working ink file it writes into, open while its page is open.
    InkCapture m_pen { this };
    OrderSendQueue m_sendQueue { this };
    LocalPrintManager m_printManager;
    PendingCounters m_counters;
    PageRenderer m_renderer;
    PrescriptionPages m_prescriptions;
    QString m_lastInternetDown;
    QJsonObject m_operatingWiFi;

    // Admission books: the sends whose pages wait in the queue (queue order), and per book
    // the number of its latest send (a clean-up of an older send leaves a newer one alone).
    QList<AdmissionSend> m_admissionSends;
    QHash<QString, quint64> m_latestBookSend;
    quint64 m_bookSendCount = 0;
    // Print copies of admission pages: output image -> copy of the ink it is drawn from.
    QHash<QString, QString> m_printInkCopies;

    // Pool tasks of this object (clean-ups); the destructor waits for them.
    PoolTasks m_tasks;
};
