// The resident list helper alone, on its own models and a recorder in place of the request
// queue: which page it asks for, the summaries it keeps for the requests, a page that arrives
// after cached pages went, the records of an arrived page written before the list is announced,
// the residents a fresh first page prefetches, and the details a total sync asks for.
#include "heldtasks.h"
#include "orderstestenv.h"
#include "queuerecorder.h"
#include "residentfiles.h"
#include "residentlist.h"
#include "residentmodel.h"
#include "residentsortfilterproxymodel.h"

#include <QtTest>

using namespace ResidentFiles;

namespace {

struct DetailsCall
{
    Priority priority;
    QString code;
};

// Residents "<tag>-<first>" .. "<tag>-<last>" as one list page of the server.
QJsonDocument listPage(const QString &tag, int first, int last)
{
    QJsonArray residents;
    for (int n = first; n <= last; ++n)
        residents.append(resident(QStringLiteral("%1-%2").arg(tag).arg(n)));
    return envelope(QStringLiteral("patientData"), residents);
}

QStringList codesOf(const QJsonArray &summaries)
{
    QStringList codes;
    for (const QJsonValue &summary : summaries)
        codes << summary.toObject().value(QStringLiteral("patient_code")).toString();
    return codes;
}

} // namespace

class TestResidentList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstPageAskedForOnlyWithoutACache();
    void summariesFollowThePagesInListOrder();
    void pageArrivingAfterCachedPagesWentIsMergedWithTheRest_data();
    void pageArrivingAfterCachedPagesWentIsMergedWithTheRest();
    void arrivedPageIsAnnouncedOnceItsRecordsAreWritten_data();
    void arrivedPageIsAnnouncedOnceItsRecordsAreWritten();
    void nextPageUntilTheCountIsCovered_data();
    void nextPageUntilTheCountIsCovered();
    void freshFirstPagePrefetchesEveryCachedResident();
    void prefetchLetsTheEventLoopRunBetweenSlices();
    void newerFirstPageStartsThePrefetchAgainFromItsFirstResident();
    void olderFirstPageEndingLastLeavesThePrefetchToTheNewer();
    void otherPagesRecordNeverReplacesANewerOneWaiting();
    void recordSavedAfterThePageArrivedStays_data();
    void recordSavedAfterThePageArrivedStays();
    void totalSyncAsksForOnePageOfDetails();

private:
    QString data(const QString &relative) const { return m_env->dataDir() + relative; }
    // The list on a data folder whose writes run where runner puts them.
    void makeList(CacheFolder::Runner runner);
    QString nameIn(const QString &relative) const
    {
        return FileManager::loadJson(data(relative), true).object().value(QStringLiteral("name")).toString();
    }
    QStringList codesAsked() const
    {
        QStringList codes;
        for (const DetailsCall &call : m_detailsAsked)
            codes << call.code;
        return codes;
    }
    bool cachePage(int page, const QJsonDocument &document) const
    {
        return saveEncrypted(data(QStringLiteral("residentList_%1.jbin").arg(page)), document);
    }

    std::unique_ptr<OrdersTestEnv> m_env;
    std::unique_ptr<ResidentModel> m_model;
    std::unique_ptr<ResidentSortFilterProxyModel> m_proxy;
    std::unique_ptr<CacheFolder> m_cache;
    std::unique_ptr<ResidentList> m_list;
    QueueRecorder m_pagesAsked;
    QVector<DetailsCall> m_detailsAsked;
    int m_recordsSaved = 0;
    int m_detailsCostMs = 0; // the GUI thread's work each details call takes (reading its record)
    // Each details call first waits for the records being written off the GUI thread, whose end
    // is then queued for the GUI thread before the call returns.
    bool m_detailsAwaitWrites = false;
};

void TestResidentList::init()
{
    m_env = std::make_unique<OrdersTestEnv>();
    // The records' folder, as the program makes it at start.
    QVERIFY(QDir().mkpath(data(QStringLiteral("residents"))));
    m_model = std::make_unique<ResidentModel>();
    m_proxy = std::make_unique<ResidentSortFilterProxyModel>();
    m_pagesAsked.calls.clear();
    m_detailsAsked.clear();
    m_recordsSaved = 0;
    m_detailsCostMs = 0;
    m_detailsAwaitWrites = false;
    makeList(CacheFolder::Runner());
}

void TestResidentList::makeList(CacheFolder::Runner runner)
{
    m_list.reset();
    m_cache = std::make_unique<CacheFolder>(m_env->dataDir(), std::move(runner));
    m_list = std::make_unique<ResidentList>(
        *m_cache, m_model.get(), m_proxy.get(), m_pagesAsked.queue(),
        [this](const QString &code, Priority sync) {
            m_detailsAsked.append({ sync, code });
            if (m_detailsAwaitWrites)
                m_cache->flush();
            QElapsedTimer work;
            work.start();
            while (work.elapsed() < m_detailsCostMs) { }
            return true;
        },
        [this] { ++m_recordsSaved; });
}

void TestResidentList::cleanup()
{
    m_list.reset();
    m_cache.reset();
    m_proxy.reset();
    m_model.reset();
    m_env.reset();
}

void TestResidentList::firstPageAskedForOnlyWithoutACache()
{
    QVERIFY(!m_list->load());
    QCOMPARE(m_pagesAsked.calls.size(), 1);
    QCOMPARE(m_pagesAsked.calls.at(0).priority, MidHigh);
    QCOMPARE(m_pagesAsked.calls.at(0).process, PATIENT_LIST);
    QCOMPARE(m_pagesAsked.calls.at(0).args.at(0), QStringLiteral("1"));

    QVERIFY(cachePage(1, listPage(QStringLiteral("R"), 1, 3)));
    QVERIFY(m_list->load());
    QCOMPARE(m_pagesAsked.calls.size(), 1);
}

void TestResidentList::summariesFollowThePagesInListOrder()
{
    // Page files in name order: residentList_1, residentList_10, residentList_2.
    QVERIFY(cachePage(1, listPage(QStringLiteral("A"), 1, 2)));
    QVERIFY(cachePage(2, listPage(QStringLiteral("B"), 1, 1)));
    QVERIFY(cachePage(10, listPage(QStringLiteral("C"), 1, 1)));

    QVERIFY(m_list->merge(QStringLiteral("1"), false));

    const QStringList order { QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("C-1"),
        QStringLiteral("B-1") };
    QCOMPARE(codesOf(m_list->summaries()), order);
    const QJsonObject first = m_list->summaries().at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("unit_code")).toString(), QStringLiteral("U-E"));
    QCOMPARE(first.value(QStringLiteral("patient_name")).toString(), QStringLiteral("Resident A-1"));
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_proxy->sourceModel(), m_model.get());
    QVERIFY2(m_detailsAsked.isEmpty() && m_recordsSaved == 0, "a cached list writes and asks for nothing");

    // A page that arrives replaces its cached version alone.
    QVERIFY(cachePage(2, listPage(QStringLiteral("D"), 1, 2)));
    QVERIFY(!m_list->merge(QStringLiteral("2"), true));
    QCOMPARE(codesOf(m_list->summaries()),
        QStringList({ QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("C-1"),
            QStringLiteral("D-1"), QStringLiteral("D-2") }));
    QCOMPARE(m_model->rowCount(), 5);
    QTRY_COMPARE(m_recordsSaved, 1);
}

void TestResidentList::pageArrivingAfterCachedPagesWentIsMergedWithTheRest_data()
{
    QTest::addColumn<QList<int>>("deleted"); // cached pages deleted after the list was read
    QTest::addColumn<int>("arrived");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("page 2 went, page 3 arrives")
        << QList<int> { 2 } << 3
        << QStringList { QStringLiteral("P1-1"), QStringLiteral("P1-2"), QStringLiteral("N-1"),
               QStringLiteral("N-2") };
    QTest::newRow("page 3 went, page 2 arrives")
        << QList<int> { 3 } << 2
        << QStringList { QStringLiteral("P1-1"), QStringLiteral("P1-2"), QStringLiteral("N-1"),
               QStringLiteral("N-2") };
    QTest::newRow("pages 2 and 3 went, page 1 arrives")
        << QList<int> { 2, 3 } << 1 << QStringList { QStringLiteral("N-1"), QStringLiteral("N-2") };
    QTest::newRow("page 1 went, page 2 arrives")
        << QList<int> { 1 } << 2
        << QStringList { QStringLiteral("N-1"), QStringLiteral("N-2"), QStringLiteral("P3-1"),
               QStringLiteral("P3-2") };
}

// The list was read with pages 1 to 3 cached; pages were deleted since (the list shrank, the data
// folder was cleared). The page that arrives is merged with the pages still cached, neither alone
// nor with the deleted ones.
void TestResidentList::pageArrivingAfterCachedPagesWentIsMergedWithTheRest()
{
    QFETCH(QList<int>, deleted);
    QFETCH(int, arrived);
    QFETCH(QStringList, codes);
    for (int page = 1; page <= 3; ++page)
        QVERIFY(cachePage(page, listPage(QStringLiteral("P%1").arg(page), 1, 2)));
    QVERIFY(m_list->merge(QStringLiteral("1"), false));
    QCOMPARE(m_model->rowCount(), 6);

    for (int page : deleted)
        QVERIFY(QFile::remove(data(QStringLiteral("residentList_%1.jbin").arg(page))));
    QVERIFY(cachePage(arrived, listPage(QStringLiteral("N"), 1, 2)));
    m_list->merge(QString::number(arrived), true);

    QCOMPARE(codesOf(m_list->summaries()), codes);
    QCOMPARE(m_model->rowCount(), codes.size());
    QTRY_COMPARE(m_recordsSaved, 1);
}

void TestResidentList::arrivedPageIsAnnouncedOnceItsRecordsAreWritten_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("detailsAsked");
    QTest::newRow("page 1: details prefetched") << 1 << true;
    QTest::newRow("page 2") << 2 << false;
}

void TestResidentList::arrivedPageIsAnnouncedOnceItsRecordsAreWritten()
{
    QFETCH(int, page);
    QFETCH(bool, detailsAsked);
    QVERIFY(cachePage(page, listPage(QStringLiteral("R"), 1, 3)));

    QVERIFY2(!m_list->merge(QString::number(page), true), "announced only once the records are written");
    QCOMPARE(codesOf(m_list->summaries()),
        QStringList({ QStringLiteral("R-1"), QStringLiteral("R-2"), QStringLiteral("R-3") }));

    QTRY_COMPARE(m_recordsSaved, 1);
    for (int n = 1; n <= 3; ++n) {
        const QJsonDocument record
            = FileManager::loadJson(data(QStringLiteral("residents/R-%1.jbin").arg(n)), true);
        QCOMPARE(
            record.object().value(QStringLiteral("patient_code")).toString(), QStringLiteral("R-%1").arg(n));
    }
    QCOMPARE(m_detailsAsked.size(), detailsAsked ? 3 : 0);
    for (const DetailsCall &call : m_detailsAsked)
        QCOMPARE(call.priority, TotalSync);
}

void TestResidentList::nextPageUntilTheCountIsCovered_data()
{
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("asked"); // the page asked for next; empty when none
    QTest::addColumn<bool>("removed"); // the cached page 3 was deleted
    QTest::newRow("count not covered") << 1 << "120"
                                       << "2" << false;
    QTest::newRow("covered: page beyond dropped") << 2 << "100"
                                                  << "" << true;
    QTest::newRow("covered exactly by the cache") << 3 << "101"
                                                  << "" << false;
    QTest::newRow("no count: pages kept") << 2 << ""
                                          << "" << false;
}

void TestResidentList::nextPageUntilTheCountIsCovered()
{
    QFETCH(int, lastPage);
    QFETCH(QString, count);
    QFETCH(QString, asked);
    QFETCH(bool, removed);
    for (int page = 1; page <= 3; ++page)
        QVERIFY(cachePage(page, listPage(QStringLiteral("P%1").arg(page), 1, page < 3 ? 50 : 1)));

    QCOMPARE(m_list->nextPage(lastPage, count), removed);

    QCOMPARE(m_pagesAsked.calls.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty()) {
        QCOMPARE(m_pagesAsked.calls.at(0).priority, MidHigh);
        QCOMPARE(m_pagesAsked.calls.at(0).process, PATIENT_LIST);
        QCOMPARE(m_pagesAsked.calls.at(0).args.at(0), asked);
    }
    QCOMPARE(QFile::exists(data(QStringLiteral("residentList_3.jbin"))), !removed);
}

// A fresh first page asks for the details of every resident of every cached page at TotalSync,
// once each and in the list's order, after their records are written: the arrived page's anew,
// another page's only when its resident has no detail file yet (one written from its details
// reply stays). A later page asks for none.
void TestResidentList::freshFirstPagePrefetchesEveryCachedResident()
{
    QVERIFY(cachePage(2, listPage(QStringLiteral("B"), 1, 2)));
    QJsonArray tenth { resident(QStringLiteral("C-1")), resident(QStringLiteral("A-1")) };
    QVERIFY(cachePage(10, envelope(QStringLiteral("patientData"), tenth)));
    QVERIFY(saveEncrypted(data(QStringLiteral("residents/B-1.jbin")),
        QJsonDocument(resident(QStringLiteral("B-1"), QStringLiteral("From its details reply")))));
    QVERIFY(m_list->merge(QStringLiteral("2"), false));
    QVERIFY(cachePage(1, listPage(QStringLiteral("A"), 1, 3)));

    QVERIFY(!m_list->merge(QStringLiteral("1"), true));
    QTRY_COMPARE(m_recordsSaved, 1);
    QTRY_COMPARE(m_detailsAsked.size(), 6);
    QStringList asked;
    for (const DetailsCall &call : m_detailsAsked) {
        QCOMPARE(call.priority, TotalSync);
        asked << call.code;
    }
    QCOMPARE(asked,
        QStringList({ QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-3"),
            QStringLiteral("C-1"), QStringLiteral("B-1"), QStringLiteral("B-2") }));
    for (const QString &code : asked)
        QVERIFY2(QFile::exists(data(QStringLiteral("residents/%1.jbin").arg(code))), qPrintable(code));
    QCOMPARE(FileManager::loadJson(data(QStringLiteral("residents/B-1.jbin")), true)
                 .object()
                 .value(QStringLiteral("name"))
                 .toString(),
        QStringLiteral("From its details reply"));

    m_detailsAsked.clear();
    QVERIFY(cachePage(2, listPage(QStringLiteral("B"), 1, 2)));
    QVERIFY(!m_list->merge(QStringLiteral("2"), true));
    QTRY_COMPARE(m_recordsSaved, 2);
    QVERIFY(m_detailsAsked.isEmpty());
}

// A long prefetch leaves the GUI thread to the pages every few milliseconds: an event posted
// while it runs (the user's tap) is handled long before the last resident is asked for.
void TestResidentList::prefetchLetsTheEventLoopRunBetweenSlices()
{
    for (int page = 2; page <= 4; ++page)
        QVERIFY(cachePage(page, listPage(QStringLiteral("P%1").arg(page), 1, 50)));
    QVERIFY(m_list->merge(QStringLiteral("2"), false));
    QVERIFY(cachePage(1, listPage(QStringLiteral("P1"), 1, 50)));
    m_detailsCostMs = 2;

    QVERIFY(!m_list->merge(QStringLiteral("1"), true));
    QTRY_COMPARE(m_recordsSaved, 1);
    int askedWhenTheTapRan = -1;
    QTimer::singleShot(0, [&] { askedWhenTheTapRan = m_detailsAsked.size(); });
    QTRY_COMPARE_WITH_TIMEOUT(m_detailsAsked.size(), 200, 20000);
    QVERIFY2(askedWhenTheTapRan >= 0 && askedWhenTheTapRan < 50,
        qPrintable(QStringLiteral("the tap ran after %1 residents").arg(askedWhenTheTapRan)));
}

// A newer first page arriving while the prefetch of the last one still runs replaces it: the
// prefetch starts again with the newer page's first resident and leaves none of the list out.
void TestResidentList::newerFirstPageStartsThePrefetchAgainFromItsFirstResident()
{
    for (int page = 2; page <= 4; ++page)
        QVERIFY(cachePage(page, listPage(QStringLiteral("P%1").arg(page), 1, 50)));
    QVERIFY(m_list->merge(QStringLiteral("2"), false));
    QVERIFY(cachePage(1, listPage(QStringLiteral("OLD"), 1, 50)));
    // Each resident takes a slice of its own, so the prefetch turns back to the event loop after
    // every one; and none is asked for while a page's records are being written.
    m_detailsCostMs = ResidentPrefetch::kSliceMs;
    m_detailsAwaitWrites = true;
    QVERIFY(!m_list->merge(QStringLiteral("1"), true));
    QTRY_COMPARE(m_recordsSaved, 1);

    // The newer page arrives a few residents into the prefetch. Its records are written before
    // the prefetch's next resident is asked for, and the end of that write is handled at the next
    // turn of the event loop, with nearly 200 residents of the old run left.
    QVERIFY(cachePage(1, listPage(QStringLiteral("NEW"), 1, 3)));
    QVERIFY(!m_list->merge(QStringLiteral("1"), true));
    QTRY_COMPARE_WITH_TIMEOUT(m_recordsSaved, 2, 15000);
    m_detailsCostMs = 0;
    m_detailsAwaitWrites = false;
    QStringList expected;
    for (int n = 1; n <= 3; ++n)
        expected << QStringLiteral("NEW-%1").arg(n);
    for (int page = 2; page <= 4; ++page)
        for (int n = 1; n <= 50; ++n)
            expected << QStringLiteral("P%1-%2").arg(page).arg(n);
    QTRY_COMPARE(m_detailsAsked.last().code, expected.last());

    QStringList asked;
    for (const DetailsCall &call : m_detailsAsked)
        asked << call.code;
    // The first run was cut short (it never reached the list's end)...
    QCOMPARE(asked.count(expected.last()), 1);
    QVERIFY(asked.size() >= expected.size());
    // ...and the second asked for every resident of the newer list, from its first.
    QCOMPARE(asked.mid(asked.size() - expected.size()), expected);
}

// Two fresh first pages in a row whose record writes end in the other order: the prefetch runs
// for the newer list, and the older page's writes ending last do not start it again with the
// older list.
void TestResidentList::olderFirstPageEndingLastLeavesThePrefetchToTheNewer()
{
    HeldTasks held;
    makeList(held.runner());
    QVERIFY(cachePage(2, listPage(QStringLiteral("P2"), 1, 2)));
    QVERIFY(m_list->merge(QStringLiteral("2"), false));
    QVERIFY(cachePage(1, listPage(QStringLiteral("OLD"), 1, 2)));
    QVERIFY(!m_list->merge(QStringLiteral("1"), true));
    const int olderTasks = held.tasks.size();
    QVERIFY(cachePage(1, listPage(QStringLiteral("NEW"), 1, 2)));
    QVERIFY(!m_list->merge(QStringLiteral("1"), true));

    held.runFrom(olderTasks);
    QTRY_COMPARE(m_recordsSaved, 1);
    const QStringList newer { QStringLiteral("NEW-1"), QStringLiteral("NEW-2"), QStringLiteral("P2-1"),
        QStringLiteral("P2-2") };
    QCOMPARE(codesAsked(), newer);

    held.runAll();
    QTRY_COMPARE(m_recordsSaved, 2);
    QCOMPARE(codesAsked(), newer);
}

// Another page's record is written by a fresh first page only where its resident has no detail
// file: one of the resident's own records still waiting to be written (its details reply, queued
// behind an earlier write of the file) is newer and lands, not the list's copy.
void TestResidentList::otherPagesRecordNeverReplacesANewerOneWaiting()
{
    HeldTasks held;
    makeList(held.runner());
    QVERIFY(cachePage(2, listPage(QStringLiteral("B"), 1, 2)));
    QVERIFY(m_list->merge(QStringLiteral("2"), false));
    const QString record = QStringLiteral("residents/B-1.jbin");
    m_cache->saveLater(QJsonDocument(resident(QStringLiteral("B-1"), QStringLiteral("Older reply"))), record);
    m_cache->saveLater(QJsonDocument(resident(QStringLiteral("B-1"), QStringLiteral("Newer reply"))), record);

    QVERIFY(cachePage(1, listPage(QStringLiteral("A"), 1, 2)));
    QVERIFY(!m_list->merge(QStringLiteral("1"), true));
    // The list's writes go while the earlier write of the reply is still under way.
    held.runFrom(1);
    held.runAll();
    QTRY_COMPARE(m_recordsSaved, 1);

    QCOMPARE(nameIn(record), QStringLiteral("Newer reply"));
    QCOMPARE(nameIn(QStringLiteral("residents/B-2.jbin")), QStringLiteral("Resident B-2"));
    QCOMPARE(nameIn(QStringLiteral("residents/A-1.jbin")), QStringLiteral("Resident A-1"));
}

void TestResidentList::recordSavedAfterThePageArrivedStays_data()
{
    QTest::addColumn<bool>("atOnce"); // the reply's record written at once, or off the GUI thread
    QTest::addColumn<int>("page");
    QTest::newRow("written at once, page 2") << true << 2;
    QTest::newRow("written later, page 2") << false << 2;
    QTest::newRow("written at once, page 1") << true << 1;
    QTest::newRow("written later, page 1") << false << 1;
}

// A resident's details reply arriving after its list page (while the page's records are still on
// their way to the disk) is the newer record: it is what the resident's file holds in the end.
void TestResidentList::recordSavedAfterThePageArrivedStays()
{
    QFETCH(bool, atOnce);
    QFETCH(int, page);
    HeldTasks held;
    makeList(held.runner());
    QVERIFY(cachePage(page, listPage(QStringLiteral("R"), 1, 3)));
    QVERIFY(!m_list->merge(QString::number(page), true));

    const QString record = QStringLiteral("residents/R-2.jbin");
    const QJsonDocument reply(resident(QStringLiteral("R-2"), QStringLiteral("From its details reply")));
    if (atOnce)
        m_cache->save(reply, record);
    else
        m_cache->saveLater(reply, record);
    held.runAll();
    QTRY_COMPARE(m_recordsSaved, 1);

    QCOMPARE(nameIn(record), QStringLiteral("From its details reply"));
    QCOMPARE(nameIn(QStringLiteral("residents/R-1.jbin")), QStringLiteral("Resident R-1"));
    QCOMPARE(nameIn(QStringLiteral("residents/R-3.jbin")), QStringLiteral("Resident R-3"));
}

void TestResidentList::totalSyncAsksForOnePageOfDetails()
{
    QVERIFY(cachePage(1, listPage(QStringLiteral("A"), 1, 50)));
    QVERIFY(cachePage(2, listPage(QStringLiteral("B"), 1, 3)));
    QVERIFY(m_list->merge(QStringLiteral("1"), false));

    m_list->totalSync(2);
    QCOMPARE(m_detailsAsked.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m_detailsAsked.at(i).code, QStringLiteral("B-%1").arg(i + 1));
        QCOMPARE(m_detailsAsked.at(i).priority, HighDynamicSync);
    }

    m_detailsAsked.clear();
    m_list->totalSync(1);
    QCOMPARE(m_detailsAsked.size(), 50);
    QCOMPARE(m_detailsAsked.first().code, QStringLiteral("A-1"));
    QCOMPARE(m_detailsAsked.last().code, QStringLiteral("A-50"));
    for (const DetailsCall &call : m_detailsAsked)
        QCOMPARE(call.priority, TotalSync);
}

QTEST_MAIN(TestResidentList)
#include "tst_residentlist.moc"
