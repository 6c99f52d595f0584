// The send queue against a stand-in care server: the request, the outcomes, the order of
// sending, and the resume of archived orders. The queue's own behaviour is tested on a queue
// of its own; what depends on the page files goes through the order manager.
#include "epaperstats.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "filemanager.h"
#include "logcapture.h"
#include "orderrequest.h"
#include "ordersendqueue.h"
#include "orderstestenv.h"
#include "restartnotifier.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Response = FakeCareServer::Response;

} // namespace

// Registers Response with the meta-type system so that outcomes_data can hold it in a QTest column
// and outcomes can read it back with QFETCH.
Q_DECLARE_METATYPE(FakeCareServer::Response)

class TestSendQueue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestEnvelopeAndExactBody();
    void emptySettingsKeepTheirHeaders();
    void outcomes_data();
    void outcomes();
    void pagesGoOneAfterAnother();
    void resumeSkipsOpenAndQueuedOrders();
    void resendSuccessDoesNotReportToEditor();
    void inkWrittenWhileQueuedSurvives_data();
    void inkWrittenWhileQueuedSurvives();
    void pageSavedTwiceWhileQueued_data();
    void pageSavedTwiceWhileQueued();
    void inkCommittedAfterAnOrderOutlivesIt();
    void stalledTransferTimesOutWhileOnline();
    void wifiOffEndsOrderInFlight();
    void admissionPagesAndBook_data();
    void admissionPagesAndBook();
    void residentDataStaysOutOfTheLog();
    void formItems_data();
    void formItems();
    void idleQueueTicks();
    void resumeSkipsOpenAndLockedBooks();
    void orderInFlightIsSentAgainAfterRestart();

private:
    // Every page file the tests write or check sits in the environment's prescription folder: ink
    // (.sbin), page info (.bbin), metadata (.mbin), ink open for editing (.swbin) and the queue
    // marker (.lock).
    QString base(const QString &name) const { return m_env->prescriptionDir() + QLatin1Char('/') + name; }
    // Opens the server page code, writes one stroke at y and saves it.
    void writeAndSave(const QString &code, int y);
    // A queue of its own, online, whose judged replies waitForReplies counts.
    OrderSendQueue *standAloneQueue();
    // Queues a prescription page whose body carries only its page info code.
    void queuePage(OrderSendQueue *queue, const QString &code);
    // Waits for n more replies to be judged.
    bool waitForReplies(int n);
    // Lays an archived prescription order on disk without going through the manager. Its page info
    // carries the name as page_info_code and its metadata carries the patient code, which is what
    // resumeArchivedOrders later sends and reports.
    void archive(const QString &name, const QString &patientCode);

    OrdersTestEnv *m_env = nullptr;
    FakeCareServer *m_server = nullptr;
    TransactionManager *m_manager = nullptr;
    OrderSendQueue *m_queue = nullptr;
    // Records every changeInternetState emission, from the manager after init and from the queue
    // once standAloneQueue has run. waitForReplies counts its ONLINE and OFFLINE entries as judged
    // replies.
    QSignalSpy *m_states = nullptr;
    // Judged replies already consumed by earlier waitForReplies calls, so each call waits only for
    // replies that are new.
    int m_judged = 0;
};

// Runs before every test function and builds everything anew, so no setting, file, server reply or
// spy carries over from one test to the next.
void TestSendQueue::init()
{
    m_env = new OrdersTestEnv;
    m_server = new FakeCareServer;
    QVERIFY(m_server->start());
    // Tests that set no reply of their own get an accepting server.
    m_server->setDefaultResponse(Response::accepted());
    // The stored URL already carries a query of its own, yet requestEnvelopeAndExactBody expects
    // the raw query to be exactly "action=createOrder", so the send path must not keep
    // "token=old&x=1".
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL),
        m_server->url().toString() + QStringLiteral("?token=old&x=1"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(USER_CODE), QStringLiteral("U42"));
    m_manager = new TransactionManager(m_env->dataDir());
    m_manager->setImgDimension(0.51282054f, 0.49786323f);
    // Resume sends only while this text is the connected text: resumeSkipsOpenAndQueuedOrders
    // shows that a time stamp here makes resumeArchivedOrders send nothing.
    m_manager->setLastInternetDown(QStringLiteral("Internet is Connected"));
    m_states = new QSignalSpy(m_manager, &TransactionManager::changeInternetState);
    m_judged = 0;
}

// The spy is deleted before the object it watches. init never assigns m_queue, so it is reset
// here; otherwise the next test's cleanup would delete the same queue a second time.
void TestSendQueue::cleanup()
{
    delete m_states;
    delete m_queue;
    m_queue = nullptr;
    delete m_manager;
    delete m_server;
    delete m_env;
}

// Swaps the spy over to the queue, so waitForReplies counts the queue's states and not the
// manager's. m_judged goes back to zero to match the new, empty spy. The queue belongs to the test
// until cleanup deletes it.
OrderSendQueue *TestSendQueue::standAloneQueue()
{
    m_queue = new OrderSendQueue;
    // Gives the queue the same connected text that init gives the manager.
    m_queue->setConnectionText(QStringLiteral("Internet is Connected"));
    delete m_states;
    m_states = new QSignalSpy(m_queue, &OrderSendQueue::changeInternetState);
    m_judged = 0;
    return m_queue;
}

// The body is only "page_info_code=<code>", so the fake server's bodyItem can recover the order in
// which pages went out. The ink path is only named here; this helper does not create the file.
void TestSendQueue::queuePage(OrderSendQueue *queue, const QString &code)
{
    queue->addOrder(OrderRequest::build(), "page_info_code=" + code.toUtf8(), PRESCRIPTION,
        base(code + QStringLiteral(".sbin")), code, false, false);
}

// Each pass counts ONLINE and OFFLINE over the whole spy, so SYNC_UPLOAD and SYNC_FINISHED entries
// never count. For example, with m_judged at 1 and n at 2, the target is 3. The loop polls in 100
// ms waits for up to 10 s. m_judged takes the actual count, so a reply beyond the target makes the
// call return false.
bool TestSendQueue::waitForReplies(int n)
{
    auto judged = [this]() {
        int count = 0;
        for (const QList<QVariant> &state : *m_states) {
            const int value = state.at(0).toInt();
            count += (value == ONLINE || value == OFFLINE) ? 1 : 0;
        }
        return count;
    };
    const int target = m_judged + n;
    QElapsedTimer timer;
    timer.start();
    while (judged() < target && timer.elapsed() < 10000)
        m_states->wait(100);
    m_judged = judged();
    return m_judged == target;
}

// Opens the page for patient P1 with its page info code, draws one stroke from x 100 to x 200 at
// height y, and sends it as an order. The tests count such a stroke as two comma-led points in the
// ink file.
void TestSendQueue::writeAndSave(const QString &code, int y)
{
    m_manager->onSyncPrescriptionViewed(QStringLiteral("{\"patient_code\":\"P1\"}"), code,
        QJsonObject { { QStringLiteral("page_info_code"), code } });
    m_manager->epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
    m_manager->epaper_tablet_event(QPoint(200, y), QEvent::TabletRelease);
    m_manager->onSendPrescriptionOrder();
}

void TestSendQueue::archive(const QString &name, const QString &patientCode)
{
    QDir().mkpath(m_env->prescriptionDir());
    // Two comma-led points. The order's file_data is this ink without its leading comma, i.e. "1
    // 1,2 2".
    QVERIFY(writeFileBytes(base(name + QStringLiteral(".sbin")), ",1 1,2 2"));
    QVERIFY(FileManager::saveFile(
        QJsonDocument(QJsonObject { { QStringLiteral("page_info_code"), name } }).toJson(),
        base(name + QStringLiteral(".bbin")), true));
    QVERIFY(FileManager::saveFile(QStringLiteral("{\"patient_code\":\"%1\"}").arg(patientCode).toUtf8(),
        base(name + QStringLiteral(".mbin")), true));
}

// Pins the whole request: method, path, query, the eight headers and their order, and the body
// byte for byte. Settings holding spaces and slashes check percent-encoding; for example "F 1"
// becomes F%201, "U/7" becomes U%2F7, and "B 2/P 9" becomes B%202%2FP%209.
void TestSendQueue::requestEnvelopeAndExactBody()
{
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(FACILITY_CODE), QStringLiteral("F 1"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(ROLE_TYPE), QStringLiteral("N"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(UNIT_CODE), QStringLiteral("U/7"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(TIME_ZONE), QStringLiteral("America/Toronto"));
    // The stored statistic is "187", yet the body expects battery_health=87. formItems covers more
    // cases.
    epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(BATTERY_HEALTH), QStringLiteral("187"));
    QDir().mkpath(m_env->prescriptionDir());
    const QString sbin = base(QStringLiteral("PIC5.sbin"));
    // The leading space, the leading comma and the trailing newline are all absent from the
    // expected file_data "1 2,3 4".
    QVERIFY(writeFileBytes(sbin, " ,1 2,3 4\n"));
    const QJsonObject info { { QStringLiteral("page_info_code"), QStringLiteral("PIC5") },
        { QStringLiteral("page_address"), QStringLiteral("B 2/P 9") },
        { QStringLiteral("paper_type_code"), QStringLiteral("PT7") },
        { QStringLiteral("page_trn_dt"), QStringLiteral("2021-02-04 03:14:14") },
        { QStringLiteral("user_code"), QStringLiteral("U42") } };
    QVERIFY(FileManager::saveFile(
        QJsonDocument(info).toJson(QJsonDocument::Compact), base(QStringLiteral("PIC5.bbin")), true));
    // The '+', '=', '&' and '?' here must be percent-encoded in the body, or the metadata field
    // would split or change when decoded.
    const QByteArray meta = "{\"patient_code\":\"P1\",\"note\":\"2+2=4 & more?\"}";
    QVERIFY(FileManager::saveFile(meta, base(QStringLiteral("PIC5.mbin")), true));

    m_manager->createPrescriptionOrder(sbin);
    QVERIFY(waitForReplies(1));
    QCOMPARE(m_server->requestCount(), 1);
    const FakeCareServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/api/index.php"));
    QCOMPARE(request.rawQuery, QByteArray("action=createOrder"));

    // seen collects the matching headers lowercased and in the order they arrive. Comparing it
    // with this list therefore checks, in one step, that each header is present, that none is
    // repeated and that they come in this order.
    const QList<QByteArray> eight { "appname", "appver", "vertype", "machinecode", "machinetime", "timezone",
        "macaddress", "ostype" };
    QList<QByteArray> seen;
    for (const auto &header : request.headers) {
        if (eight.contains(header.first.toLower()))
            seen << header.first.toLower();
    }
    QCOMPARE(seen, eight);
    // The header values are compared literally, except machinetime. machinetime depends on the
    // clock, so it is only parsed with TIME_STAMP_FORMAT.
    QCOMPARE(request.header("appname"), QByteArray("Vardeon"));
    QCOMPARE(request.header("appver"), QByteArray("1.0.198 MVP"));
    QCOMPARE(request.header("vertype"), QByteArray("MVP"));
    QCOMPARE(request.header("machinecode"), QByteArray("4f1c2a7e-test-device"));
    QVERIFY(
        QDateTime::fromString(QString::fromUtf8(request.header("machinetime")), TIME_STAMP_FORMAT).isValid());
    QCOMPARE(request.header("timezone"), QByteArray("America/Toronto"));
    QCOMPARE(request.header("macaddress"), QByteArray("02:00:00:00:00:01"));
    QCOMPARE(request.header("ostype"), QByteArray("Zediv"));
    QCOMPARE(request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));

    // The field order is fixed. page_trn_dt shows the space and colons of the time stamp encoded
    // as %20 and %3A.
    const QByteArray expected
        = "machine_code=4f1c2a7e-test-device&user_code=U42&facility_code=F%201&role_type=N&page_info_code="
          "PIC5"
          "&page_address=B%202%2FP%209"
          "&metadata=%7B%22patient_code%22%3A%22P1%22%2C%22note%22%3A%222%2B2%3D4%20%26%20more%3F%22%7D"
          "&paper_type_code=PT7&file_data=1%202%2C3%204&patient_code=P1&unit_code=U%2F7"
          "&page_trn_dt=2021-02-04%2003%3A14%3A14&battery_health=87&with_patient=1&batch_code="
          "20210204031414523652"
          "&doctor_code=DC2020060808070001&is_verbal=1&is_stylus=1";
    QCOMPARE(request.body, expected);
    // A form decoder gets the resident's data back unchanged.
    QCOMPARE(request.bodyItem(QStringLiteral("metadata")).toUtf8(), meta);
}

// An empty time zone and an empty MAC address must still be sent as headers with empty values
// rather than dropped. Both presence and emptiness are checked.
void TestSendQueue::emptySettingsKeepTheirHeaders()
{
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(TIME_ZONE), QString());
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS), QString());
    archive(QStringLiteral("PIC6"), QStringLiteral("P1"));
    m_manager->createPrescriptionOrder(base(QStringLiteral("PIC6.sbin")));
    QVERIFY(waitForReplies(1));
    const FakeCareServer::Request request = m_server->requests().first();
    for (const QByteArray &header : { QByteArray("timezone"), QByteArray("macaddress") }) {
        QVERIFY2(request.hasHeader(header), header.constData());
        QCOMPARE(request.header(header), QByteArray());
    }
}

// Only an envelope whose success is exactly lowercase "yes" counts as accepted. "Yes", an HTTP 500
// whose body says yes, a body that is not JSON, a body cut off mid-way and no answer at all are
// each refused.
void TestSendQueue::outcomes_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("accepted");
    // The time-out that ends the order: short only where no answer comes, since it also covers
    // the connection, which an instrumented build on a busy machine makes slowly.
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("yes") << Response::envelope(QStringLiteral("yes")) << true << 30000;
    QTest::newRow("Yes") << Response::envelope(QStringLiteral("Yes")) << false << 30000;
    QTest::newRow("HTTP 500 carrying yes")
        << Response::httpError(500, "{\"success\":\"yes\"}") << false << 30000;
    QTest::newRow("not JSON") << Response::raw("<html>busy</html>") << false << 30000;
    QTest::newRow("connection closed mid-body")
        << Response::cut("{\"success\":\"yes\",\"message\":\"OK\"}") << false << 30000;
    // Only this row uses 500 ms, because nothing but the time-out ends it and 30 s would idle the
    // run.
    QTest::newRow("no answer") << Response::hanging() << false << 500;
}

// One saved page and one judged reply, checked from every side: the manager's state sequence, the
// editor signal, the lock, and the files left behind. An accepted order leaves an empty folder; a
// refused one leaves an archived order behind.
void TestSendQueue::outcomes()
{
    QFETCH(Response, response);
    QFETCH(bool, accepted);
    QFETCH(int, timeoutMs);
    m_server->setDefaultResponse(response);
    // Both time-outs take the row's value.
    m_manager->setOrderTimeouts(timeoutMs, timeoutMs);
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    QSignalSpy editor(m_manager, &TransactionManager::orderResponseHasError);
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    QSignalSpy discarded(m_manager, &TransactionManager::discardTransactionsRelates);
    QSignalSpy synced(m_manager, &TransactionManager::syncWithServer);

    writeAndSave(QStringLiteral("PIC1"), 100);
    QVERIFY(waitForReplies(1));
    const QString sbin = base(QStringLiteral("PIC1.sbin"));
    // The first state is SYNC_UPLOAD and the second is the verdict, whose second argument is
    // expected true in every row.
    QCOMPARE(m_states->at(0).at(0).toInt(), int(SYNC_UPLOAD));
    QCOMPARE(m_states->at(1).at(0).toInt(), int(accepted ? ONLINE : OFFLINE));
    QCOMPARE(m_states->at(1).at(1).toBool(), true);
    QCOMPARE(editor.size(), 1);
    // The editor gets exactly one report, carrying true when the order failed and false when it
    // was accepted.
    QCOMPARE(editor.first().first().toBool(), !accepted);
    // The lock is taken on the page's path without an extension, and it is released after either
    // outcome.
    QVERIFY(!TransactionLock::isLocked(base(QStringLiteral("PIC1"))));
    QVERIFY(!QFile::exists(base(QStringLiteral("PIC1.swbin"))));
    if (accepted) {
        QCOMPARE(success.size(), 1);
        QCOMPARE(success.first().first().toString(), QStringLiteral("PIC1"));
        QCOMPARE(discarded.size(), 1);
        QCOMPARE(discarded.first().first().toString(), sbin);
        // On success, every file of the page is gone, including .bbin and .mbin, and
        // discardTransactionsRelates names the ink path.
        QVERIFY(QDir(m_env->prescriptionDir()).entryList(QDir::Files).isEmpty());
        QCOMPARE(archived.size(), 0);
    } else {
        QCOMPARE(success.size(), 0);
        QCOMPARE(archived.size(), 1);
        QCOMPARE(archived.first().first().toString(), sbin);
        // On refusal, ink, page info and metadata stay as an archived order, which
        // resumeArchivedOrders can pick up later. The open-ink .swbin is gone, as checked above.
        QCOMPARE(QDir(m_env->prescriptionDir()).entryList(QDir::Files),
            (QStringList {
                QStringLiteral("PIC1.bbin"), QStringLiteral("PIC1.mbin"), QStringLiteral("PIC1.sbin") }));
    }
    // The drain is reported once.
    QTRY_COMPARE(synced.size(), 1);
    QCOMPARE(m_states->last().at(0).toInt(), int(SYNC_FINISHED));
}

// Three pages on a stand-alone queue with replies delayed by 150 ms. At each incoming request, the
// lambda records how many ONLINE states were already seen. The expected {0, 1, 2} means each page
// is sent only after the previous reply was judged, so at most one order is ever in flight.
void TestSendQueue::pagesGoOneAfterAnother()
{
    OrderSendQueue *queue = standAloneQueue();
    m_server->setDefaultResponse(Response::accepted().delayed(150));
    QSignalSpy synced(queue, &OrderSendQueue::syncWithServer);
    QSignalSpy sent(queue, &OrderSendQueue::prescriptionOrderSent);
    QList<int> repliesJudgedAtRequest;
    connect(m_server, &FakeCareServer::requestReceived, this, [&]() {
        int judged = 0;
        for (const QList<QVariant> &state : *m_states)
            judged += state.at(0).toInt() == ONLINE ? 1 : 0;
        repliesJudgedAtRequest << judged;
    });
    const QStringList pages { QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PC") };
    for (const QString &page : pages)
        queuePage(queue, page);
    QVERIFY(waitForReplies(3));
    QCOMPARE(repliesJudgedAtRequest, (QList<int> { 0, 1, 2 }));
    QStringList order;
    for (const FakeCareServer::Request &request : m_server->requests())
        order << request.bodyItem(QStringLiteral("page_info_code"));
    QCOMPARE(order, pages);
    QStringList settled;
    // completeBaseName turns each reported ink path such as ".../PA.sbin" into "PA", so the
    // settled order can be compared with the queued one.
    for (const QList<QVariant> &page : sent)
        settled << QFileInfo(page.first().toString()).completeBaseName();
    QCOMPARE(settled, pages);
    // After the drain there is one syncWithServer and no second one within 300 ms.
    QTRY_COMPARE(synced.size(), 1);
    QVERIFY(!synced.wait(300));
}

// Four archived orders. B has open ink (.swbin) and C has a queue marker (.lock), so only a and D
// may be resent. The expected order, a then D, differs both from the order they were archived in
// and from byte order, where 'D' sorts before 'a'.
void TestSendQueue::resumeSkipsOpenAndQueuedOrders()
{
    archive(QStringLiteral("D"), QStringLiteral("PD"));
    archive(QStringLiteral("a"), QStringLiteral("PA"));
    archive(QStringLiteral("B"), QStringLiteral("PB"));
    archive(QStringLiteral("C"), QStringLiteral("PC"));
    QVERIFY(writeFileBytes(base(QStringLiteral("B.swbin")), "")); // open for editing
    QVERIFY(writeFileBytes(base(QStringLiteral("C.lock")), "")); // in the send queue
    QSignalSpy removed(m_manager, &TransactionManager::removeArchivedPrescriptionOrder);

    // With a time stamp as the last internet-down text, resume sends nothing at all.
    m_manager->setLastInternetDown(QStringLiteral("2024-01-01 10:00:00"));
    m_manager->resumeArchivedOrders();
    QVERIFY(removed.isEmpty());

    m_manager->setLastInternetDown(QStringLiteral("Internet is Connected"));
    m_manager->resumeArchivedOrders();
    m_manager->resumeArchivedOrders(); // the queued ones carry their marker now
    // Two replies only. Had the second resume queued a and D again, more requests would reach the
    // server and the sent list would not match.
    QVERIFY(waitForReplies(2));
    QCOMPARE(removed.size(), 2);
    // removeArchivedPrescriptionOrder carries the patient code from the metadata and the ink path.
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("PA"));
    QCOMPARE(removed.at(0).at(1).toString(), base(QStringLiteral("a.sbin")));
    QCOMPARE(removed.at(1).at(0).toString(), QStringLiteral("PD"));
    QStringList sent;
    for (const FakeCareServer::Request &request : m_server->requests())
        sent << request.bodyItem(QStringLiteral("page_info_code"));
    QCOMPARE(sent, (QStringList { QStringLiteral("a"), QStringLiteral("D") }));
    QCOMPARE(QDir(m_env->prescriptionDir()).entryList({ QStringLiteral("*.sbin") }),
        (QStringList { QStringLiteral("B.sbin"), QStringLiteral("C.sbin") }));
}

// An order started by resume, not by the editor, still reports transactionSuccess but never emits
// orderResponseHasError. In outcomes, by contrast, a success from the editor emits it with false.
void TestSendQueue::resendSuccessDoesNotReportToEditor()
{
    archive(QStringLiteral("R"), QStringLiteral("PR"));
    QSignalSpy editor(m_manager, &TransactionManager::orderResponseHasError);
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    m_manager->resumeArchivedOrders();
    QVERIFY(waitForReplies(1));
    QCOMPARE(success.size(), 1);
    QVERIFY(editor.isEmpty());
}

void TestSendQueue::inkWrittenWhileQueuedSurvives_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("order accepted") << true;
    QTest::newRow("order refused") << false;
}

// While the first order waits 300 ms for its reply, the page is opened again and a second stroke
// is drawn at y 600 into PX.swbin. Judging the first order must not touch that open ink, nor the
// page info and metadata the open page still needs. The ink file is removed only on success.
void TestSendQueue::inkWrittenWhileQueuedSurvives()
{
    QFETCH(bool, accepted);
    m_server->setDefaultResponse((accepted ? Response::accepted() : Response::refused()).delayed(300));
    writeAndSave(QStringLiteral("PX"), 100);
    // While the order is on its way, the nurse opens the page again and writes.
    QTRY_COMPARE(m_server->requestCount(), 1);
    m_manager->onSyncPrescriptionViewed(
        QStringLiteral("{\"patient_code\":\"P1\"}"), QStringLiteral("PX"), QJsonObject());
    m_manager->epaper_tablet_event(QPoint(100, 600), QEvent::TabletPress);
    m_manager->epaper_tablet_event(QPoint(200, 600), QEvent::TabletRelease);
    // The new ink is read before the reply arrives, so the later comparison shows the reply left
    // it byte for byte as it was.
    const QByteArray newInk = readFileBytes(base(QStringLiteral("PX.swbin")));
    QVERIFY(!newInk.isEmpty());
    QVERIFY(waitForReplies(1));
    QCOMPARE(readFileBytes(base(QStringLiteral("PX.swbin"))), newInk);
    QVERIFY(QFile::exists(base(QStringLiteral("PX.bbin"))));
    QVERIFY(QFile::exists(base(QStringLiteral("PX.mbin"))));
    QCOMPARE(QFile::exists(base(QStringLiteral("PX.sbin"))), !accepted);

    // Saving it sends the new ink (and, after a refusal, the earlier ink with it).
    m_server->setDefaultResponse(Response::accepted());
    m_manager->onSendPrescriptionOrder();
    QVERIFY(waitForReplies(1));
    const QString sent = m_server->requests().last().bodyItem(QStringLiteral("file_data"));
    // mid(1) drops the open ink's leading comma, so the sent file_data must end with the new
    // stroke.
    QVERIFY(sent.endsWith(QString::fromUtf8(newInk.mid(1))));
    // After acceptance, only the new stroke goes (one comma). After refusal, the old stroke goes
    // in front of it, as ",a,b" + ",c,d" without the first comma, which makes three.
    QCOMPARE(sent.count(QLatin1Char(',')), accepted ? 1 : 3);
    QVERIFY(QDir(m_env->prescriptionDir()).entryList(QDir::Files).isEmpty());
}

void TestSendQueue::pageSavedTwiceWhileQueued_data()
{
    QTest::addColumn<bool>("firstAccepted");
    QTest::newRow("first order accepted") << true;
    QTest::newRow("first order refused") << false;
}

// The first createOrder gets the row's reply; later ones are accepted. Both are delayed 200 ms,
// and the page is saved twice back to back, with strokes at y 100 and y 400.
void TestSendQueue::pageSavedTwiceWhileQueued()
{
    QFETCH(bool, firstAccepted);
    m_server->queueResponse(QStringLiteral("createOrder"),
        (firstAccepted ? Response::accepted() : Response::refused()).delayed(200));
    m_server->setDefaultResponse(Response::accepted().delayed(200));
    writeAndSave(QStringLiteral("PY"), 100);
    writeAndSave(QStringLiteral("PY"), 400);
    // The first reply is judged while the second order is still waiting for its own.
    QVERIFY(waitForReplies(1));
    // The first order is done, the second still owns the page's files and its marker, so no
    // resume sends the page a third time meanwhile.
    QVERIFY(QFile::exists(base(QStringLiteral("PY.sbin"))));
    QVERIFY(QFile::exists(base(QStringLiteral("PY.bbin"))));
    QVERIFY(TransactionLock::isLocked(base(QStringLiteral("PY"))));
    m_manager->resumeArchivedOrders();
    // This reply is the second order's. A third request from the resume above would raise the
    // request count to 3.
    QVERIFY(waitForReplies(1));
    QCOMPARE(m_server->requestCount(), 2);
    // Whatever became of the first order, the second carries both strokes: two points each, minus
    // the leading comma, which gives three commas.
    QCOMPARE(m_server->requests().last().bodyItem(QStringLiteral("file_data")).count(QLatin1Char(',')), 3);
    QVERIFY(QDir(m_env->prescriptionDir()).entryList(QDir::Files).isEmpty());
}

// The page is saved again while its first order is on its way, but no server is known at that
// moment, so the save keeps the grown ink as an archived order instead of queuing it. The first
// order's success must not take that ink with it.
void TestSendQueue::inkCommittedAfterAnOrderOutlivesIt()
{
    // The first order stays unanswered for 300 ms, long enough for the second save to happen while
    // it is on its way.
    m_server->setDefaultResponse(Response::accepted().delayed(300));
    writeAndSave(QStringLiteral("PG"), 100);
    QTRY_COMPARE(m_server->requestCount(), 1);
    const QString endpoint = m_server->url().toString();
    // With no server URL, the second save archives the page instead of queuing it.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL), QString());
    writeAndSave(QStringLiteral("PG"), 400);
    const QByteArray grown = readFileBytes(base(QStringLiteral("PG.sbin")));
    // Two strokes of two points each give four commas.
    QCOMPARE(grown.count(','), 4);
    QVERIFY(waitForReplies(1));
    // The first order's success leaves the grown ink in place, and the page is left unlocked so a
    // resume can take it.
    QCOMPARE(readFileBytes(base(QStringLiteral("PG.sbin"))), grown);
    QVERIFY(!TransactionLock::isLocked(base(QStringLiteral("PG"))));

    // The next resume sends the page whole.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL), endpoint);
    m_server->setDefaultResponse(Response::accepted());
    m_manager->resumeArchivedOrders();
    QVERIFY(waitForReplies(1));
    QCOMPARE(
        m_server->requests().last().bodyItem(QStringLiteral("file_data")), QString::fromUtf8(grown.mid(1)));
    QVERIFY(QDir(m_env->prescriptionDir()).entryList(QDir::Files).isEmpty());
}

// A hanging server and a 400 ms first time-out: the order must end as a judged, archived failure
// even though the queue still counts as online, and the queue must then take the next page.
void TestSendQueue::stalledTransferTimesOutWhileOnline()
{
    OrderSendQueue *queue = standAloneQueue();
    m_server->setDefaultResponse(Response::hanging());
    queue->setOrderTimeouts(400, 60000);
    QSignalSpy archived(queue, &OrderSendQueue::prescriptionOrderArchived);
    queuePage(queue, QStringLiteral("PS"));
    QVERIFY(waitForReplies(1));
    QCOMPARE(archived.size(), 1);
    // The queue is free again: the next page goes out and is judged. Its time-out also covers
    // the new connection, which an instrumented build on a busy machine makes slowly.
    queue->setOrderTimeouts(30000, 60000);
    m_server->setDefaultResponse(Response::accepted());
    queuePage(queue, QStringLiteral("PT"));
    QVERIFY(waitForReplies(1));
    // The accepted reply is expected one entry before the last, with one further state already
    // recorded after it.
    QCOMPARE(m_states->at(m_states->size() - 2).at(0).toInt(), int(ONLINE));
}

// Turning WiFi off must end the order in flight at once: the archive signal is checked with no
// wait at all. The ink is kept and the lock released, so a later resume can send it.
void TestSendQueue::wifiOffEndsOrderInFlight()
{
    m_server->setDefaultResponse(Response::hanging());
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    writeAndSave(QStringLiteral("PW"), 100);
    QTRY_COMPARE(m_server->requestCount(), 1);
    m_manager->enableWifi(false);
    QCOMPARE(archived.size(), 1);
    QVERIFY(QFile::exists(base(QStringLiteral("PW.sbin"))));
    QVERIFY(!TransactionLock::isLocked(base(QStringLiteral("PW"))));
}

void TestSendQueue::admissionPagesAndBook_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("book accepted") << true;
    QTest::newRow("book refused") << false;
}

// A book file lists both pages' ink files and is locked as if queued. The two addOrder calls
// differ only in their body, their page and their last argument. Either way the book's lock must
// be released once both replies are judged; QTRY allows the release to come after the second
// verdict.
void TestSendQueue::admissionPagesAndBook()
{
    QFETCH(bool, accepted);
    m_server->setDefaultResponse(accepted ? Response::accepted() : Response::refused());
    const QString folder = m_env->dataDir() + QStringLiteral("admissionOrders/");
    QDir().mkpath(folder);
    const QString page1 = folder + QStringLiteral("B7_1.sbin");
    const QString page2 = folder + QStringLiteral("B7_2.sbin");
    QVERIFY(writeFileBytes(page1, ",1 1,2 2"));
    QVERIFY(writeFileBytes(page2, ",3 3,4 4"));
    const QString book = folder + QStringLiteral("B7.ajbin");
    const QJsonObject content { { QStringLiteral("bookCover"),
                                    QJsonObject { { QStringLiteral("book_no"), QStringLiteral("B7") } } },
        { QStringLiteral("bookData"),
            QJsonArray { QJsonObject { { QStringLiteral("ink_File"), page1 } },
                QJsonObject { { QStringLiteral("ink_File"), page2 } } } } };
    // saveJson writes the book whose bookData entries point at the two ink files by path.
    QVERIFY(FileManager::saveJson(QJsonDocument(content), book, true));
    QVERIFY(TransactionLock::tryLock(book));

    QSignalSpy editor(m_manager, &TransactionManager::admissionOrderResponseHasError);
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    QSignalSpy archived(m_manager, &TransactionManager::admissionOrderArchived);
    m_manager->addOrder(
        OrderRequest::build(), "page=1", ADMISSION, page1, QStringLiteral("B7"), false, false);
    m_manager->addOrder(OrderRequest::build(), "page=2", ADMISSION, page2, QStringLiteral("B7"), false, true);
    QVERIFY(waitForReplies(2));
    QTRY_VERIFY(!TransactionLock::isLocked(book));
    if (accepted) {
        // Success reports to the editor once, with false. It reports the book number rather than a
        // page, and deletes both pages and the book.
        QCOMPARE(editor.size(), 1);
        QCOMPARE(editor.first().first().toBool(), false);
        QCOMPARE(success.size(), 1);
        QCOMPARE(success.first().first().toString(), QStringLiteral("B7"));
        QVERIFY(!QFile::exists(page1) && !QFile::exists(page2) && !QFile::exists(book));
        QVERIFY(archived.isEmpty());
    } else {
        // Every failed page is reported; the book is archived once, with its last page.
        QCOMPARE(editor.size(), 2);
        QVERIFY(editor.at(0).first().toBool() && editor.at(1).first().toBool());
        QCOMPARE(success.size(), 0);
        QTRY_COMPARE(archived.size(), 1);
        QCOMPARE(archived.first().first().toString(), QStringLiteral("B7"));
        QVERIFY(QFile::exists(page1) && QFile::exists(page2) && QFile::exists(book));
    }
}

// A resident's name sits both in the metadata and in the server's reply. Neither may appear in the
// log, while the meta_data and reply lines themselves must appear, so the test cannot pass merely
// because nothing was logged.
void TestSendQueue::residentDataStaysOutOfTheLog()
{
    LogCapture log;
    m_server->setDefaultResponse(Response::accepted(
        QJsonObject { { QStringLiteral("patient_name"), QStringLiteral("Zelda Quixote") } }));
    m_manager->onSyncPrescriptionViewed(
        QStringLiteral("{\"patient_code\":\"P1\",\"patient_name\":\"Ada Lovelace\"}"), QStringLiteral("PL"),
        QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("PL") },
            { QStringLiteral("page_address"), QStringLiteral("Room 4 Bed 2") } });
    m_manager->epaper_tablet_event(QPoint(100, 100), QEvent::TabletPress);
    m_manager->epaper_tablet_event(QPoint(200, 100), QEvent::TabletRelease);
    m_manager->onSendPrescriptionOrder();
    QVERIFY(waitForReplies(1));
    QVERIFY(log.contains(QStringLiteral("TransactionManager::meta_data:")));
    QVERIFY(log.contains(QStringLiteral("TransactionManager::transaction reply:")));
    for (const QString &secret : { QStringLiteral("Ada Lovelace"), QStringLiteral("Zelda Quixote") })
        QVERIFY2(!log.contains(secret), qPrintable(secret));
}

// Stored statistic to sent value: "87" gives 87, "187" gives 87, no statistic gives 100, "abc"
// gives 0. The last row keeps a plain value and instead empties the metadata.
void TestSendQueue::formItems_data()
{
    QTest::addColumn<QString>("batteryHealth");
    QTest::addColumn<QByteArray>("metaData");
    QTest::addColumn<QString>("sentHealth");
    QTest::newRow("87") << "87" << QByteArray("{\"patient_code\":\"P1\"}") << "87";
    QTest::newRow("187") << "187" << QByteArray("{\"patient_code\":\"P1\"}") << "87";
    QTest::newRow("no statistic") << QString() << QByteArray("{\"patient_code\":\"P1\"}") << "100";
    QTest::newRow("not a number") << "abc" << QByteArray("{\"patient_code\":\"P1\"}") << "0";
    QTest::newRow("empty metadata") << "50" << QByteArray() << "50";
}

// Checks the battery_health value and the exact list and order of form fields on a resumed order.
// The metadata field disappears when the metadata is empty.
void TestSendQueue::formItems()
{
    QFETCH(QString, batteryHealth);
    QFETCH(QByteArray, metaData);
    QFETCH(QString, sentHealth);
    // A null QString marks the row that leaves the statistic unset.
    if (!batteryHealth.isNull())
        epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(BATTERY_HEALTH), batteryHealth);
    archive(QStringLiteral("F"), QStringLiteral("P1"));
    // Replaces the metadata archive wrote with the row's bytes, including the empty case.
    QVERIFY(FileManager::saveFile(metaData, base(QStringLiteral("F.mbin")), true));
    m_manager->resumeArchivedOrders();
    QVERIFY(waitForReplies(1));
    const FakeCareServer::Request request = m_server->requests().first();
    QCOMPARE(request.bodyItem(QStringLiteral("battery_health")), sentHealth);
    QStringList keys;
    for (const auto &item : request.bodyItems)
        keys << item.first;
    QStringList expected { QStringLiteral("machine_code"), QStringLiteral("user_code"),
        QStringLiteral("facility_code"), QStringLiteral("role_type"), QStringLiteral("page_info_code"),
        QStringLiteral("page_address"), QStringLiteral("metadata"), QStringLiteral("paper_type_code"),
        QStringLiteral("file_data"), QStringLiteral("patient_code"), QStringLiteral("unit_code"),
        QStringLiteral("page_trn_dt"), QStringLiteral("battery_health"), QStringLiteral("with_patient"),
        QStringLiteral("batch_code"), QStringLiteral("doctor_code"), QStringLiteral("is_verbal"),
        QStringLiteral("is_stylus") };
    if (metaData.isEmpty())
        expected.removeAll(QStringLiteral("metadata"));
    QCOMPARE(keys, expected);
}

// With nothing queued and a 30 ms idle interval, pendingOrdersFinished keeps firing with true, at
// least three times. There is no syncWithServer and no request, because nothing was drained.
void TestSendQueue::idleQueueTicks()
{
    OrderSendQueue *queue = standAloneQueue();
    QSignalSpy finished(queue, &OrderSendQueue::pendingOrdersFinished);
    QSignalSpy synced(queue, &OrderSendQueue::syncWithServer);
    queue->setQueueIdleInterval(30);
    QTRY_VERIFY(finished.size() >= 3);
    for (const QList<QVariant> &tick : finished)
        QCOMPARE(tick.first().toBool(), true);
    QCOMPARE(synced.size(), 0);
    QCOMPARE(m_server->requestCount(), 0);
}

// Book B1 points its operating ink at a .swbin that the editor reopens, and book B2 is locked.
// Resume must skip B1 with a log line naming the open page. It must send neither book and must not
// mention B2 in the log at all.
void TestSendQueue::resumeSkipsOpenAndLockedBooks()
{
    const QString folder = m_env->dataDir() + QStringLiteral("admissionOrders/");
    QDir().mkpath(folder);
    const QString open = folder + QStringLiteral("B1_1.swbin");
    QVERIFY(writeFileBytes(open, ",1 1,2 2"));
    const auto book = [](const QString &number, const QString &operating) {
        return QJsonDocument(QJsonObject {
            { QStringLiteral("bookCover"), QJsonObject { { QStringLiteral("book_no"), number } } },
            { QStringLiteral("bookData"),
                QJsonArray { QJsonObject { { QStringLiteral("operating_ink_File"), operating } } } } });
    };
    QVERIFY(
        FileManager::saveJson(book(QStringLiteral("B1"), open), folder + QStringLiteral("B1.ajbin"), true));
    QVERIFY(FileManager::saveJson(
        book(QStringLiteral("B2"), QString()), folder + QStringLiteral("B2.ajbin"), true));
    QVERIFY(TransactionLock::tryLock(folder + QStringLiteral("B2.ajbin")));
    // B1 is open in the editor again.
    const QJsonObject page { { QStringLiteral("operating_ink_File"), open },
        { QStringLiteral("book_no"), QStringLiteral("B1") } };
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("P1"),
        QStringLiteral("P2"), QString(), QJsonArray { page });
    // Navigating into B1 puts the book back in the editor before resume runs.
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    // The capture starts only now, so only what resume logs is checked.
    LogCapture log;
    m_manager->resumeArchivedOrders();
    QVERIFY(log.contains(
        QStringLiteral("skipping sending admission book due to open page %1, book is open for editing")
            .arg(open)));
    QVERIFY(!log.contains(QStringLiteral("resend admission book:")));
    QVERIFY(!log.contains(QStringLiteral("B2")));
}

// QTEST_MAIN builds a main that runs every private slot in the order declared, with init and
// cleanup around each one. The .moc include provides the meta-object for this Q_OBJECT class
// defined in a .cpp file.
QTEST_MAIN(TestSendQueue)
#include "tst_sendqueue.moc"

// An in-process restart ends the application object while an order is on its way: that is
// not an outcome. The order is sent again first in the next pass and its files are kept
// until the server has accepted it.
void TestSendQueue::orderInFlightIsSentAgainAfterRestart()
{
    // Only the first createOrder hangs; the rest are accepted. PA is saved first, so PA is the
    // order caught in flight.
    m_server->queueResponse(QStringLiteral("createOrder"), Response::hanging());
    m_server->setDefaultResponse(Response::accepted());
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);

    writeAndSave(QStringLiteral("PA"), 100);
    writeAndSave(QStringLiteral("PB"), 200);
    // One request only: PB waits in the queue behind the hanging PA.
    QTRY_COMPARE(m_server->requests().size(), 1);

    const int statesBefore = m_states->size();
    emit RestartNotifier::instance()->applicationEnding();
    // applicationEnding emits no state synchronously, so the interrupted order is neither judged
    // nor archived, and its ink stays on disk.
    QCOMPARE(m_states->size(), statesBefore); // no outcome for the interrupted order
    QVERIFY(QFile::exists(base(QStringLiteral("PA.sbin"))));
    // wait returns false when nothing is emitted within 300 ms.
    QVERIFY(!m_states->wait(300)); // nothing is sent or judged between the passes
    QCOMPARE(m_server->requests().size(), 1);

    // After the start signal, PA goes out again before PB. The server log reads PA, PA, PB, with
    // two successes and no archive.
    emit RestartNotifier::instance()->applicationStarted();
    QVERIFY(waitForReplies(2));
    QStringList order;
    for (const FakeCareServer::Request &request : m_server->requests())
        order << request.bodyItem(QStringLiteral("page_info_code"));
    QCOMPARE(order, (QStringList { QStringLiteral("PA"), QStringLiteral("PA"), QStringLiteral("PB") }));
    QCOMPARE(success.size(), 2);
    QCOMPARE(archived.size(), 0);
    // PA's ink may be removed a little after its reply is judged, hence the retrying check.
    QTRY_VERIFY(!QFile::exists(base(QStringLiteral("PA.sbin"))));
    QVERIFY(!QFile::exists(base(QStringLiteral("PB.sbin"))));
}
