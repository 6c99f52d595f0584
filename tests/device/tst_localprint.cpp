// The local print client against a stand-in print service.
#include "fakeprintservice.h"
#include "filebytes.h"
#include "filemanager.h"
#include "localprintmanager.h"
#include "orderstestenv.h"
#include "restartnotifier.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Response = FakePrintService::Response;

} // namespace

// Each test slot gets a fresh test environment, fake print service and client, because Qt Test
// runs init before every slot and cleanup after it. Several tests let events run only inside a
// spy's wait or a QTRY macro, so the order of resume, spy creation and wait matters.
class TestLocalPrint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pagePostedAsFivePartsAndDeleted();
    void lowerCaseYesFailsThreeTimesThenGivesUp();
    void nothingPostedBeforeFirstConnectedReport();
    void failedPagesRetriedTogetherInOrder();
    void closedConnectionAndNonJsonAreFailures();
    void emptyPrinterAddressReportsEveryPage();
    void removedQueuedPageIsDropped();
    void wifiOffAbortsPageInFlight();
    void testPageIsNeverDeleted();
    void renderedPrescriptionReachesTheService();
    void pageInFlightIsPostedAgainAfterRestart();

private:
    QString page(const QString &name, const QByteArray &content = QByteArray("\x89PNG fake page"));
    // Pages written by page() land in this folder. removedQueuedPageIsDropped relies on it, since
    // only files in it are removed.
    QString queueDir() const { return m_env->dataDir() + QStringLiteral("printQueue/"); }

    // These are owned raw pointers, created in init and deleted in cleanup.
    OrdersTestEnv *m_env = nullptr;
    FakePrintService *m_service = nullptr;
    LocalPrintManager *m_client = nullptr;
};

// The client reads the print address, port and facility code from settings, so they are written
// before it is built. The port is whatever the fake service got when it started listening on the
// loopback address.
void TestLocalPrint::init()
{
    m_env = new OrdersTestEnv;
    m_service = new FakePrintService;
    QVERIFY(m_service->start());
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(PRINT_IP), QStringLiteral("127.0.0.1"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(PRINT_PORT), QString::number(m_service->port()));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(FACILITY_CODE), QStringLiteral("FAC9"));
    // The queue folder must exist before the client is created and before page() writes into it.
    QDir().mkpath(queueDir());
    m_client = new LocalPrintManager(m_env->dataDir());
    // A short retry cycle, so the retries the tests expect happen well inside their 5000 ms waits.
    m_client->setRetryCycle(100);
}

void TestLocalPrint::cleanup()
{
    // The client goes first, while the service it may still be posting to and the environment
    // whose data folder it uses are both alive.
    delete m_client;
    delete m_service;
    delete m_env;
}

// Writes the bytes under the queue folder and returns the full path. The default content starts
// with the PNG signature bytes, followed by text.
QString TestLocalPrint::page(const QString &name, const QByteArray &content)
{
    const QString path = queueDir() + name;
    writeFileBytes(path, content);
    return path;
}

// The content is 4 signature bytes plus 5000 filler bytes, 5004 in all, so the first part is
// checked against a body larger than a trivial one.
void TestLocalPrint::pagePostedAsFivePartsAndDeleted()
{
    const QByteArray content = QByteArray("\x89PNG") + QByteArray(5000, 'x');
    const QString path = page(QStringLiteral("p1.png"), content);
    m_client->resumeArchivedPrintPages(true);
    // This is checked before any event loop runs, so resume must take the lock synchronously.
    QVERIFY(TransactionLock::isLocked(path));
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    QVERIFY(outcome.wait(5000));
    QCOMPARE(outcome.first().at(0).toBool(), true);
    QCOMPARE(outcome.first().at(1).toString(), path);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!TransactionLock::isLocked(path));

    // A page that prints on the first try costs exactly one POST.
    QCOMPARE(m_service->requestCount(), 1);
    const FakePrintService::Request request = m_service->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/api/print/document"));
    QStringList names;
    for (const FakePrintService::Part &part : request.parts)
        names << part.name;
    QCOMPARE(names,
        (QStringList { QStringLiteral("file_name"), QStringLiteral("printer_name"),
            QStringLiteral("machine_code"), QStringLiteral("mac_address"),
            QStringLiteral("facility_code") }));
    QCOMPARE(request.parts.at(0).fileName, QStringLiteral("p1.png"));
    QCOMPARE(request.parts.at(0).contentType, QByteArray("image/png"));
    QCOMPARE(request.parts.at(0).body, content);
    // Parts 1 to 3 carry values from the test environment, not from init. Only part 4, "FAC9", is
    // set in init.
    QCOMPARE(request.parts.at(1).body, QByteArray("Pelmarex"));
    QCOMPARE(request.parts.at(2).body, QByteArray("4f1c2a7e-test-device"));
    QCOMPARE(request.parts.at(3).body, QByteArray("02:00:00:00:00:01"));
    QCOMPARE(request.parts.at(4).body, QByteArray("FAC9"));
}

// The reply must be exactly "Yes". With "yes" every attempt fails, and after 3 posts the page is
// given up: one false outcome, the file kept and unlocked, and finished emitted.
void TestLocalPrint::lowerCaseYesFailsThreeTimesThenGivesUp()
{
    m_service->setDefaultResponse(Response::success(QStringLiteral("yes")));
    const QString path = page(QStringLiteral("p1.png"));
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    QSignalSpy done(m_client, &LocalPrintManager::finished);
    m_client->resumeArchivedPrintPages(true);
    QVERIFY(done.wait(5000));
    QCOMPARE(m_service->requestCount(), 3);
    QCOMPARE(outcome.size(), 1);
    QCOMPARE(outcome.first().at(0).toBool(), false);
    QVERIFY(QFile::exists(path));
    QVERIFY(!TransactionLock::isLocked(path));
    // No further post comes within 300 ms, so giving up stops the retry cycle rather than starting
    // it over.
    QVERIFY(!done.wait(300));
    QCOMPARE(m_service->requestCount(), 3);

    // The next resume tries it again with a fresh count.
    m_service->setDefaultResponse(Response::success(QStringLiteral("Yes")));
    // The count restarts on resume: the first post now succeeds, making 3 + 1 = 4 requests.
    m_client->resumeArchivedPrintPages(true);
    QTRY_VERIFY(!QFile::exists(path));
    QCOMPARE(m_service->requestCount(), 4);
}

// Before resume is called with true, neither printFile nor resume(false) locks or posts the page.
void TestLocalPrint::nothingPostedBeforeFirstConnectedReport()
{
    const QString path = page(QStringLiteral("p1.png"));
    m_client->printFile(path);
    m_client->resumeArchivedPrintPages(false);
    QVERIFY(!TransactionLock::isLocked(path));
    QSignalSpy received(m_service, &FakePrintService::requestReceived);
    QVERIFY(!received.wait(300));
    m_client->resumeArchivedPrintPages(true);
    QVERIFY(received.wait(5000));
    QTRY_VERIFY(!QFile::exists(path));
}

// The two queued "No" replies are used up by the first pass, on a then B. Both pages are posted
// again, in the same order, and only then print, so the intermediate failures emit no outcome.
void TestLocalPrint::failedPagesRetriedTogetherInOrder()
{
    const QString a = page(QStringLiteral("a.png"));
    const QString b = page(QStringLiteral("B.png"));
    m_service->queueResponse(Response::success(QStringLiteral("No")));
    m_service->queueResponse(Response::success(QStringLiteral("No")));
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    m_client->resumeArchivedPrintPages(true);
    QTRY_COMPARE(outcome.size(), 2);
    QStringList files;
    for (const FakePrintService::Request &request : m_service->requests())
        files << request.parts.value(0).fileName;
    // a.png comes before B.png although 'B' (0x42) sorts before 'a' (0x61) byte-wise, so the queue
    // order is not plain byte order.
    QCOMPARE(files,
        (QStringList { QStringLiteral("a.png"), QStringLiteral("B.png"), QStringLiteral("a.png"),
            QStringLiteral("B.png") }));
    QVERIFY(!QFile::exists(a));
    QVERIFY(!QFile::exists(b));
}

// A dropped connection and a non-JSON body each count as one failed attempt. The third post gets
// the default reply and succeeds, so the result is 3 requests and true.
void TestLocalPrint::closedConnectionAndNonJsonAreFailures()
{
    const QString path = page(QStringLiteral("p1.png"));
    m_service->queueResponse(Response::close());
    m_service->queueResponse(Response::raw("<html>ok</html>"));
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    m_client->resumeArchivedPrintPages(true);
    QVERIFY(outcome.wait(5000));
    QCOMPARE(outcome.first().at(0).toBool(), true);
    QCOMPARE(m_service->requestCount(), 3);
}

// With no printer address, every page is reported as failed at once. Nothing is posted, and each
// file is left in place and unlocked.
void TestLocalPrint::emptyPrinterAddressReportsEveryPage()
{
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(PRINT_IP), QString());
    const QString a = page(QStringLiteral("a.png"));
    const QString b = page(QStringLiteral("b.png"));
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    m_client->resumeArchivedPrintPages(true);
    // This is compared without waiting, so the failures are emitted synchronously inside resume, a
    // first and b second.
    QCOMPARE(outcome.size(), 2);
    QCOMPARE(outcome.at(0).at(0).toBool(), false);
    QCOMPARE(outcome.at(1).at(1).toString(), b);
    QVERIFY(QFile::exists(a) && QFile::exists(b));
    QVERIFY(!TransactionLock::isLocked(a) && !TransactionLock::isLocked(b));
    QCOMPARE(m_service->requestCount(), 0);
}

void TestLocalPrint::removedQueuedPageIsDropped()
{
    m_service->setDefaultResponse(Response::success(QStringLiteral("Yes")));
    const QString a = page(QStringLiteral("a.png"));
    const QString b = page(QStringLiteral("b.png"));
    const QString c = page(QStringLiteral("c.png"));
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    m_client->resumeArchivedPrintPages(true); // a in flight, b and c queued
    // Removing a queued page deletes its file and drops it from the queue. The page in flight is
    // not affected.
    m_client->removePrinterPage(b, false);
    QVERIFY(!QFile::exists(b));
    QTRY_COMPARE(outcome.size(), 2);
    QCOMPARE(outcome.at(0).at(1).toString(), a);
    QCOMPARE(outcome.at(1).at(1).toString(), c);
    // Only a and c are posted, so two requests in all.
    QCOMPARE(m_service->requestCount(), 2);
    // Only pages of the print queue are ever removed.
    const QString outside = m_env->dataDir() + QStringLiteral("keep.png");
    QVERIFY(writeFileBytes(outside, "x"));
    m_client->removePrinterPage(outside, false);
    QVERIFY(QFile::exists(outside));
}

// The default reply hangs, so the first page stays in flight until Wi-Fi is turned off.
void TestLocalPrint::wifiOffAbortsPageInFlight()
{
    m_service->setDefaultResponse(Response::hang());
    const QString a = page(QStringLiteral("a.png"));
    const QString b = page(QStringLiteral("b.png"));
    QSignalSpy received(m_service, &FakePrintService::requestReceived);
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    m_client->resumeArchivedPrintPages(true);
    QVERIFY(received.wait(5000));
    m_client->enableWifi(false);
    QVERIFY(QFile::exists(a) && QFile::exists(b));
    // Aborting leaves both pages in place and no lock file in the queue folder.
    QVERIFY(QDir(queueDir()).entryList({ QStringLiteral("*.lock") }).isEmpty());
    QVERIFY(!received.wait(300));
    QCOMPARE(m_service->requestCount(), 1);
    // An aborted post is neither reported nor retried while Wi-Fi is off.
    QVERIFY(outcome.isEmpty());
}

void TestLocalPrint::testPageIsNeverDeleted()
{
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    // The client is marked connected first. The test page then goes to the address and port given
    // in the call.
    m_client->resumeArchivedPrintPages(true);
    m_client->printTestFile(QStringLiteral("127.0.0.1"), QString::number(m_service->port()));
    QVERIFY(outcome.wait(5000));
    QCOMPARE(outcome.first().at(0).toBool(), true);
    QCOMPARE(outcome.first().at(1).toString(), QStringLiteral(":/Resources/images/testPage.png"));
    // The reported path is the resource path, and the test page is not deleted after printing.
    QVERIFY(QFile::exists(QStringLiteral(":/Resources/images/testPage.png")));
    QImage sent;
    QVERIFY(sent.loadFromData(m_service->requests().first().parts.first().body, "PNG"));
    // The posted bytes must decode as a PNG of 1404×1872.
    QCOMPARE(sent.size(), QSize(1404, 1872));
}

// The fixture's client is deleted, so only the transaction manager's own print path posts to the
// service.
void TestLocalPrint::renderedPrescriptionReachesTheService()
{
    delete m_client;
    m_client = nullptr;
    TransactionManager manager(m_env->dataDir());
    QSignalSpy outcome(&manager, &TransactionManager::printPageSuccess);
    manager.setOperatingWiFi(QJsonObject { { QStringLiteral("status"), 0 } });
    QImage form(720, 932, QImage::Format_RGB32);
    form.fill(Qt::white);
    const QString background = m_env->dataDir() + QStringLiteral("form.png");
    QVERIFY(form.save(background));
    // The background is given once as a file URL and once as a plain path, and both must render.
    // An empty fourth argument leads to the "PrintNewPrescription" name, while "PIC7" leads to the
    // "PrintPrescription" name with "_PIC7" appended.
    manager.totalRenderCurrentPrescriptionPage(QJsonArray(), QJsonObject(), QStringLiteral("B1/P2"),
        QString(), QStringLiteral("file:///") + background);
    manager.totalRenderCurrentPrescriptionPage(
        QJsonArray(), QJsonObject(), QStringLiteral("B1/P3"), QStringLiteral("PIC7"), background);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.size(), 2, 10000);
    QStringList names;
    for (const FakePrintService::Request &request : m_service->requests())
        names << request.parts.value(0).fileName;
    // The two posts may arrive in either order. Sorting puts "PrintNewPrescription" first because
    // 'N' sorts before 'P'.
    names.sort();
    // The stamp is an underscore and four digits, then six underscore-prefixed pairs of digits,
    // then an underscore and three digits.
    const QString stamp = QStringLiteral("_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d{3}");
    QVERIFY2(QRegularExpression(QStringLiteral("^PrintNewPrescription%1\\.png$").arg(stamp))
                 .match(names.value(0))
                 .hasMatch(),
        qPrintable(names.value(0)));
    QVERIFY2(QRegularExpression(QStringLiteral("^PrintPrescription%1_PIC7\\.png$").arg(stamp))
                 .match(names.value(1))
                 .hasMatch(),
        qPrintable(names.value(1)));
    QImage printed;
    QVERIFY(printed.loadFromData(m_service->requests().first().parts.first().body, "PNG"));
    // The printed image does not take the background's size: a 720×932 form comes out as
    // 1404×1872.
    QCOMPARE(printed.size(), QSize(1404, 1872));
    // The queue folder empties once both pages have printed.
    QTRY_VERIFY(QDir(queueDir()).entryList(QDir::Files).isEmpty());
}

// An in-process restart ends the application object while a page is being posted: that is
// not a failed print. The page is posted again first in the next pass and deleted once printed.
void TestLocalPrint::pageInFlightIsPostedAgainAfterRestart()
{
    // Only the first post hangs. The repost after restart gets the default "Yes".
    m_service->queueResponse(FakePrintService::Response::hang());
    m_service->setDefaultResponse(FakePrintService::Response::success(QStringLiteral("Yes")));
    const QString path = page(QStringLiteral("p1.png"));
    QSignalSpy outcome(m_client, &LocalPrintManager::printPageSuccess);
    m_client->resumeArchivedPrintPages(true);
    QTRY_COMPARE(m_service->requestCount(), 1);

    emit RestartNotifier::instance()->applicationEnding();
    // While the application is ending, the hung post yields no outcome, no new request and no
    // deletion.
    QVERIFY(!outcome.wait(300));
    QCOMPARE(m_service->requestCount(), 1);
    QVERIFY(QFile::exists(path));

    emit RestartNotifier::instance()->applicationStarted();
    QVERIFY(outcome.wait(5000));
    QCOMPARE(outcome.size(), 1);
    QCOMPARE(outcome.first().at(0).toBool(), true);
    // After restart, one more post is made and it prints, so there are 2 requests and the file is
    // deleted.
    QCOMPARE(m_service->requestCount(), 2);
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestLocalPrint)
#include "tst_localprint.moc"
