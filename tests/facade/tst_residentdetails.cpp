// What the resident page shows of a record, by priority, and the order pages a total sync asks
// for: the record helper alone, with a recorder in place of the request queue.
#include "asyncdownloader.h"
#include "logcapture.h"
#include "orderstestenv.h"
#include "queuerecorder.h"
#include "residentdetails.h"
#include "residentfiles.h"

#include <QtTest>

using namespace ResidentFiles;

// Registering Delivery lets it serve as a QTest column type through addColumn and QFETCH.
Q_DECLARE_METATYPE(ResidentDetails::Delivery)

class TestResidentDetails : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, and before each of its data rows, so every row gets a fresh
    // data folder and an empty call recorder.
    void init();
    void cleanup();
    void viewByPriority_data();
    void viewByPriority();
    void totalSyncAsksForMissingOrderPages();
    void cachedRecordNeedsAUsableNonEmptyFile_data();
    void cachedRecordNeedsAUsableNonEmptyFile();
    void deliveryToTheOpenResident_data();
    void deliveryToTheOpenResident();

private:
    std::unique_ptr<OrdersTestEnv> m_env;
    std::unique_ptr<AsyncDownloader> m_downloader;
    // Built in init on the env's data folder, the recorder's queue and the downloader.
    std::unique_ptr<ResidentDetails> m_details;
    // A plain member kept for the whole run; init clears the calls it recorded so that each row
    // starts counting from zero.
    QueueRecorder m_queue;
};

void TestResidentDetails::init()
{
    m_env = std::make_unique<OrdersTestEnv>();
    m_downloader = std::make_unique<AsyncDownloader>(m_env->dataDir());
    m_queue.calls.clear();
    m_details
        = std::make_unique<ResidentDetails>(CacheFolder(m_env->dataDir()), m_queue.queue(), *m_downloader);
}

void TestResidentDetails::cleanup()
{
    // m_details goes first because it was built on the downloader and the env's folder; the env,
    // which owns that folder, goes last.
    m_details.reset();
    m_downloader.reset();
    m_env.reset();
}

void TestResidentDetails::viewByPriority_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("shown");
    // Priorities other than TotalSync fill in the whole view. TotalSync fills in only the resident
    // code.
    QTest::newRow("High") << int(High) << true;
    QTest::newRow("MidHigh") << int(MidHigh) << true;
    QTest::newRow("HighDynamicSync") << int(HighDynamicSync) << true;
    QTest::newRow("TotalSync") << int(TotalSync) << false;
}

void TestResidentDetails::viewByPriority()
{
    QFETCH(int, priority);
    QFETCH(bool, shown);
    // Every order page cached, as a total sync's prefetch leaves them; the view asks for nothing.
    for (const char *code : { "PG1", "PG2" })
        QVERIFY(saveEncrypted(m_env->dataDir() + QStringLiteral("forms/%1.jbin").arg(QLatin1String(code)),
            orderPage({}, QString(), QStringLiteral("{}"))));
    // A resident P1 named Ada with two allergies and two order pages. The view is expected to show
    // room "12" from this record.
    const QJsonObject record = resident(QStringLiteral("P1"), QStringLiteral("Ada"),
        { QStringLiteral("Penicillin"), QStringLiteral("Latex") },
        { page(QStringLiteral("PG1")), page(QStringLiteral("PG2")) });

    // View takes the whole record document and the priority. Because every page is cached, it
    // queues nothing at any priority.
    const ResidentView view = m_details->view(QJsonDocument(record), Priority(priority));

    QCOMPARE(view.code, QStringLiteral("P1"));
    QVERIFY(m_queue.calls.isEmpty());
    if (!shown) {
        QVERIFY(view.card.isEmpty());
        QVERIFY(view.allergies.isEmpty());
        QVERIFY(view.orders.isEmpty());
        QVERIFY(view.metaDataText.isEmpty());
        QVERIFY(view.metaData.isEmpty());
        return;
    }
    QCOMPARE(view.card.value(QStringLiteral("patientName")).toString(), QStringLiteral("Ada"));
    QCOMPARE(view.card.value(QStringLiteral("patientRoomNum")).toString(), QStringLiteral("12"));
    QCOMPARE(view.allergies, QStringList({ QStringLiteral("Penicillin"), QStringLiteral("Latex") }));
    QCOMPARE(view.orders.size(), 2);
    QCOMPARE(view.orders.at(0).toObject().value(QStringLiteral("page_info_code")).toString(),
        QStringLiteral("PG1"));
    QCOMPARE(view.orders.at(1).toObject().value(QStringLiteral("page_info_code")).toString(),
        QStringLiteral("PG2"));
    // Each order entry the view returns carries sync "1".
    QCOMPARE(view.orders.at(0).toObject().value(QStringLiteral("sync")).toString(), QStringLiteral("1"));
    const QJsonObject metadata = record.value(QStringLiteral("metadata")).toObject();
    QCOMPARE(view.metaData, metadata);
    // metaDataText is the record's metadata written as compact JSON, the same object as
    // view.metaData.
    QCOMPARE(view.metaDataText, QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)));
}

void TestResidentDetails::totalSyncAsksForMissingOrderPages()
{
    QVERIFY(saveEncrypted(m_env->dataDir() + QStringLiteral("forms/CACHED.jbin"),
        orderPage({}, QString(), QStringLiteral("{}"))));
    // Four pages: one cached, one missing, one code that leaves the forms folder, and an empty
    // code. Only the missing page should be requested.
    const QJsonDocument record(resident(QStringLiteral("P1"), QString(), {},
        { page(QStringLiteral("CACHED")), page(QStringLiteral("MISSING")), page(QStringLiteral("../up")),
            page(QString()) }));

    m_details->view(record, TotalSync);
    QVERIFY2(m_queue.calls.isEmpty(), "the view asks for nothing");

    // Prefetching at High asks for nothing, even though MISSING is absent.
    m_details->prefetch(record, High);
    QVERIFY2(m_queue.calls.isEmpty(), "only a total sync prefetches order pages");

    m_details->prefetch(record, TotalSync);
    QCOMPARE(m_queue.calls.size(), 1);
    QCOMPARE(m_queue.calls.at(0).priority, TotalSync);
    QCOMPARE(m_queue.calls.at(0).process, PATIENT_ORDER_DETAILS_PRESCRIPTION);
    // The request's first two arguments are the resident code and then the page code. "../up" and
    // the empty code produce no request.
    QCOMPARE(
        m_queue.calls.at(0).args.mid(0, 2), QStringList({ QStringLiteral("P1"), QStringLiteral("MISSING") }));
}

void TestResidentDetails::cachedRecordNeedsAUsableNonEmptyFile_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("cache"); // "none", "empty object", "record"
    QTest::addColumn<bool>("found");
    // The cache column chooses what is written before the lookup: nothing for "none", an empty
    // JSON object, or the full record.
    QTest::newRow("cached") << "P1"
                            << "record" << true;
    QTest::newRow("no file") << "P1"
                             << "none" << false;
    QTest::newRow("empty record") << "P1"
                                  << "empty object" << false;
    // The record is written where a naive join of "../P1" would point, yet cachedRecord must still
    // refuse the code.
    QTest::newRow("code leaves the folder") << "../P1"
                                            << "record" << false;
}

void TestResidentDetails::cachedRecordNeedsAUsableNonEmptyFile()
{
    QFETCH(QString, code);
    QFETCH(QString, cache);
    QFETCH(bool, found);
    // The file a careless join of the code would read: "residents/../P1.jbin" is "P1.jbin".
    const QString file = QDir::cleanPath(m_env->dataDir() + QStringLiteral("residents/%1.jbin").arg(code));
    const QJsonObject record = resident(QStringLiteral("P1"));
    if (cache == QLatin1String("record"))
        QVERIFY(saveEncrypted(file, QJsonDocument(record)));
    else if (cache == QLatin1String("empty object"))
        QVERIFY(saveEncrypted(file, QJsonDocument(QJsonObject())));

    const QJsonDocument cached = m_details->cachedRecord(code, High);

    // A miss is returned as a null document; a file holding an empty object also counts as a miss.
    QCOMPARE(cached.isNull(), !found);
    if (found)
        QCOMPARE(cached.object(), record);
}

void TestResidentDetails::deliveryToTheOpenResident_data()
{
    using Delivery = ResidentDetails::Delivery;
    QTest::addColumn<QString>("recordCode");
    QTest::addColumn<int>("priority");
    QTest::addColumn<Delivery>("expected");
    // The table maps the opened resident and the sync priority to a delivery: High opens the page,
    // MidHigh and DynamicSync show it, HighDynamicSync updates values quietly, and TotalSync keeps
    // it without showing.
    QTest::newRow("opened: shown and the details page opens") << "P1" << int(High) << Delivery::Opened;
    QTest::newRow("refresh: shown") << "P1" << int(MidHigh) << Delivery::Shown;
    QTest::newRow("background refresh: shown") << "P1" << int(DynamicSync) << Delivery::Shown;
    QTest::newRow("quiet refresh: values only") << "P1" << int(HighDynamicSync) << Delivery::Quiet;
    QTest::newRow("total sync: nothing shown") << "P1" << int(TotalSync) << Delivery::Kept;
    // A record for another resident, or one with no code, is passed by whatever its priority.
    QTest::newRow("another resident") << "P2" << int(High) << Delivery::PassedBy;
    QTest::newRow("another resident at total sync") << "P2" << int(TotalSync) << Delivery::PassedBy;
    QTest::newRow("a record without code") << "" << int(High) << Delivery::PassedBy;
}

void TestResidentDetails::deliveryToTheOpenResident()
{
    QFETCH(QString, recordCode);
    QFETCH(int, priority);
    QFETCH(ResidentDetails::Delivery, expected);
    // The record holds only metadata.patient_code. The same code is also passed as the synced
    // code, and P1 is passed as the opened resident.
    const QJsonDocument record(QJsonObject {
        { QStringLiteral("metadata"), QJsonObject { { QStringLiteral("patient_code"), recordCode } } } });
    // Captures log output from the delivery call so that the mismatch message can be checked
    // below.
    LogCapture log;
    const ResidentDetails::Delivery delivery
        = ResidentDetails::delivery(record, recordCode, QStringLiteral("P1"), Priority(priority));
    QCOMPARE(int(delivery), int(expected));
    // The mismatch line, naming both the opened and the synced code, is logged exactly when the
    // record is passed by. For the record with no code, the line ends right after "synced:".
    QCOMPARE(log.contains(QStringLiteral("patient code missmatch, opened:P1, synced:") + recordCode),
        expected == ResidentDetails::Delivery::PassedBy);
}

QTEST_MAIN(TestResidentDetails)
#include "tst_residentdetails.moc"
