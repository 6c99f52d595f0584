#pragma once

#include "admissionbooks.h"
#include "admissionsending.h"
#include "inkcapture.h"
#include "localprintmanager.h"
#include "ordersendqueue.h"
#include "pagerenderer.h"
#include "pendingcounters.h"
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
    // instance(), which passes PlatformPaths::dataDir(); tests build their own.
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
    // From now on the files of a page opened new are made through writes, the data folder's own
    // (FileWrites), so that their stop() before the folder is removed keeps those off it as well.
    // Until then, through writes of the order manager's own on the global pool.
    void useDataWrites(const FileWrites &writes) { m_prescriptions.useWrites(writes); }
    // Before the data folder is removed: the page renders write nothing more into it (see
    // PageRenderer::stopWriting).
    bool stopRenders(QDeadlineTimer deadline) { return m_renderer.stopWriting(deadline); }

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

    // Admission books.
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
    QJsonObject admissionBookCover() const { return m_books.cover(); }
    QJsonArray admissionBookPages() const { return m_books.pages(); }

private:
    void recoverInterruptedSaves();
    // The prescription pages' signals reach the facade as this object's signals.
    void relayPrescriptionPages();
    // The send queue's outcomes reach the facade as this object's signals.
    void relaySendQueue();
    // The counts are reported on the pool thread that made them.
    void relayCounters();
    // Rendered pages are reported on the pool thread that rendered them.
    void relayRenderer();

    // The admission books' signals reach the facade as this object's signals; a sent book's
    // pages go back to the open book's files.
    void relayAdmissionBooks();

    QString m_dataDir;
    // The pen and the working ink file it writes into, open while its page is open.
    InkCapture m_pen { this };
    OrderSendQueue m_sendQueue { this };
    LocalPrintManager m_printManager;
    PendingCounters m_counters;
    PageRenderer m_renderer;
    PrescriptionPages m_prescriptions;
    QString m_lastInternetDown;
    QJsonObject m_operatingWiFi;

    AdmissionBooks m_books;
    // Last: its clean-ups on the pool are waited for before anything else goes.
    AdmissionSending m_sending;
};
