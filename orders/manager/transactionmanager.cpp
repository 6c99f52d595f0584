#include "transactionmanager.h"

#include "filemanager.h"
#include "orderfiles.h"
#include "platformpaths.h"

#include <QDir>
#include <QFile>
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
    , m_counters(dataDir)
    , m_renderer(dataDir)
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
    relaySendQueue();
    relayCounters();
    relayRenderer();

    m_operatingWiFi[QStringLiteral("status")] = 2;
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
    connect(queue, &OrderSendQueue::prescriptionOrderSent, this,
        [this](const QString &vdfFile) { clearPrescriptionOrder(vdfFile, false); });
    connect(queue, &OrderSendQueue::admissionPageAnswered, this, &TransactionManager::handleAdmissionOutcome);
}

TransactionManager::~TransactionManager()
{
    m_tasks.waitForAll();
}

void TransactionManager::relayCounters()
{
    const PendingCounters *counters = &m_counters;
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
    return m_renderer.pageInk(vdfw, vdf, pageInfoCodeLegacy);
}

void TransactionManager::renderCurrentPrescriptionPage(
    const QString &pageInfoCodeLegacy, const bool &isRefresh)
{
    m_renderer.renderPrescriptionOverlay(m_pen.target(), m_vdfFile, pageInfoCodeLegacy, isRefresh);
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
    QString form = background;
    if (form.startsWith(QLatin1String("file:///")))
        form.remove(0, int(qstrlen("file:///")));
    const QString code = OrderFiles::legacyPageCode(pageInfoCodeLegacy);
    const QString name = code.isEmpty()
        ? PageRenderer::printName(QStringLiteral("PrintNewPrescription"), QString())
        : PageRenderer::printName(QStringLiteral("PrintPrescription"), QLatin1Char('_') + code);
    processOrderForPrint(
        paperTypeFieldsData, patientMetaData, pageAddress, code, form, m_pen.target(), m_vdfFile, name);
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
    m_sendQueue.addOrder(request, body, type, path, orderId, resend, isLastPage);
}

void TransactionManager::setLastInternetDown(QString lastDown)
{
    m_lastInternetDown = lastDown;
    m_sendQueue.setConnectionText(lastDown);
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
        m_sendQueue.abortOrderInFlight();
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
