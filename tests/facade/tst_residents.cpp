// The resident list, the opened resident and its order pages through the real facade and the
// stand-in care server: paging until the resident count is covered, the pages of residents who
// left dropped, the paging not held back by a loss the device reports between pages, the order
// pages of every cached resident prefetched by a fresh first page (and opened from the cache
// offline), the cache shown without a request, the detail signals by priority, and the order pages
// asked for when their cache is missing or empty; a cached first page that cannot be read asked
// for again; a logout while the list's files are still to be written leaves none of them behind,
// and a disk that stops answering holds the facade's end up only for a few seconds; a refreshed
// record is read from memory until the slow disk has it.
#include "archiveindex.h"
#include "datafiles.h"
#include "engineprobe.h"
#include "facadefixture.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "heldpool.h"
#include "logcapture.h"
#include "residentfiles.h"
#include "residentmodel.h"

#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

#include <utility>

using namespace ResidentFiles;
using Response = FakeCareServer::Response;

namespace {

const QString kListAction = QStringLiteral("getResidentWithDetailList");
const QString kOrderAction = QStringLiteral("getPatientOrderDetail");
const QString kDetailsAction = QStringLiteral("getPatientDetails");

QString itemOf(const FakeCareServer::Request &request, const QString &key)
{
    const QString query = request.queryItem(key);
    return query.isEmpty() ? request.bodyItem(key) : query;
}

// Page `page` of a list of `total` residents, 50 a page; resident codes "<tag>-<n>", each with
// one order page "PG-<code>".
QJsonArray residentsOfPage(int page, int total, const QString &tag)
{
    QJsonArray list;
    for (int n = 50 * (page - 1) + 1; n <= std::min(total, 50 * page); ++n) {
        const QString code = QStringLiteral("%1-%2").arg(tag).arg(n);
        list.append(resident(code, QString(), {}, { ResidentFiles::page(QStringLiteral("PG-") + code) }));
    }
    return list;
}

} // namespace

class TestResidents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pagesUntilTheCountIsCovered_data();
    void pagesUntilTheCountIsCovered();
    void pagesOfResidentsWhoLeftAreDropped_data();
    void pagesOfResidentsWhoLeftAreDropped();
    void aLossReportedBetweenPagesHoldsTheSyncNotBack();
    void eachRecordWrittenOncePerSync();
    void freshFirstPageFetchesTheOrderPagesOfEveryCachedResidentOnce();
    void prefetchedPagesOpenOffline();
    void usersPageOpenGoesBeforeThePrefetch();
    void cachedListIsShownWithoutARequest();
    void unusableCodesWriteNoFile();
    void firstResidentOfAnEmptyList();
    void detailSignalsByPriority_data();
    void detailSignalsByPriority();
    void anotherResidentsRecordChangesNothing();
    void orderPageAskedForWhenItsCacheIsMissingOrEmpty_data();
    void orderPageAskedForWhenItsCacheIsMissingOrEmpty();
    void unreadableCachedFirstPageIsAskedForAgain();
    void logoutLeavesNoFileOfTheListBehind();
    void stalledDiskHoldsTheEndUpOnlyBriefly();
    void refreshedRecordIsReadFromMemoryUntilWritten();

private:
    QString data(const QString &relative) const { return m_fixture->dataDir() + relative; }
    QStringList requestedPages() const;
    void answerPages(int pages, int total, const QString &tag);
    QStringList requestedOrderPages() const;
    bool prefetching() const;
    void refreshOverThreeCachedPages(int orderDelayMs);

    std::unique_ptr<FacadeFixture> m_fixture;
    std::unique_ptr<FakeCareServer> m_server;
    TabletAdapter *m_facade = nullptr;
};

void TestResidents::init()
{
    m_fixture = std::make_unique<FacadeFixture>();
    m_server = std::make_unique<FakeCareServer>();
    QVERIFY(m_server->start());
    m_server->setDefaultResponse(Response::refused());
    QDir().mkpath(m_fixture->app.filePath(QStringLiteral("conf")));
    QVERIFY(writeFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + m_server->url().toString().toUtf8()
            + "\nUUID_CODE::4f1c2a7e-test\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\nSTORE_CODE::S1\n"
              "FACILITY_CODE::F1\nUNIT_CODE::U1\n"));
    m_facade = m_fixture->start();
    m_facade->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
}

void TestResidents::cleanup()
{
    m_facade = nullptr;
    m_fixture.reset();
    m_server.reset();
}

QStringList TestResidents::requestedPages() const
{
    QStringList pages;
    for (const auto &request : m_server->requestsFor(kListAction))
        pages << itemOf(request, QStringLiteral("page"));
    return pages;
}

void TestResidents::answerPages(int pages, int total, const QString &tag)
{
    for (int page = 1; page <= pages; ++page)
        m_server->queueResponse(kListAction,
            Response::accepted({ { QStringLiteral("patientData"), residentsOfPage(page, total, tag) } }));
}

void TestResidents::pagesUntilTheCountIsCovered_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("residents");
    QTest::newRow("120") << "120" << QStringLiteral("1,2,3").split(QLatin1Char(',')) << 120;
    QTest::newRow("50") << "50" << QStringLiteral("1").split(QLatin1Char(',')) << 50;
    QTest::newRow("51") << "51" << QStringLiteral("1,2").split(QLatin1Char(',')) << 51;
    QTest::newRow("no count") << "" << QStringLiteral("1").split(QLatin1Char(',')) << 50;
}

void TestResidents::pagesUntilTheCountIsCovered()
{
    QFETCH(QString, count);
    QFETCH(QStringList, pages);
    QFETCH(int, residents);
    m_facade->setProperty("residentsCount", count);
    answerPages(pages.size(), std::max(residents, 50), QStringLiteral("R"));
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    m_facade->getResidentList_api();
    while (merged.count() < pages.size())
        QVERIFY(merged.wait(15000));
    // The step after the last page has run: nothing more is asked for.
    QCOMPARE(requestedPages(), pages);
    for (const auto &item : m_facade->queuedItems())
        QVERIFY(item.value.process != PATIENT_LIST);

    auto *model = m_facade->property("residentModel").value<ResidentModel *>();
    QCOMPARE(model->rowCount(), residents);
    for (int n = 1; n <= residents; ++n)
        QVERIFY2(QFile::exists(data(QStringLiteral("residents/R-%1.jbin").arg(n))),
            qPrintable(QString::number(n)));
    // The residents of page 1 have their order pages prefetched in the background, the others not.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kOrderAction).size(), 50, 20000);
    for (const auto &request : m_server->requestsFor(kOrderAction)) {
        const int n = itemOf(request, QStringLiteral("page_info_code")).section(QLatin1Char('-'), 2).toInt();
        QVERIFY(n >= 1 && n <= 50);
    }
}

void TestResidents::pagesOfResidentsWhoLeftAreDropped_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fourthPageKept");
    QTest::newRow("count known") << "120" << 120 << false;
    QTest::newRow("count unknown") << "" << 200 << true;
}

void TestResidents::pagesOfResidentsWhoLeftAreDropped()
{
    QFETCH(QString, count);
    QFETCH(int, rows);
    QFETCH(bool, fourthPageKept);
    // A list of 200 residents cached from earlier.
    for (int page = 1; page <= 4; ++page)
        QVERIFY(saveEncrypted(data(QStringLiteral("residentList_%1.jbin").arg(page)),
            envelope(QStringLiteral("patientData"), residentsOfPage(page, 200, QStringLiteral("OLD")))));
    m_facade->setProperty("residentsCount", count);
    answerPages(3, 120, QStringLiteral("NEW"));
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    m_facade->onResidentListRefreshClicked();
    const int expectedPages = count.isEmpty() ? 1 : 3;
    while (requestedPages().size() < expectedPages || merged.count() < expectedPages)
        QVERIFY(merged.wait(15000));
    QCOMPARE(QFile::exists(data(QStringLiteral("residentList_4.jbin"))), fourthPageKept);
    auto *model = m_facade->property("residentModel").value<ResidentModel *>();
    QCOMPARE(model->rowCount(), rows);
    bool oldFourthPageShown = false;
    for (int row = 0; row < model->rowCount(); ++row)
        oldFourthPageShown |= model->index(row, 5).data().toString() == QLatin1String("OLD-151");
    QCOMPARE(oldFourthPageShown, fourthPageKept);
}

// The device's ping reports the connection lost right after each page's reply, before the next
// page is asked for (its network check does not reach the internet while the care server
// answers): the sync goes on at once instead of holding each page back for the offline retries.
void TestResidents::aLossReportedBetweenPagesHoldsTheSyncNotBack()
{
    m_facade->setProperty("residentsCount", QStringLiteral("120"));
    answerPages(3, 120, QStringLiteral("R"));
    // Until the server first answers, the device's own checks may hold calls back (their word
    // is all there is): what counts is what comes after.
    LogCapture log;
    bool answered = false;
    QObject scope; // the connection ends with the test
    connect(m_facade, &TabletAdapter::apiResponseReceived, &scope, [this, &log, &answered] {
        if (!std::exchange(answered, true))
            log.clear();
        m_facade->changeInternetState(OFFLINE, true);
    });
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    m_facade->getResidentList_api();
    while (merged.count() < 3)
        QVERIFY2(merged.wait(15000), "the next page was not asked for");
    QCOMPARE(requestedPages(), QStringLiteral("1,2,3").split(QLatin1Char(',')));
    QVERIFY(m_facade->lastInternetDown() != INTERNET_CONNECTED_TEXT);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("internet is inactive, retry after")), 0);
}

// A record file is replaced by a new file (a new inode) each time it is written.
static ino_t inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Each page's residents are written when their page arrives, and not again when later pages
// of the same sync arrive: a sync writes every record once, however long the list.
void TestResidents::eachRecordWrittenOncePerSync()
{
    m_facade->setProperty("residentsCount", QStringLiteral("150"));
    answerPages(3, 150, QStringLiteral("R"));
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    ino_t firstPageRecord = 0;
    QObject::connect(m_facade, &TabletAdapter::residentListModelUpdated, m_facade, [&] {
        if (merged.count() == 1) // the spy, connected first, has counted this one
            firstPageRecord = inodeOf(data(QStringLiteral("residents/R-1.jbin")));
    });
    m_facade->getResidentList_api();
    while (merged.count() < 3)
        QVERIFY(merged.wait(15000));
    QVERIFY(firstPageRecord != 0);
    QCOMPARE(inodeOf(data(QStringLiteral("residents/R-1.jbin"))), firstPageRecord);
    QCOMPARE(m_facade->property("residentModel").value<ResidentModel *>()->rowCount(), 150);
    for (int n = 1; n <= 150; ++n)
        QVERIFY2(QFile::exists(data(QStringLiteral("residents/R-%1.jbin").arg(n))),
            qPrintable(QString::number(n)));
}

QStringList TestResidents::requestedOrderPages() const
{
    QStringList pages;
    for (const auto &request : m_server->requestsFor(kOrderAction))
        pages << itemOf(request, QStringLiteral("page_info_code"));
    return pages;
}

// Details or order pages still wait in the queue.
bool TestResidents::prefetching() const
{
    for (const auto &item : m_facade->queuedItems()) {
        if (item.value.process == PATIENT_DETAILS || item.value.process == PATIENT_ORDER_DETAILS_PRESCRIPTION)
            return true;
    }
    return false;
}

// Pages 1 to 3 of a list of 150 residents ("OLD-1" .. "OLD-150", no detail file yet) are cached;
// the refresh brings a page 1 of 40 new residents ("NEW-1" .. "NEW-40"), with the resident count
// unknown, so the cached pages 2 and 3 stay. Every order page is answered after orderDelayMs.
void TestResidents::refreshOverThreeCachedPages(int orderDelayMs)
{
    for (int page = 1; page <= 3; ++page)
        QVERIFY(saveEncrypted(data(QStringLiteral("residentList_%1.jbin").arg(page)),
            envelope(QStringLiteral("patientData"), residentsOfPage(page, 150, QStringLiteral("OLD")))));
    m_facade->setProperty("residentsCount", QString());
    m_server->queueResponse(kListAction,
        Response::accepted(
            { { QStringLiteral("patientData"), residentsOfPage(1, 40, QStringLiteral("NEW")) } }));
    const QJsonDocument reply
        = orderPage(QJsonArray { QJsonObject { { QStringLiteral("trn"), QStringLiteral("written") } } },
            QString(), QStringLiteral("{\"page\":\"cached\"}"));
    m_server->setResponse(kOrderAction,
        Response::accepted(reply.object().value(QStringLiteral("responseData")).toObject())
            .delayed(orderDelayMs));
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    m_facade->onResidentListRefreshClicked();
    QVERIFY(merged.wait(15000));
    QCOMPARE(requestedPages(), QStringList { QStringLiteral("1") });
    QCOMPARE(m_facade->property("residentModel").value<ResidentModel *>()->rowCount(), 140);
}

// A refreshed page 1 prefetches the order pages of every resident of every cached page file,
// once: the 40 of the new page 1 and the 100 of the cached pages 2 and 3 (whose records are
// written from their pages, so no details are asked of the server).
void TestResidents::freshFirstPageFetchesTheOrderPagesOfEveryCachedResidentOnce()
{
    refreshOverThreeCachedPages(0);
    QTRY_VERIFY_WITH_TIMEOUT(requestedOrderPages().size() >= 140 && !prefetching(), 30000);
    QStringList expected;
    for (int n = 1; n <= 40; ++n)
        expected << QStringLiteral("PG-NEW-%1").arg(n);
    for (int n = 51; n <= 150; ++n)
        expected << QStringLiteral("PG-OLD-%1").arg(n);
    QStringList asked = requestedOrderPages();
    asked.sort();
    expected.sort();
    QCOMPARE(asked, expected);
    QVERIFY(m_server->requestsFor(kDetailsAction).isEmpty());
    for (int n = 101; n <= 150; ++n)
        QVERIFY2(QFile::exists(data(QStringLiteral("residents/OLD-%1.jbin").arg(n))),
            qPrintable(QString::number(n)));
    QVERIFY(QFile::exists(data(QStringLiteral("residentList_3.jbin"))));
}

// After the refresh, with the server gone, a resident of the cached page 3 opens with its order
// page from the cache.
void TestResidents::prefetchedPagesOpenOffline()
{
    refreshOverThreeCachedPages(0);
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(data(QStringLiteral("forms/PG-OLD-150.jbin"))) && !prefetching(), 30000);
    m_server.reset();
    m_facade->setProperty("lastInternetDown", QStringLiteral("2026-12-15 10:00:00"));

    QSignalSpy ready(m_facade, &TabletAdapter::patientDeatilsReady);
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("OLD-120"), High));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(m_facade->patientOrders().size(), 1);
    QCOMPARE(m_facade->patientOrders().at(0).toObject().value(QStringLiteral("page_info_code")).toString(),
        QStringLiteral("PG-OLD-120"));

    QSignalSpy rendered(m_facade, &TabletAdapter::renderedImageReady);
    QSignalSpy meta(m_facade, &TabletAdapter::patientMetaDataChanged);
    m_facade->getPatientOrderDetails_api(QStringLiteral("OLD-120"), QStringLiteral("PG-OLD-120"), High);
    QCOMPARE(meta.count(), 1);
    QCOMPARE(m_facade->property("orderTransactionHistory").toJsonArray().size(), 1);
    QCOMPARE(m_facade->property("patientMetaData").toJsonObject().value(QStringLiteral("page")).toString(),
        QStringLiteral("cached"));
    QVERIFY(rendered.wait(15000));
    for (const auto &item : m_facade->queuedItems())
        QVERIFY(item.value.process != PATIENT_ORDER_DETAILS_PRESCRIPTION || item.value.priority != High);
}

// The user opening a page while the prefetch's requests wait: the page is asked for next, behind
// at most the two requests in flight.
void TestResidents::usersPageOpenGoesBeforeThePrefetch()
{
    refreshOverThreeCachedPages(20);
    QTRY_VERIFY_WITH_TIMEOUT(m_facade->queuedItems().size() > 100, 15000);
    const int before = requestedOrderPages().size();
    m_facade->getPatientOrderDetails_api(QStringLiteral("OLD-150"), QStringLiteral("PG-OLD-150"), High);
    QTRY_VERIFY_WITH_TIMEOUT(requestedOrderPages().contains(QStringLiteral("PG-OLD-150")), 15000);
    QVERIFY2(requestedOrderPages().indexOf(QStringLiteral("PG-OLD-150")) <= before + 2,
        qPrintable(QStringLiteral("asked as request %1, %2 had been asked before")
                       .arg(requestedOrderPages().indexOf(QStringLiteral("PG-OLD-150")))
                       .arg(before)));
}

void TestResidents::cachedListIsShownWithoutARequest()
{
    QVERIFY(saveEncrypted(data(QStringLiteral("residentList_1.jbin")),
        envelope(QStringLiteral("patientData"), residentsOfPage(1, 3, QStringLiteral("C")))));
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    m_facade->getResidentList_api();
    QCOMPARE(merged.count(), 1);
    QCOMPARE(m_facade->property("residentModel").value<ResidentModel *>()->rowCount(), 3);
    QCOMPARE(m_facade->getFirstPatientDetails(), QStringLiteral("C-1"));
    for (const auto &item : m_facade->queuedItems())
        QVERIFY(item.value.process != PATIENT_LIST);
    QVERIFY(requestedPages().isEmpty());
    // Without the cache, page 1 is asked for.
    QFile::remove(data(QStringLiteral("residentList_1.jbin")));
    m_facade->getResidentList_api();
    QTRY_COMPARE(requestedPages(), QStringList { QStringLiteral("1") });
}

void TestResidents::unusableCodesWriteNoFile()
{
    QJsonArray list { resident(QStringLiteral("../escape")), resident(QStringLiteral(".hidden")),
        resident(QStringLiteral("OK-1")) };
    m_server->queueResponse(kListAction, Response::accepted({ { QStringLiteral("patientData"), list } }));
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    m_facade->getResidentList_api();
    QVERIFY(merged.wait(15000));
    QCOMPARE(m_facade->property("residentModel").value<ResidentModel *>()->rowCount(), 3);
    QVERIFY(QFile::exists(data(QStringLiteral("residents/OK-1.jbin"))));
    QVERIFY(!QFile::exists(data(QStringLiteral("escape.jbin"))));
    QVERIFY(!QFile::exists(data(QStringLiteral("residents/.hidden.jbin"))));
}

void TestResidents::firstResidentOfAnEmptyList()
{
    m_server->clearRequests();
    QCOMPARE(m_facade->getFirstPatientDetails(), QString());
    for (const auto &item : m_facade->queuedItems())
        QVERIFY(item.value.process != PATIENT_DETAILS);
}

void TestResidents::detailSignalsByPriority_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("changes"); // each of the four change signals
    QTest::addColumn<int>("ready");
    QTest::addColumn<bool>("cardUpdated");
    QTest::newRow("DynamicSync") << int(DynamicSync) << 1 << 0 << true;
    QTest::newRow("HighDynamicSync") << int(HighDynamicSync) << 0 << 0 << true;
    QTest::newRow("TotalSync") << int(TotalSync) << 0 << 0 << false;
    QTest::newRow("MidHigh") << int(MidHigh) << 1 << 0 << true;
    QTest::newRow("High") << int(High) << 1 << 1 << true;
}

void TestResidents::detailSignalsByPriority()
{
    QFETCH(int, priority);
    QFETCH(int, changes);
    QFETCH(int, ready);
    QFETCH(bool, cardUpdated);
    QVERIFY(saveEncrypted(data(QStringLiteral("residents/P1.jbin")),
        QJsonDocument(
            resident(QStringLiteral("P1"), QStringLiteral("Ada"), {}, { page(QStringLiteral("PG1")) }))));
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
    QCOMPARE(m_facade->property("allergyList").toStringList(), QStringList { QStringLiteral("N/A") });
    const QJsonObject entry = m_facade->patientOrders().at(0).toObject();
    QCOMPARE(entry.value(QStringLiteral("patient_date")).toString(), QStringLiteral("2019-03-04"));
    QCOMPARE(entry.value(QStringLiteral("patient_time")).toString(), QStringLiteral("17:05"));

    QSignalSpy meta(m_facade, &TabletAdapter::patientMetaDataChanged);
    QSignalSpy orders(m_facade, &TabletAdapter::patientOrdersChanged);
    QSignalSpy card(m_facade, &TabletAdapter::patientInfoObjChanged);
    QSignalSpy allergies(m_facade, &TabletAdapter::allergyListChanged);
    QSignalSpy detailsReady(m_facade, &TabletAdapter::patientDeatilsReady);
    m_facade->parseResidentDetailJsonDocument(
        QJsonDocument(resident(QStringLiteral("P1"), QStringLiteral("Bea"), {},
            { page(QStringLiteral("PG1")), page(QStringLiteral("PG2")) })),
        Priority(priority));
    QCOMPARE(meta.count(), changes);
    QCOMPARE(orders.count(), changes);
    QCOMPARE(card.count(), changes);
    QCOMPARE(allergies.count(), changes);
    QCOMPARE(detailsReady.count(), ready);
    QCOMPARE(m_facade->patientInfoObj().value(QStringLiteral("patientName")).toString(),
        cardUpdated ? QStringLiteral("Bea") : QStringLiteral("Ada"));
    QCOMPARE(m_facade->patientOrders().size(), cardUpdated ? 2 : 1);
}

void TestResidents::anotherResidentsRecordChangesNothing()
{
    QVERIFY(saveEncrypted(data(QStringLiteral("residents/P1.jbin")),
        QJsonDocument(resident(QStringLiteral("P1"), QStringLiteral("Ada")))));
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
    QSignalSpy card(m_facade, &TabletAdapter::patientInfoObjChanged);
    // A slow reply for another resident, and a record without a patient code.
    m_facade->parseResidentDetailJsonDocument(
        QJsonDocument(resident(QStringLiteral("P2"), QStringLiteral("Cy"))), High);
    m_facade->parseResidentDetailJsonDocument(
        QJsonDocument(QJsonObject { { QStringLiteral("name"), QStringLiteral("X") } }), High);
    QCOMPARE(card.count(), 0);
    QCOMPARE(
        m_facade->patientInfoObj().value(QStringLiteral("patientName")).toString(), QStringLiteral("Ada"));
}

void TestResidents::orderPageAskedForWhenItsCacheIsMissingOrEmpty_data()
{
    QTest::addColumn<QString>("cache"); // "missing", "empty", "{}", "[]", "page"
    QTest::addColumn<bool>("asked");
    QTest::newRow("missing") << "missing" << true;
    QTest::newRow("empty file") << "empty" << true;
    QTest::newRow("empty object") << "{}" << true;
    QTest::newRow("empty array") << "[]" << true;
    QTest::newRow("cached page") << "page" << false;
}

void TestResidents::orderPageAskedForWhenItsCacheIsMissingOrEmpty()
{
    QFETCH(QString, cache);
    QFETCH(bool, asked);
    const QString file = data(QStringLiteral("forms/PG4.jbin"));
    if (cache == QLatin1String("empty"))
        QVERIFY(writeFileBytes(file, QByteArray()));
    else if (cache == QLatin1String("{}"))
        QVERIFY(saveEncrypted(file, QJsonDocument(QJsonObject())));
    else if (cache == QLatin1String("[]"))
        QVERIFY(saveEncrypted(file, QJsonDocument(QJsonArray())));
    else if (cache == QLatin1String("page"))
        QVERIFY(saveEncrypted(file, orderPage({}, QString(), QStringLiteral("{}"))));
    m_server->setResponse(
        kOrderAction, Response::accepted({ { QStringLiteral("patientMetadata"), QJsonArray {} } }));
    QSignalSpy parsed(m_facade, &TabletAdapter::patientMetaDataChanged);
    m_facade->getPatientOrderDetails_api(QStringLiteral("P1"), QStringLiteral("PG4"), High);
    if (asked) {
        QTRY_COMPARE(m_server->requestsFor(kOrderAction).size(), 1);
        QCOMPARE(itemOf(m_server->requestsFor(kOrderAction).first(), QStringLiteral("page_info_code")),
            QStringLiteral("PG4"));
    } else {
        // Shown from the cache at once, which returns before anything is queued.
        QCOMPARE(parsed.count(), 1);
        QVERIFY(m_server->requestsFor(kOrderAction).isEmpty());
    }
}

QTEST_MAIN(TestResidents)
#include "tst_residents.moc"

// A cached first page that cannot be read (cut short or garbled) is not taken for the list: it is
// asked for again and the list is built from the reply.
void TestResidents::unreadableCachedFirstPageIsAskedForAgain()
{
    QVERIFY(writeFileBytes(data(DataFiles::residentListPage(QStringLiteral("1"))), "cut sh"));
    m_facade->setProperty("residentsCount", QStringLiteral("50"));
    answerPages(1, 50, QStringLiteral("R"));
    QSignalSpy merged(m_facade, &TabletAdapter::residentListModelUpdated);
    m_facade->getResidentList_api();
    QVERIFY(merged.wait(15000));
    QCOMPARE(requestedPages(), QStringList { QStringLiteral("1") });
    QCOMPARE(m_facade->property("residentModel").value<ResidentModel *>()->rowCount(), 50);
}

// The first page has arrived but its cache file is still to be written (the writers' threads are
// held) when the user logs out: once the threads go on, nothing of the old session lands in the
// data folder after its removal.
void TestResidents::logoutLeavesNoFileOfTheListBehind()
{
    m_facade->setProperty("residentsCount", QStringLiteral("50"));
    answerPages(1, 50, QStringLiteral("R"));
    const QString firstPage = DataFiles::residentListPage(QStringLiteral("1"));
    const FileWrites writes = EngineProbe::cache(*m_facade).writes();
    HeldPool held(FileWrites::threads());
    m_facade->getResidentList_api();
    QTRY_VERIFY_WITH_TIMEOUT(writes.busy(firstPage), 15000);

    m_facade->appLogout();
    QVERIFY(!QFile::exists(data(firstPage)));
    held.release();
    QTRY_VERIFY(writes.pending().isEmpty());
    QVERIFY(!QFile::exists(data(firstPage)));
    QVERIFY(!QFile::exists(data(QStringLiteral("residents/R-1.jbin"))));
}

// The disk stops answering while the first page is still to be written: the facade still ends,
// leaving the write to end on its own (its file is asked for again at the next start).
void TestResidents::stalledDiskHoldsTheEndUpOnlyBriefly()
{
    m_facade->setProperty("residentsCount", QStringLiteral("50"));
    answerPages(1, 50, QStringLiteral("R"));
    const FileWrites writes = EngineProbe::cache(*m_facade).writes();
    HeldPool held(FileWrites::threads());
    m_facade->getResidentList_api();
    QTRY_VERIFY_WITH_TIMEOUT(writes.busy(DataFiles::residentListPage(QStringLiteral("1"))), 15000);

    m_facade = nullptr;
    m_fixture->stop(); // a wait without a bound would never return: the threads are held
    QVERIFY(!writes.pending().isEmpty());
    held.release();
    QTRY_VERIFY(writes.pending().isEmpty());
}

// The resident card's refresh brings a new record while the disk is slow (the writers' threads
// held): the GUI thread does not wait for its write, and what reads the record (the operating
// order's allergies, the further pages) has the new one from memory until the disk has it.
void TestResidents::refreshedRecordIsReadFromMemoryUntilWritten()
{
    const QString code = QStringLiteral("P1");
    const QString file = data(QStringLiteral("residents/P1.jbin"));
    QVERIFY(saveEncrypted(
        file, QJsonDocument(resident(code, QStringLiteral("Ada"), {}, { page(QStringLiteral("PG1")) }))));
    QVERIFY(m_facade->getPatientDetails_api(code, High));
    const QJsonObject refreshed = resident(code, QStringLiteral("Bea"), { QStringLiteral("Iodine") },
        { page(QStringLiteral("PG1")), page(QStringLiteral("PG2")) });
    m_server->setResponse(
        kDetailsAction, Response::accepted({ { QStringLiteral("patientData"), QJsonArray { refreshed } } }));
    const CacheFolder &cache = EngineProbe::cache(*m_facade);
    const auto nameOnDisk = [&file] {
        return FileManager::loadJson(file, true).object().value(QStringLiteral("name")).toString();
    };

    HeldPool held(FileWrites::threads());
    QSignalSpy card(m_facade, &TabletAdapter::patientInfoObjChanged);
    m_facade->onResidentCardRefreshClicked(code);
    QVERIFY(card.wait(15000));
    QCOMPARE(
        m_facade->patientInfoObj().value(QStringLiteral("patientName")).toString(), QStringLiteral("Bea"));
    QVERIFY2(nameOnDisk() == QLatin1String("Ada"), "the record was written on the GUI thread");

    m_facade->updateOperatingOrderAllergies(code);
    QCOMPARE(m_facade->property("operatingOrderAllergies").toStringList(),
        QStringList { QStringLiteral("Iodine") });
    // PG2 is a page of the new record: only PG3 is a further page.
    m_facade->parsePatientNextPrevJsonDocument(
        envelope(
            QStringLiteral("pageInfoData"), { page(QStringLiteral("PG2")), page(QStringLiteral("PG3")) }),
        code);
    QStringList further;
    for (const QJsonValue &entry :
        FileManager::loadJson(ArchiveIndex::residentIndexFile(m_fixture->dataDir(), code), true).array())
        further << entry.toObject().value(QStringLiteral("page_info_code")).toString();
    QCOMPARE(further, QStringList { QStringLiteral("PG3") });

    held.release();
    cache.flush();
    QCOMPARE(nameOnDisk(), QStringLiteral("Bea"));
}
