/*
 * Builds the order manager's parts and forwards the facade's calls to them, mostly one call per
 * slot. Construction clears every transaction marker left in the prescription, admission and print
 * queue folders, finishes interrupted saves, wires the print manager, then relays each part's
 * signals as this object's signals of the same name and turns Wi-Fi on. Two pieces of state live
 * here: the last connection text, which decides whether archived orders are sent again, and the
 * Wi-Fi object, whose status decides how archived print pages resume. Sending a whole admission
 * book runs in order: save the open book, hand its cover and pages to the sender, then close it.
 */
#include "transactionmanager.h"

#include "datafiles.h"
#include "filemanager.h"
#include "orderfiles.h"
#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

TransactionManager *TransactionManager::instance()
{
    // A function-local static: built on the first call, with thread-safe initialisation, and
    // destroyed at program exit; every later call returns the same object on the application's
    // data folder.
    static TransactionManager manager(PlatformPaths::dataDir());
    return &manager;
}

// Members are built in their declaration order, not this list's: the pen and send queue first,
// then print manager, counters, renderer and prescription pages, the admission books and the
// sender last. Each part that takes a reference to another is declared after it.
TransactionManager::TransactionManager(const QString &dataDir)
    : QObject(nullptr)
    , m_dataDir(dataDir)
    , m_printManager(dataDir, nullptr)
    , m_counters(dataDir)
    , m_renderer(dataDir)
    , m_prescriptions(dataDir, m_pen, m_renderer, m_sendQueue)
    , m_books(dataDir, m_pen, m_renderer, m_sendQueue)
    , m_sending(dataDir, m_sendQueue, m_renderer, m_books)
{
    // Registered before any connection below, so that the vocabulary types carried by the signals
    // are known to Qt's meta-type system when a queued connection has to copy them.
    registerVocabularyMetaTypes();

    qInfo() << "TransactionManager::TransactionManager()";

    // Nothing is in flight at start: every marker is left from an earlier run.
    TransactionLock::unLockAllFiles(m_dataDir + DataFiles::prescriptionOrdersFolder);
    TransactionLock::unLockAllFiles(m_dataDir + DataFiles::admissionOrdersFolder);
    TransactionLock::unLockAllFiles(m_dataDir + DataFiles::printQueueFolder + QLatin1Char('/'));
    // Runs before any page can be opened or any relay is connected: temporary page images go
    // first, then prescription pages are finished.
    recoverInterruptedSaves();
    // A print copy of an admission page is drawn from a copy of its ink; the copy goes once
    // the page is drawn.
    connect(this, &TransactionManager::orderReadyForPrint, &m_sending, &AdmissionSending::dropPrintInkCopy);
    // Admission books are recovered after the prescription pages.
    m_books.recoverInterruptedSaves();

    // UniqueConnection makes a repeated connect of the same pair a no-op, so no print request is
    // delivered twice.
    connect(this, &TransactionManager::printTestFile, &m_printManager, &LocalPrintManager::printTestFile,
        Qt::UniqueConnection);
    // orderReadyForPrint has two receivers: the sender's ink-copy drop connected above, and this
    // print request.
    connect(this, &TransactionManager::orderReadyForPrint, &m_printManager, &LocalPrintManager::printFile,
        Qt::UniqueConnection);
    connect(this, &TransactionManager::removePrinterPage, &m_printManager,
        &LocalPrintManager::removePrinterPage, Qt::UniqueConnection);
    connect(&m_printManager, &LocalPrintManager::printPageSuccess, this,
        &TransactionManager::printPageSuccess, Qt::UniqueConnection);
    // Each relay helper connects one part's outcome signals straight to this object's signals of
    // the same name, so the facade listens only here.
    relaySendQueue();
    relayCounters();
    relayRenderer();
    relayPrescriptionPages();
    relayAdmissionBooks();

    // The status starts non-zero; setOperatingWiFi later overwrites the whole object.
    m_operatingWiFi[QStringLiteral("status")] = 2;
    // Enabling only reaches the print manager; nothing in the send queue is aborted.
    enableWifi(true);
}

void TransactionManager::relaySendQueue()
{
    OrderSendQueue *queue = &m_sendQueue;
    connect(queue, &OrderSendQueue::syncWithServer, this, &TransactionManager::syncWithServer);
    connect(queue, &OrderSendQueue::changeInternetState, this, &TransactionManager::changeInternetState);
    connect(queue, &OrderSendQueue::switchActivityCheckInterval, this,
        &TransactionManager::switchActivityCheckInterval);
    connect(queue, &OrderSendQueue::pendingOrdersFinished, this, &TransactionManager::pendingOrdersFinished);
    connect(queue, &OrderSendQueue::transactionSuccess, this, &TransactionManager::transactionSuccess);
    connect(queue, &OrderSendQueue::orderResponseHasError, this, &TransactionManager::orderResponseHasError);
    connect(queue, &OrderSendQueue::prescriptionOrderArchived, this,
        &TransactionManager::prescriptionOrderArchived);
    connect(queue, &OrderSendQueue::discardTransactionsRelates, this,
        &TransactionManager::discardTransactionsRelates);
    // A sent prescription order has its files cleared with currentSessionOnly false, unlike the
    // clearPrescriptionOrder slot, whose default is true.
    connect(queue, &OrderSendQueue::prescriptionOrderSent, this,
        [this](const QString &vdfFile) { m_prescriptions.clearOrder(vdfFile, false); });
    // Replies to admission pages go to the sender, which decides what happens to the book's pages.
    connect(queue, &OrderSendQueue::admissionPageAnswered, &m_sending, &AdmissionSending::handleOutcome);
}

// Members are destroyed in reverse declaration order, so the admission sender goes first and its
// pool clean-ups are waited for while everything it uses still exists.
TransactionManager::~TransactionManager() = default;

void TransactionManager::relayCounters()
{
    const PendingCounters *counters = &m_counters;
    // DirectConnection re-emits at once on whatever thread emitted the count; receivers of this
    // object's signals choose their own connection type.
    connect(counters, &PendingCounters::setPendingOrdersCount, this,
        &TransactionManager::setPendingOrdersCount, Qt::DirectConnection);
    connect(counters, &PendingCounters::setPendingPrintOrders, this,
        &TransactionManager::setPendingPrintOrders, Qt::DirectConnection);
    connect(counters, &PendingCounters::setPendingPrescriptionCount, this,
        &TransactionManager::setPendingPrescriptionCount, Qt::DirectConnection);
    connect(counters, &PendingCounters::setPendingAdmissionCount, this,
        &TransactionManager::setPendingAdmissionCount, Qt::DirectConnection);
}

void TransactionManager::relayRenderer()
{
    const PageRenderer *renderer = &m_renderer;
    connect(renderer, &PageRenderer::prescriptionRendered, this, &TransactionManager::prescriptionRendered,
        Qt::DirectConnection);
    connect(renderer, &PageRenderer::admissionRendered, this, &TransactionManager::admissionRendered,
        Qt::DirectConnection);
    connect(renderer, &PageRenderer::orderReadyForPrint, this, &TransactionManager::orderReadyForPrint,
        Qt::DirectConnection);
}

QString TransactionManager::prepareInkPoints(
    const QString &vdfw, const QString &vdf, const QString &pageInfoCodeLegacy)
{
    // The renderer reads the working and committed ink files of the page named by
    // pageInfoCodeLegacy and returns the ink as a string.
    return m_renderer.pageInk(vdfw, vdf, pageInfoCodeLegacy);
}

void TransactionManager::renderCurrentPrescriptionPage(
    const QString &pageInfoCodeLegacy, const bool &isRefresh)
{
    // Only the page code and the refresh flag are passed; the open page's files are known to the
    // prescription pages.
    m_prescriptions.renderOpenPage(pageInfoCodeLegacy, isRefresh);
}

void TransactionManager::renderCurrentAdmissionPage(const QString &pageInfoCodeLegacy, const QString &inkFile,
    const int &currentPageIndex, const bool &isRefresh, const bool &notify)
{
    m_renderer.renderAdmissionPage(pageInfoCodeLegacy, inkFile, currentPageIndex, isRefresh, notify);
}

void TransactionManager::totalRenderCurrentPrescriptionPage(const QJsonArray &paperTypeFieldsData,
    const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
    const QString &background)
{
    m_prescriptions.renderOpenPageForPrint(
        paperTypeFieldsData, patientMetaData, pageAddress, pageInfoCodeLegacy, background);
}

void TransactionManager::processOrderForPrint(const QJsonArray &paperTypeFieldsData,
    const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
    const QString &background, const QString &vdfw, const QString &vdf, const QString &outFileName)
{
    m_renderer.renderForPrint(paperTypeFieldsData, patientMetaData, pageAddress, pageInfoCodeLegacy,
        background, vdfw, vdf, outFileName);
}

void TransactionManager::updatePendingOrdersCounter()
{
    m_counters.update();
}

void TransactionManager::setImgDimension(float scaleX, float scaleY)
{
    m_pen.setScale(scaleX, scaleY);
}

void TransactionManager::epaper_tablet_event(const QPoint &mousePos, const QEvent::Type &eventType)
{
    m_pen.penEvent(mousePos, eventType);
}

void TransactionManager::imageAreaClicked(const QPoint &mousePos, const QEvent::Type &eventType)
{
    m_pen.addPoint(mousePos, eventType);
}

void TransactionManager::setQueueIdleInterval(int ms)
{
    m_sendQueue.setQueueIdleInterval(ms);
}

void TransactionManager::setOrderTimeouts(int onlineMs, int offlineMs)
{
    m_sendQueue.setOrderTimeouts(onlineMs, offlineMs);
}

// What a crash or a power cut left of a save is finished before anything opens.
void TransactionManager::recoverInterruptedSaves()
{
    // Page images are drawn beside themselves and then put in place: a render cut short
    // leaves its temporary file in the data folder.
    for (const QFileInfo &info :
        QDir(m_dataDir).entryInfoList({ QStringLiteral("*.png.*") + OrderFiles::tempSuffix() }, QDir::Files))
        QFile::remove(info.absoluteFilePath());
    // Only files directly in the data folder match the pattern, since entryInfoList does not
    // descend into subfolders; a render cut short leaves a file like "<page>.png.<anything><temp
    // suffix>". The prescription pages then finish their own saves.
    m_prescriptions.recoverInterruptedSaves();
}

void TransactionManager::relayPrescriptionPages()
{
    const PrescriptionPages *pages = &m_prescriptions;
    connect(pages, &PrescriptionPages::discardTransactionsRelates, this,
        &TransactionManager::discardTransactionsRelates);
    connect(pages, &PrescriptionPages::prescriptionOrderNotSaved, this,
        &TransactionManager::prescriptionOrderNotSaved);
    connect(
        pages, &PrescriptionPages::orderResponseHasError, this, &TransactionManager::orderResponseHasError);
    connect(pages, &PrescriptionPages::prescriptionOrderArchived, this,
        &TransactionManager::prescriptionOrderArchived);
    connect(pages, &PrescriptionPages::switchActivityCheckInterval, this,
        &TransactionManager::switchActivityCheckInterval);
    connect(pages, &PrescriptionPages::removeArchivedPrescriptionOrder, this,
        &TransactionManager::removeArchivedPrescriptionOrder);
}

void TransactionManager::onBlankPrescriptionViewed(QString metaData, QString paperTypeCode)
{
    // A new page is made from the metadata and paper type code; any page left open is dealt with
    // inside openBlankPage.
    m_prescriptions.openBlankPage(metaData, paperTypeCode);
}

void TransactionManager::onSyncPrescriptionViewed(
    QString metaData, QString pageInfoCode, QJsonObject patientOrder)
{
    // patientOrder is passed by value down to the prescription pages, so the caller's object is
    // not changed.
    m_prescriptions.openSyncedPage(metaData, pageInfoCode, patientOrder);
}

void TransactionManager::onUnsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile)
{
    m_prescriptions.openArchivedPage(pageInfoCodeLegacy, vdfFile);
}

void TransactionManager::clearPrescriptionOrder(QString vdfFile, bool currentSessionOnly)
{
    // Called by the facade with currentSessionOnly true unless it says otherwise.
    m_prescriptions.clearOrder(vdfFile, currentSessionOnly);
}

void TransactionManager::discardCurrectPrescriptionOrder()
{
    m_prescriptions.discardOpenOrder();
}

void TransactionManager::discardPrescriptionOrder(QString VDFFile)
{
    m_prescriptions.discardOrder(VDFFile);
}

void TransactionManager::closeOpenPrescriptionPage()
{
    m_prescriptions.closeOpenPage();
}

void TransactionManager::onSendPrescriptionOrder(bool printPrescriptionEnabled,
    QJsonArray paperTypeFieldsData, QJsonObject patientMetaData, QString pageAddress,
    QString pageInfoCodeLegacy, QString background)
{
    // Saves the open page's ink and queues it as an order; a failure arrives as
    // prescriptionOrderNotSaved.
    m_prescriptions.sendOpenPage(printPrescriptionEnabled, paperTypeFieldsData, patientMetaData, pageAddress,
        pageInfoCodeLegacy, background);
}

void TransactionManager::createPrescriptionOrder(QString vdfwFile, bool printEnabled, bool resend,
    QJsonArray paperTypeFieldsData, QJsonObject patientMetaData, QString pageAddress,
    QString pageInfoCodeLegacy, QString background)
{
    m_prescriptions.createOrder(vdfwFile, printEnabled, resend, paperTypeFieldsData, patientMetaData,
        pageAddress, pageInfoCodeLegacy, background);
}

void TransactionManager::resumeArchivedOrders()
{
    // Archived orders are sent again only after setLastInternetDown has stored exactly the
    // connected text; any other text, including none yet, returns here.
    if (m_lastInternetDown != INTERNET_CONNECTED_TEXT)
        return;
    // Prescriptions are resent before admission books.
    m_prescriptions.resendArchivedOrders();
    m_sending.resendArchivedBooks();
}

bool TransactionManager::writingOnOtherPage(const QString &vdfFile) const
{
    return m_prescriptions.writingOnOtherPage(vdfFile);
}

void TransactionManager::addOrder(const QNetworkRequest &request, const QByteArray &body,
    const TRANSACTION_TYPE &type, const QString &path, const QString &orderId, const bool &resend,
    const bool &isLastPage)
{
    // The queue builds its item from these arguments and sends one request at a time.
    m_sendQueue.addOrder(request, body, type, path, orderId, resend, isLastPage);
}

void TransactionManager::setLastInternetDown(QString lastDown)
{
    // Stored for the resume gate above, and handed to the queue, which uses it to pick the online
    // or offline time-out.
    m_lastInternetDown = lastDown;
    m_sendQueue.setConnectionText(lastDown);
}

void TransactionManager::setOperatingWiFi(QJsonObject wifiObj)
{
    m_operatingWiFi = wifiObj;
    // A missing or non-number status reads as 0, so an object without "status" passes true, as
    // status 0 does; status 2 passes false.
    m_printManager.resumeArchivedPrintPages(m_operatingWiFi.value(QStringLiteral("status")).toInt(0) == 0);
}

void TransactionManager::enableWifi(bool enable)
{
    qInfo() << "--------------------- TransactionManager enabling wifi:" << enable
            << "----------------------------";
    // The print manager is told first in both directions; only disabling goes on to abort the
    // order in flight.
    m_printManager.enableWifi(enable);
    if (!enable) {
        qDebug() << QStringLiteral(
            "TransactionManager::enableWifi %1, aborting order in process, and all orders in "
            "queue will be cancelled automatically")
                        .arg(int(enable));
        m_sendQueue.abortOrderInFlight();
    }
}

void TransactionManager::finishPendingTransactionsThenSleep(bool status)
{
    // Only the print manager's call time-outs follow this flag; the send queue is untouched.
    m_printManager.applyTimeoutOnCalls(status);
}

void TransactionManager::onPrinterEnabled(bool enable)
{
    m_printManager.onPrinterEnabled(enable);
}

void TransactionManager::relayAdmissionBooks()
{
    const AdmissionBooks *books = &m_books;
    connect(books, &AdmissionBooks::discardTransactionsRelates, this,
        &TransactionManager::discardTransactionsRelates, Qt::DirectConnection);
    connect(books, &AdmissionBooks::admissionOrderNotSaved, this, &TransactionManager::admissionOrderNotSaved,
        Qt::DirectConnection);
    // Clean-ups report a failed send on the pool thread, as the manager always did.
    const AdmissionSending *sending = &m_sending;
    connect(sending, &AdmissionSending::admissionOrderNotSaved, this,
        &TransactionManager::admissionOrderNotSaved, Qt::DirectConnection);
    connect(sending, &AdmissionSending::admissionOrderResponseHasError, this,
        &TransactionManager::admissionOrderResponseHasError, Qt::DirectConnection);
    connect(sending, &AdmissionSending::admissionOrderArchived, this,
        &TransactionManager::admissionOrderArchived, Qt::DirectConnection);
    connect(sending, &AdmissionSending::transactionSuccess, this, &TransactionManager::transactionSuccess,
        Qt::DirectConnection);
    // A settled send is applied to the open book's files directly, on the thread the sender
    // emitted from.
    connect(sending, &AdmissionSending::sentPagesSettled, &m_books, &AdmissionBooks::discardSentPages,
        Qt::DirectConnection);
}

void TransactionManager::admissionBookNavigate(QString paperTypeVersionCode, QString paperTypeCode,
    int currentPageIndex, int newPageIndex, bool forceNotify)
{
    m_books.navigate(paperTypeVersionCode, paperTypeCode, currentPageIndex, newPageIndex, forceNotify);
}

void TransactionManager::addLegacyPagesToAdmissionBook(QString defaultPaperTypeVersionCode1,
    QString defaultPaperTypeVersionCode2, QString defaultPaperTypeCode1, QString defaultPaperTypeCode2,
    QString bookId, QJsonArray pagesArray)
{
    m_books.addLegacyPages(defaultPaperTypeVersionCode1, defaultPaperTypeVersionCode2, defaultPaperTypeCode1,
        defaultPaperTypeCode2, bookId, pagesArray);
}

void TransactionManager::keepCurrentInkPage(const int &currentPageIndex)
{
    m_books.keepInkPage(currentPageIndex);
}

void TransactionManager::totalRenderCurrentAdmissionBook()
{
    m_books.renderBookForPrint();
}

void TransactionManager::discardAdmissionOrder(bool admissionInSync)
{
    m_books.discardOpenBook(admissionInSync);
}

void TransactionManager::discardAdmissionOrder(QJsonArray admissionBook, bool discardOnSuccess)
{
    // Same name as the slot above, but this overload discards a sent book's pages given as an
    // array rather than the open book.
    m_books.discardSentPages(admissionBook, discardOnSuccess);
}

void TransactionManager::resetInkPin()
{
    // Only the open admission book's cover is forgotten; no files are touched.
    m_books.forgetCover();
}

void TransactionManager::removeArchivedAdmissionBook(QString admissionBookNo)
{
    // The book is removed by number from the residents' AdmissionBooks.rjbin list.
    FileManager::removeArchivedAdmissionBookFromJsonArrayFile(
        m_dataDir + DataFiles::residentsFolder + QStringLiteral("/AdmissionBooks.rjbin"), admissionBookNo,
        true);
}

void TransactionManager::sendAdmissionBook(QString draft, bool forceSend, bool printAdmissionEnabled)
{
    // A book that could not be saved, or had nothing to send, stays open and nothing is queued.
    if (!m_books.saveOpenBook(draft, forceSend))
        return;
    // Cover and pages are read from the open book before closeBook, which must stay last; resend
    // is false, since this book was just written.
    m_sending.startSending(m_books.cover(), m_books.pages(), false, printAdmissionEnabled);
    m_books.closeBook();
}

void TransactionManager::startSendingAdmissionBook(
    QJsonObject admissionBookInfo, QJsonArray admissionBook, bool resend, bool printAdmissionEnabled)
{
    // Sends a book the facade supplies itself, such as an archived one, without touching the open
    // book.
    m_sending.startSending(admissionBookInfo, admissionBook, resend, printAdmissionEnabled);
}
