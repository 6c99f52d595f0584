// What each reply leaves behind: cache files (and their content), result signals, follow-up calls,
// the cloud state and the outcome reported to the pages.
#include "enginefixture.h"
#include "filemanager.h"
#include "filewrites.h"
#include "heldpool.h"
#include "logcapture.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

using Response = FakeCareServer::Response;

// Compact JSON bytes, the form a cache file holds once decrypted, so files are compared byte for
// byte with this.
QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Builds the reply envelope the fake server returns: success text, message (default "msg") and the
// payload under responseData.
QJsonObject envelope(
    const QString &success, const QJsonObject &data, const QString &message = QStringLiteral("msg"))
{
    return QJsonObject { { QStringLiteral("success"), success }, { QStringLiteral("message"), message },
        { QStringLiteral("responseData"), data } };
}

// Maps each process to the action name the fake server routes on. Both order-detail processes
// share getPatientOrderDetail. A process missing from the map gives an empty string through
// QMap::value.
QString actionOf(APIPROCESS process)
{
    static const QMap<APIPROCESS, QString> actions = { { CHECK_VALID_USER, QStringLiteral("loginUser") },
        { STORES, QStringLiteral("getDrpStores") }, { FACILITIES, QStringLiteral("getDrpFacility") },
        { UNITS, QStringLiteral("getDrpUnit") }, { USERS, QStringLiteral("getAllUser") },
        { CONFIGURE_DEVICE, QStringLiteral("configureDevice") },
        { PATIENT_LIST, QStringLiteral("getResidentWithDetailList") },
        { PATIENT_DETAILS, QStringLiteral("getPatientDetails") },
        { PATIENT_ORDER_DETAILS_PRESCRIPTION, QStringLiteral("getPatientOrderDetail") },
        { PATIENT_ORDER_DETAILS_ADMISSION, QStringLiteral("getPatientOrderDetail") },
        { BINDER_ADMISSION, QStringLiteral("getOrderListByBook") },
        { BINDER_PRESCRIPTION, QStringLiteral("getOrderListBinder") },
        { UPDATE_DEVICE_HEALTH, QStringLiteral("unitHealthStatus") },
        { LOCAL_PRINT_SERVICE, QStringLiteral("getLocalPrintServices") },
        { FORGOT_USER_PASSWORD, QStringLiteral("forgotUserPassword") },
        { CHECK_OTP, QStringLiteral("checkOTP") }, { RESET_PASSWORD, QStringLiteral("resetUserPassword") },
        { CHANE_PASSWORD, QStringLiteral("changePassword") }, { UPDATE_USER, QStringLiteral("updateUser") },
        { LU_CODE, QStringLiteral("getLucode") }, { USER_GUIDE, QStringLiteral("getEpaperUserGuide") },
        { DASHBOARD, QStringLiteral("getDashboard") },
        { RECONFIGURE_DEVICE, QStringLiteral("reconfigDevice") },
        { BINDER_VIEWER, QStringLiteral("getViewerBinder") },
        { PATIENT_NEXT_PREV_PAGE_INFO, QStringLiteral("getPatientNextPrevPageInfo") },
        { PAPER_TYPES, QStringLiteral("getDrpPaperType") } };
    return actions.value(process);
}

// Binds an ephemeral localhost port, reads its number and closes it again. The returned URL
// therefore points at a port where nothing listens, and a connection to it is refused.
QString closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1/api/index.php").arg(port);
}

// Reads a cache file with decryption on; cache contents are always checked through this.
QString decrypted(const QString &path)
{
    return FileManager::readFile(path, true);
}

} // namespace

class TstReplies : public QObject
{
    Q_OBJECT

private slots:
    // Only a trusted certificate lets the call through. An unknown authority or a wrong host name
    // count as failures.
    void certificateDecidesOnlineAndCache_data()
    {
        QTest::addColumn<int>("certificate");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << int(FakeCareServer::Certificate::Trusted) << true;
        QTest::newRow("unknown authority") << int(FakeCareServer::Certificate::UntrustedAuthority) << false;
        QTest::newRow("wrong host name") << int(FakeCareServer::Certificate::WrongHost) << false;
    }

    // Without a trusted certificate the handshake fails before any request reaches the server:
    // requestCount stays 0, the state is OFFLINE, apiSuccess is false and no cache file is
    // written.
    void certificateDecidesOnlineAndCache()
    {
        QFETCH(int, certificate);
        QFETCH(bool, trusted);
        EngineFixture f { FakeCareServer::Certificate(certificate) };
        QVERIFY(f.started);
        const QJsonObject reply = envelope(QStringLiteral("yes"),
            { { QStringLiteral("storesData"),
                QJsonArray { QJsonObject { { QStringLiteral("store_code"), QStringLiteral("S1") },
                    { QStringLiteral("store_name"), QStringLiteral("Main") } } } } });
        f.server.setResponse(QStringLiteral("getDrpStores"), Response::json(reply));
        QSignalSpy outcome(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QVERIFY(f.call(High, STORES));
        // states records SYNC_DOWNLOAD, then the online or offline result, then SYNC_FINISHED, so
        // index 1 is the result.
        QCOMPARE(f.engine->states.value(1), trusted ? ONLINE : OFFLINE);
        QCOMPARE(outcome.first().at(0).toBool(), trusted);
        const QString cache = f.engine->dataPath(QStringLiteral("houseStores.jbin"));
        QCOMPARE(QFile::exists(cache), trusted);
        if (trusted) {
            QCOMPARE(decrypted(cache).toUtf8(), compact(reply));
            QVERIFY(!QFile(cache).readAll().contains("Main")); // stored encrypted
        } else {
            QCOMPARE(f.server.requestCount(), 0);
        }
    }

    // apiSuccess is true whenever a reply arrived, even a refusal or a body that is not JSON.
    // serverSuccess is true only for an accepted reply. The message is the server's, empty when
    // the body is not JSON. HTTP 500 and a body cut short give kOfflineMessage and OFFLINE.
    void outcomeAndCloudState_data()
    {
        QTest::addColumn<int>("kind"); // 0 accepted, 1 refused, 2 not JSON, 3 HTTP 500, 4 closed mid-body
        QTest::addColumn<bool>("apiSuccess");
        QTest::addColumn<bool>("serverSuccess");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("state");
        const QString offline = CloudApiEngine::kOfflineMessage;
        QTest::newRow("accepted") << 0 << true << true << "fine" << int(ONLINE);
        QTest::newRow("refused") << 1 << true << false << "nope" << int(ONLINE);
        QTest::newRow("not json") << 2 << true << false << "" << int(ONLINE);
        QTest::newRow("http 500") << 3 << false << false << offline << int(OFFLINE);
        QTest::newRow("closed mid-body") << 4 << false << false << offline << int(OFFLINE);
    }

    void outcomeAndCloudState()
    {
        QFETCH(int, kind);
        QFETCH(bool, apiSuccess);
        QFETCH(bool, serverSuccess);
        QFETCH(QString, message);
        QFETCH(int, state);
        EngineFixture f;
        QVERIFY(f.started);
        // Indexed by kind. Kind 4 closes the connection after 4096 bytes of 'x', so the transport
        // fails mid-body.
        const Response responses[]
            = { Response::accepted({}, QStringLiteral("fine")), Response::refused(QStringLiteral("nope")),
                  Response::raw("<html/>"), Response::httpError(500), Response::cut(QByteArray(4096, 'x')) };
        f.server.setResponse(QStringLiteral("getDrpUnit"), responses[kind]);
        QSignalSpy outcome(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QVERIFY(f.call(MidHigh, UNITS, QStringLiteral("F1")));
        QCOMPARE(outcome.count(), 1);
        const QList<QVariant> args = outcome.first();
        QCOMPARE(args.at(0).toBool(), apiSuccess);
        QCOMPARE(args.at(1).toBool(), serverSuccess);
        QCOMPARE(args.at(2).toString(), QStringLiteral("UNITS"));
        QCOMPARE(args.at(3).toInt(), int(MidHigh));
        QCOMPARE(args.at(4).toString(), message);
        // Every outcome leaves exactly three states, with the download result between the start
        // and finish markers.
        QCOMPARE(f.engine->states, (QList<CloudState> { SYNC_DOWNLOAD, CloudState(state), SYNC_FINISHED }));
        // Only the accepted reply writes houseUnits.jbin; refusals and failures leave no file.
        QCOMPARE(QFile::exists(f.engine->dataPath(QStringLiteral("houseUnits.jbin"))), kind == 0);
    }

    // Which reply writes which cache file, and in which form.
    void cacheFiles_data()
    {
        // content names the stored form: "reply" is the whole envelope, "data" only responseData,
        // as for the dashboard, and "patient" the first patientData entry.
        QTest::addColumn<int>("process");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content"); // "reply", "data", "patient" or "" for no file
        QTest::addColumn<QString>("call"); // what the engine then did, or ""

        // Each row passes up to three call arguments. file is the path checked under the data
        // folder, and call is the first engine call expected.
        auto row = [](const char *name, APIPROCESS p, QStringList args, QString success, QString file,
                       QString content, QString call) {
            QTest::newRow(name) << int(p) << args << success << file << content << call;
        };
        // Most refused replies write nothing. BINDER_PRESCRIPTION and BINDER_VIEWER still cache a
        // refused reply and prepare their lists.
        row("FACILITIES accepted", FACILITIES, {}, QStringLiteral("yes"),
            QStringLiteral("houseFacilities.jbin"), QStringLiteral("reply"), QStringLiteral(""));
        row("FACILITIES refused", FACILITIES, {}, QStringLiteral("no"),
            QStringLiteral("houseFacilities.jbin"), QStringLiteral(""), QStringLiteral(""));
        row("UNITS accepted", UNITS, { QStringLiteral("F1") }, QStringLiteral("yes"),
            QStringLiteral("houseUnits.jbin"), QStringLiteral("reply"), QStringLiteral(""));
        row("USERS accepted", USERS, {}, QStringLiteral("yes"), QStringLiteral("users.jbin"),
            QStringLiteral("reply"), QStringLiteral(""));
        row("LOCAL_PRINT_SERVICE accepted", LOCAL_PRINT_SERVICE, {}, QStringLiteral("yes"),
            QStringLiteral("localPrint.jbin"), QStringLiteral("reply"), QStringLiteral("setDefaultPrinter:"));
        row("USER_GUIDE accepted", USER_GUIDE, {}, QStringLiteral("yes"), QStringLiteral("UserGuide.jbin"),
            QStringLiteral("reply"), QStringLiteral(""));
        row("DASHBOARD accepted", DASHBOARD, {}, QStringLiteral("yes"), QStringLiteral("Dashboard.jbin"),
            QStringLiteral("data"), QStringLiteral(""));
        row("DASHBOARD refused", DASHBOARD, {}, QStringLiteral("no"), QStringLiteral("Dashboard.jbin"),
            QStringLiteral(""), QStringLiteral(""));
        row("PATIENT_LIST accepted", PATIENT_LIST, { QStringLiteral("3") }, QStringLiteral("yes"),
            QStringLiteral("residentList_3.jbin"), QStringLiteral("reply"),
            QStringLiteral("prepareResidentList:3:true"));
        row("PATIENT_LIST refused", PATIENT_LIST, { QStringLiteral("3") }, QStringLiteral("no"),
            QStringLiteral("residentList_3.jbin"), QStringLiteral(""), QStringLiteral(""));
        // The number after parseResidentDetail: is the call's priority as an int, the same form
        // the TotalSync test builds with int(TotalSync).
        row("PATIENT_DETAILS accepted", PATIENT_DETAILS, { QStringLiteral("P1") }, QStringLiteral("yes"),
            QStringLiteral("residents/P1.jbin"), QStringLiteral("patient"),
            QStringLiteral("parseResidentDetail:4"));
        // A patient code that climbs out of the residents folder writes no file and makes no call.
        // The file checked is P1.jbin directly under the data folder, which must not appear.
        row("PATIENT_DETAILS unsafe code", PATIENT_DETAILS, { QStringLiteral("../P1") },
            QStringLiteral("yes"), QStringLiteral("P1.jbin"), QStringLiteral(""), QStringLiteral(""));
        row("ORDER_DETAILS at High", PATIENT_ORDER_DETAILS_PRESCRIPTION,
            { QStringLiteral("P1"), QStringLiteral("PG1") }, QStringLiteral("yes"),
            QStringLiteral("forms/PG1.jbin"), QStringLiteral("reply"), QStringLiteral("parseOrderDetails"));
        row("ORDER_DETAILS admission", PATIENT_ORDER_DETAILS_ADMISSION,
            { QStringLiteral(""), QStringLiteral("PG2") }, QStringLiteral("yes"),
            QStringLiteral("forms/PG2.jbin"), QStringLiteral("reply"), QStringLiteral("parseOrderDetails"));
        // A page code starting with a dot is rejected the same way, so forms/.hidden.jbin is never
        // written.
        row("ORDER_DETAILS unsafe page", PATIENT_ORDER_DETAILS_PRESCRIPTION,
            { QStringLiteral("P1"), QStringLiteral(".hidden") }, QStringLiteral("yes"),
            QStringLiteral("forms/.hidden.jbin"), QStringLiteral(""), QStringLiteral(""));
        row("BINDER_ADMISSION accepted", BINDER_ADMISSION, { QStringLiteral("2") }, QStringLiteral("yes"),
            QStringLiteral("admissionList_2.jbin"), QStringLiteral("reply"),
            QStringLiteral("prepareBinderAdmission"));
        row("BINDER_ADMISSION refused", BINDER_ADMISSION, { QStringLiteral("2") }, QStringLiteral("no"),
            QStringLiteral("admissionList_2.jbin"), QStringLiteral(""), QStringLiteral(""));
        row("BINDER_PRESCRIPTION refused still cached", BINDER_PRESCRIPTION,
            { QStringLiteral(""), QStringLiteral(""), QStringLiteral("5") }, QStringLiteral("no"),
            QStringLiteral("prescriptionList_5.jbin"), QStringLiteral("reply"),
            QStringLiteral("prepareBinderPrescription"));
        row("BINDER_VIEWER refused still cached", BINDER_VIEWER,
            { QStringLiteral(""), QStringLiteral(""), QStringLiteral("1") }, QStringLiteral("no"),
            QStringLiteral("viewerList.jbin"), QStringLiteral("reply"),
            QStringLiteral("prepareBinderViewer"));
        // The next/previous page info is not cached at all; it only reaches parseNextPrev with the
        // patient code.
        row("PATIENT_NEXT_PREV_PAGE_INFO accepted", PATIENT_NEXT_PREV_PAGE_INFO,
            { QStringLiteral("P1"), QStringLiteral("2024-01-01") }, QStringLiteral("yes"), QStringLiteral(""),
            QStringLiteral(""), QStringLiteral("parseNextPrev:P1"));
    }

    void cacheFiles()
    {
        QFETCH(int, process);
        QFETCH(QStringList, args);
        QFETCH(QString, success);
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, call);
        EngineFixture f;
        QVERIFY(f.started);
        // The payload carries a patient list, a draft count and an empty printer list at once, so
        // one reply suits every row.
        const QJsonObject patient { { QStringLiteral("name"), QStringLiteral("Ann") },
            { QStringLiteral("patient_code"), QStringLiteral("P1") } };
        const QJsonObject data {
            { QStringLiteral("patientData"),
                QJsonArray { patient, QJsonObject { { QStringLiteral("name"), QStringLiteral("Bob") } } } },
            { QStringLiteral("draft_count"), QStringLiteral("4") },
            { QStringLiteral("printServiceData"), QJsonArray {} }
        };
        const QJsonObject reply = envelope(success, data);
        f.server.setResponse(actionOf(APIPROCESS(process)), Response::json(reply));
        // args.value gives an empty string past the end of the list, so every row can pass three
        // arguments.
        QVERIFY(f.call(High, APIPROCESS(process), args.value(0), args.value(1), args.value(2)));
        if (!file.isEmpty()) {
            const QString path = f.engine->dataPath(file);
            // The write can finish after the call returns, so the test polls for the file's
            // presence.
            QTRY_COMPARE(QFile::exists(path), !content.isEmpty());
            if (content == QStringLiteral("reply"))
                QCOMPARE(decrypted(path).toUtf8(), compact(reply));
            else if (content == QStringLiteral("data"))
                QCOMPARE(decrypted(path).toUtf8(), compact(data));
            else if (content == QStringLiteral("patient"))
                QCOMPARE(decrypted(path).toUtf8(), compact(patient));
        }
        // A call matches either as an exact entry or as the start of the comma-joined list, so it
        // also matches when the first call carries extra text. When no call and no file are
        // expected, the engine must make no calls at all.
        if (!call.isEmpty())
            QTRY_VERIFY2(
                f.engine->calls.contains(call) || f.engine->calls.join(QLatin1Char(',')).startsWith(call),
                qPrintable(f.engine->calls.join(QLatin1Char(','))));
        else if (content.isEmpty())
            QVERIFY2(f.engine->calls.isEmpty(), qPrintable(f.engine->calls.join(QLatin1Char(','))));
        // Nothing is ever written next to the data folder.
        QVERIFY(!QFile::exists(f.app.filePath(QStringLiteral("P1.jbin"))));
    }

    // What an earlier reply cached stays when a later one is refused or fails: the users the
    // tablet logs in with offline, an order page with its ink and history, the viewer list.
    void cachedDataOutlastsARefusedOrFailedReply_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("serverError"); // else refused
        QTest::addColumn<QString>("file");

        // Order pages take the patient and page code. The viewer list takes its page number as the
        // third argument.
        const QStringList page { QStringLiteral("P1"), QStringLiteral("PG1") };
        const QStringList viewer { QString(), QString(), QStringLiteral("1") };
        // Each row pairs a process with the cache file its earlier, accepted reply would have
        // left.
        QTest::newRow("users refused")
            << int(USERS) << QStringList() << int(MidHigh) << false << "users.jbin";
        QTest::newRow("order page refused when opened")
            << int(PATIENT_ORDER_DETAILS_PRESCRIPTION) << page << int(High) << false << "forms/PG1.jbin";
        QTest::newRow("order page refused when prefetched")
            << int(PATIENT_ORDER_DETAILS_PRESCRIPTION) << page << int(TotalSync) << false << "forms/PG1.jbin";
        QTest::newRow("viewer list server error")
            << int(BINDER_VIEWER) << viewer << int(High) << true << "viewerList.jbin";
    }

    void cachedDataOutlastsARefusedOrFailedReply()
    {
        QFETCH(int, process);
        QFETCH(QStringList, args);
        QFETCH(int, priority);
        QFETCH(bool, serverError);
        QFETCH(QString, file);
        EngineFixture f;
        QVERIFY(f.started);
        // One cached envelope holds users, page metadata with ink and history, and order data, so
        // the same content suits every row.
        const QJsonObject cached = envelope(QStringLiteral("yes"),
            { { QStringLiteral("userData"),
                  QJsonArray { QJsonObject { { QStringLiteral("username"), QStringLiteral("alice") } } } },
                { QStringLiteral("patientMetadata"),
                    QJsonArray { QJsonObject { { QStringLiteral("file_data"), QStringLiteral("1 2,3 4") },
                        { QStringLiteral("page_trn_data"),
                            QJsonArray { QJsonObject {
                                { QStringLiteral("username"), QStringLiteral("Ann") } } } } } } },
                { QStringLiteral("orderdata"),
                    QJsonArray {
                        QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("PG1") } } } } });
        // The cache is written and read back first, so the final comparison proves the later reply
        // left it untouched.
        f.engine->saveCache(QJsonDocument(cached), file);
        QCOMPARE(decrypted(f.engine->dataPath(file)).toUtf8(), compact(cached));
        const QByteArray errorBody = compact(envelope(QStringLiteral("no"), {}, QStringLiteral("broken")));
        // The server error still carries a JSON body saying "no", which must not overwrite the
        // cache either.
        f.server.setResponse(actionOf(APIPROCESS(process)),
            serverError ? Response::httpError(500, errorBody) : Response::refused(QStringLiteral("not now")));
        QVERIFY(f.call(Priority(priority), APIPROCESS(process), args.value(0), args.value(1), args.value(2)));
        QCOMPARE(decrypted(f.engine->dataPath(file)).toUtf8(), compact(cached));
        // A failed or refused reply triggers no follow-up call, so none of the cached data is
        // parsed again.
        QVERIFY2(f.engine->calls.isEmpty(), qPrintable(f.engine->calls.join(QLatin1Char(','))));
    }

    // For page 2 the list is prepared from the file first and only then is the next page fetched,
    // with the file already on disk.
    void patientListPagesOnAfterItsFileIsWritten()
    {
        EngineFixture f;
        QVERIFY(f.started);
        QVERIFY(f.call(High, PATIENT_LIST, QStringLiteral("2")));
        QTRY_COMPARE(f.engine->calls,
            (QStringList {
                QStringLiteral("prepareResidentList:2:true"), QStringLiteral("getResidentsPage:2") }));
        QVERIFY(QFile::exists(f.engine->dataPath(QStringLiteral("residentList_2.jbin"))));
    }

    // An empty patientData array is stored as an empty object "{}", and the detail is still parsed
    // at the call's priority.
    void residentDetailsWithoutPatientDataStoreAnEmptyObject()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.server.setResponse(QStringLiteral("getPatientDetails"),
            Response::accepted({ { QStringLiteral("patientData"), QJsonArray {} } }));
        QVERIFY(f.call(TotalSync, PATIENT_DETAILS, QStringLiteral("P9")));
        QCOMPARE(decrypted(f.engine->dataPath(QStringLiteral("residents/P9.jbin"))), QStringLiteral("{}"));
        QCOMPARE(
            f.engine->calls, (QStringList { QStringLiteral("parseResidentDetail:%1").arg(int(TotalSync)) }));
    }

    // Replies whose files are read through the cache folder never wait for the disk on the GUI
    // thread: until the pool writes them, the cache folder answers with the reply; then the disk
    // holds it.
    void replyFilesWaitForThePool_data()
    {
        // stored chooses the expected bytes: the whole reply, its data, or the first patient.
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("priority");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("stored"); // what the file holds: "reply", "data" or "patient"
        QTest::newRow("order page opened")
            << int(PATIENT_ORDER_DETAILS_PRESCRIPTION) << int(High)
            << QStringList { QStringLiteral("P1"), QStringLiteral("PG1") } << "forms/PG1.jbin"
            << "reply";
        QTest::newRow("order page prefetched")
            << int(PATIENT_ORDER_DETAILS_PRESCRIPTION) << int(TotalSync)
            << QStringList { QString(), QStringLiteral("PG2") } << "forms/PG2.jbin"
            << "reply";
        QTest::newRow("admission page")
            << int(PATIENT_ORDER_DETAILS_ADMISSION) << int(High)
            << QStringList { QString(), QStringLiteral("AB-1") } << "forms/AB-1.jbin"
            << "reply";
        QTest::newRow("users") << int(USERS) << int(High) << QStringList() << "users.jbin"
                               << "reply";
        QTest::newRow("dashboard") << int(DASHBOARD) << int(High) << QStringList() << "Dashboard.jbin"
                                   << "data";
        QTest::newRow("viewer binder")
            << int(BINDER_VIEWER) << int(High) << QStringList { QString(), QString(), QStringLiteral("1") }
            << "viewerList.jbin"
            << "reply";
        QTest::newRow("resident opened") << int(PATIENT_DETAILS) << int(High)
                                         << QStringList { QStringLiteral("P1") } << "residents/P1.jbin"
                                         << "patient";
        QTest::newRow("resident refreshed by the sync plan")
            << int(PATIENT_DETAILS) << int(HighDynamicSync) << QStringList { QStringLiteral("P2") }
            << "residents/P2.jbin"
            << "patient";
    }

    // HeldPool holds the FileWrites threads, so no write can run until release. After the reply
    // the file is still absent from disk, yet the cache folder answers with the expected content.
    // Once the pool is released and the folder flushed, the disk holds the same bytes.
    void replyFilesWaitForThePool()
    {
        QFETCH(int, process);
        QFETCH(int, priority);
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFETCH(QString, stored);
        EngineFixture f;
        QVERIFY(f.started);
        const QJsonObject patient { { QStringLiteral("name"), QStringLiteral("Ann") },
            { QStringLiteral("allergyData"),
                QJsonArray { QJsonObject { { QStringLiteral("allergy"), QStringLiteral("Latex") } } } } };
        const QJsonObject data { { QStringLiteral("draft_count"), QStringLiteral("4") },
            { QStringLiteral("orderdata"), QJsonArray {} },
            { QStringLiteral("patientData"), QJsonArray { patient } } };
        const QJsonObject reply = envelope(QStringLiteral("yes"), data);
        // The expected bytes follow the stored column: patient, data, or else the whole reply.
        const QByteArray expected = compact(stored == QLatin1String("patient") ? patient
                : stored == QLatin1String("data")                              ? data
                                                                               : reply);
        f.server.setResponse(actionOf(APIPROCESS(process)), Response::json(reply));
        // EngineProbe gives the engine's cache folder, read here without touching the disk.
        const CacheFolder &cache = EngineProbe::cache(*f.engine);
        const QString path = f.engine->dataPath(file);

        HeldPool pool(FileWrites::threads());
        QSignalSpy done(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QVERIFY(f.engine->addProcess(
            Priority(priority), APIPROCESS(process), args.value(0), args.value(1), args.value(2)));
        QVERIFY(done.wait(EngineFixture::RoundTripWaitMs));
        QVERIFY2(!QFile::exists(path), "written on the GUI thread");
        QVERIFY(cache.exists(file));
        QCOMPARE(cache.load(file).toJson(QJsonDocument::Compact), expected);

        pool.release();
        cache.flush();
        QCOMPARE(decrypted(path).toUtf8(), expected);
    }

    // At TotalSync the order page is written to forms/PG7.jbin, but nothing is parsed. Compare the
    // High row in cacheFiles, which calls parseOrderDetails.
    void orderDetailsInTheBackgroundAreOnlyCached()
    {
        EngineFixture f;
        QVERIFY(f.started);
        QVERIFY(
            f.call(TotalSync, PATIENT_ORDER_DETAILS_PRESCRIPTION, QStringLiteral(""), QStringLiteral("PG7")));
        QVERIFY(QFile::exists(f.engine->dataPath(QStringLiteral("forms/PG7.jbin"))));
        QVERIFY(f.engine->calls.isEmpty());
    }

    // When a page opened at High fails, timeout fires once and discardPrescriptionOrder names the
    // page code plus ".vdf". No cache file is left behind.
    void orderDetailsThatFailDiscardTheOrder()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.server.setResponse(QStringLiteral("getPatientOrderDetail"), Response::httpError(503));
        QSignalSpy timeout(f.engine.data(), &CloudApiEngine::timeout);
        QSignalSpy discard(f.engine.data(), &CloudApiEngine::discardPrescriptionOrder);
        QVERIFY(
            f.call(High, PATIENT_ORDER_DETAILS_PRESCRIPTION, QStringLiteral("P1"), QStringLiteral("PG3")));
        QCOMPARE(timeout.count(), 1);
        QCOMPARE(discard.count(), 1);
        QCOMPARE(discard.first().at(0).toString(), QStringLiteral("PG3.vdf"));
        QVERIFY(!QFile::exists(f.engine->dataPath(QStringLiteral("forms/PG3.jbin"))));
    }

    // The same failure at the background priorities listed here emits neither timeout nor discard.
    void failedPrefetchOfAnOrderPageDiscardsNothing_data()
    {
        QTest::addColumn<int>("priority");
        QTest::newRow("TotalSync") << int(TotalSync);
        QTest::newRow("DynamicSync") << int(DynamicSync);
        QTest::newRow("HighDynamicSync") << int(HighDynamicSync);
        QTest::newRow("MidHigh") << int(MidHigh);
    }

    void failedPrefetchOfAnOrderPageDiscardsNothing()
    {
        QFETCH(int, priority);
        EngineFixture f;
        QVERIFY(f.started);
        f.server.setResponse(QStringLiteral("getPatientOrderDetail"), Response::httpError(503));
        QSignalSpy timeout(f.engine.data(), &CloudApiEngine::timeout);
        QSignalSpy discard(f.engine.data(), &CloudApiEngine::discardPrescriptionOrder);
        QVERIFY(f.call(Priority(priority), PATIENT_ORDER_DETAILS_PRESCRIPTION, QStringLiteral("P1"),
            QStringLiteral("PG3")));
        QCOMPARE(timeout.count(), 0);
        QCOMPARE(discard.count(), 0);
    }

    // The rows treat 100 prescriptions and 50 admissions as a full page. 40 and 0 orders make a
    // short page that drops the pages after it.
    void binderPagesAfterAShortPageAreDropped_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("orders");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("prescriptions, short page") << int(BINDER_PRESCRIPTION) << "getOrderListBinder"
                                                   << "prescriptionList_" << 40 << true;
        QTest::newRow("prescriptions, full page") << int(BINDER_PRESCRIPTION) << "getOrderListBinder"
                                                  << "prescriptionList_" << 100 << false;
        QTest::newRow("admissions, short page") << int(BINDER_ADMISSION) << "getOrderListByBook"
                                                << "admissionList_" << 0 << true;
        QTest::newRow("admissions, full page") << int(BINDER_ADMISSION) << "getOrderListByBook"
                                               << "admissionList_" << 50 << false;
    }

    // Pages 1 to 4 exist before page 2 is asked for. Pages 1 and 2 stay either way, page 2 being
    // rewritten from the reply. Pages 3 and 4 are deleted only after a short page.
    void binderPagesAfterAShortPageAreDropped()
    {
        QFETCH(int, process);
        QFETCH(QString, action);
        QFETCH(QString, prefix);
        QFETCH(int, orders);
        QFETCH(bool, dropped);
        EngineFixture f;
        QVERIFY(f.started);
        // An earlier, longer search left pages 1 to 4.
        for (int page = 1; page <= 4; ++page)
            f.engine->saveCache(
                QJsonDocument(QJsonObject()), prefix + QString::number(page) + QStringLiteral(".jbin"));
        QJsonArray list;
        for (int i = 0; i < orders; ++i)
            list.append(QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("PG%1").arg(i) } });
        f.server.setResponse(action, Response::accepted({ { QStringLiteral("orderdata"), list } }));
        // A prescription binder takes its page as the third argument, an admission binder as the
        // first.
        if (process == BINDER_PRESCRIPTION)
            QVERIFY(f.call(High, BINDER_PRESCRIPTION, QString(), QString(), QStringLiteral("2")));
        else
            QVERIFY(f.call(High, BINDER_ADMISSION, QStringLiteral("2")));
        QVERIFY(QFile::exists(f.engine->dataPath(prefix + QStringLiteral("1.jbin"))));
        QVERIFY(QFile::exists(f.engine->dataPath(prefix + QStringLiteral("2.jbin"))));
        for (int page : { 3, 4 })
            QCOMPARE(
                QFile::exists(f.engine->dataPath(prefix + QString::number(page) + QStringLiteral(".jbin"))),
                !dropped);
    }

    // Both rows must end with the same notification.
    void reconfigureIsNotifiedWhateverTheOutcome_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("accepted") << false;
        QTest::newRow("network error") << true;
    }

    // Even when every request gets HTTP 500 through the default response, notifyDeviceReconfigure
    // is emitted once with EraseAllData.
    void reconfigureIsNotifiedWhateverTheOutcome()
    {
        QFETCH(bool, fails);
        EngineFixture f;
        QVERIFY(f.started);
        if (fails)
            f.server.setDefaultResponse(Response::httpError(500));
        QSignalSpy notify(f.engine.data(), &CloudApiEngine::notifyDeviceReconfigure);
        QVERIFY(f.call(High, RECONFIGURE_DEVICE, QStringLiteral("3")));
        QCOMPARE(notify.count(), 1);
        QCOMPARE(notify.first().at(0).value<ReconfigureTarget>(), EraseAllData);
    }

    // Result signals of the user operations, and the user list asked again afterwards.
    void userOperations_data()
    {
        // The offline message depends on the operation. A failed login reports nothing but still
        // validates the user, and a login HTTP error counts as a refusal carrying the body's
        // message "broken". Accepted reset, change and profile edits ask for the users again. A
        // refused reset also asks; a refused change does not.
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("kind"); // 0 accepted, 1 refused, 2 transport failure, 3 HTTP error
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("usersQueued");
        QTest::addColumn<bool>("loggedIn");
        const QString offline = CloudApiEngine::kOfflineMessage;
        QTest::newRow("login accepted") << int(CHECK_VALID_USER) << 0 << true << "welcome" << false << true;
        QTest::newRow("login refused") << int(CHECK_VALID_USER) << 1 << false << "wrong" << false << false;
        QTest::newRow("login offline") << int(CHECK_VALID_USER) << 2 << false << "" << false << true;
        QTest::newRow("login server error is a refusal")
            << int(CHECK_VALID_USER) << 3 << false << "broken" << false << false;
        QTest::newRow("otp sent") << int(FORGOT_USER_PASSWORD) << 0 << true << "welcome" << false << false;
        QTest::newRow("otp not sent offline")
            << int(FORGOT_USER_PASSWORD) << 2 << false << offline << false << false;
        QTest::newRow("otp checked") << int(CHECK_OTP) << 1 << false << "wrong" << false << false;
        QTest::newRow("otp check offline")
            << int(CHECK_OTP) << 2 << false << "Error, can not check OTP" << false << false;
        QTest::newRow("reset accepted") << int(RESET_PASSWORD) << 0 << true << "welcome" << true << false;
        QTest::newRow("reset refused") << int(RESET_PASSWORD) << 1 << false << "wrong" << true << false;
        QTest::newRow("reset offline")
            << int(RESET_PASSWORD) << 2 << false << "Error, can not reset password" << false << false;
        QTest::newRow("change accepted") << int(CHANE_PASSWORD) << 0 << true << "welcome" << true << false;
        QTest::newRow("change refused") << int(CHANE_PASSWORD) << 1 << false << "wrong" << false << false;
        QTest::newRow("change offline")
            << int(CHANE_PASSWORD) << 2 << false << "Error in requested password change." << false << false;
        QTest::newRow("profile accepted") << int(UPDATE_USER) << 0 << true << "welcome" << true << false;
        QTest::newRow("profile offline") << int(UPDATE_USER) << 2 << false << offline << false << false;
    }

    void userOperations()
    {
        QFETCH(int, process);
        QFETCH(int, kind);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(bool, usersQueued);
        QFETCH(bool, loggedIn);
        EngineFixture f;
        QVERIFY(f.started);
        const QString action = actionOf(APIPROCESS(process));
        // Kind 2 serves a hanging response but points MOBILE_URL at a closed port, so the
        // connection is refused instead. getAllUser also hangs, so a users request stays in
        // flight, where callsInFlight counts it.
        const Response responses[] = { Response::accepted({}, QStringLiteral("welcome")),
            Response::refused(QStringLiteral("wrong")), Response::hanging(),
            Response::httpError(500, compact(envelope(QStringLiteral("no"), {}, QStringLiteral("broken")))) };
        f.server.setResponse(action, responses[kind]);
        f.server.setResponse(QStringLiteral("getAllUser"), Response::hanging());
        if (kind == 2) // nobody listens there: the connection is refused
            EngineFixture::set(MOBILE_URL, closedPortUrl());

        // Each process's result signal, given by signature because QSignalSpy also accepts a
        // SIGNAL string.
        const QMap<int, const char *> signalOf
            = { { CHECK_VALID_USER, SIGNAL(passwordValidationSuccess(bool, QString)) },
                  { FORGOT_USER_PASSWORD, SIGNAL(otpSendingSuccess(bool, QString)) },
                  { CHECK_OTP, SIGNAL(otpIsValid(bool, QString)) },
                  { RESET_PASSWORD, SIGNAL(passResetSuccess(bool, QString)) },
                  { CHANE_PASSWORD, SIGNAL(changePasswordResult(bool, QString)) },
                  { UPDATE_USER, SIGNAL(editProfileInfoResult(bool, QString)) } };
        QSignalSpy result(f.engine.data(), signalOf.value(process));
        QSignalSpy done(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QVERIFY(f.engine->addProcess(
            High, APIPROCESS(process), QStringLiteral("Password"), QStringLiteral("secret")));
        // The test waits for apiResponseReceived because the result signal may not come at all.
        QVERIFY(done.wait(EngineFixture::RoundTripWaitMs));

        if (process == CHECK_VALID_USER && kind == 2) {
            QCOMPARE(result.count(), 0);
        } else {
            QCOMPARE(result.count(), 1);
            QCOMPARE(result.first().at(0).toBool(), success);
            QCOMPARE(result.first().at(1).toString(), message);
        }
        QCOMPARE(f.engine->calls.contains(QStringLiteral("userValidatedSuccessfully")), loggedIn);
        // The users request counts whether it is still queued or already in flight.
        const bool queued = f.engine->callsInFlight() + f.engine->queuedItems().size() > 0;
        QCOMPARE(queued, usersQueued);
        // Only the refused connection records OFFLINE; refusals and HTTP errors leave the state
        // online.
        QCOMPARE(f.engine->states.contains(OFFLINE), kind == 2);
    }

    // A new list announces twice; a refusal or an HTTP 404 announces once.
    void storesAreSortedAndAlwaysAnnounced_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("announcements");
        QTest::newRow("new list") << 0 << 2;
        QTest::newRow("refused") << 1 << 1;
        QTest::newRow("network error") << 2 << 1;
    }

    // Store names are sorted case-sensitively, so "Alpha", "Zed" and "beta" keep capitals first.
    // storeCodeMap maps each name to its code. Only the accepted reply writes houseStores.jbin.
    void storesAreSortedAndAlwaysAnnounced()
    {
        QFETCH(int, kind);
        QFETCH(int, announcements);
        EngineFixture f;
        QVERIFY(f.started);
        const QJsonArray stores { QJsonObject { { QStringLiteral("store_code"), QStringLiteral("S2") },
                                      { QStringLiteral("store_name"), QStringLiteral("beta") } },
            QJsonObject { { QStringLiteral("store_code"), QStringLiteral("S1") },
                { QStringLiteral("store_name"), QStringLiteral("Alpha") } },
            QJsonObject { { QStringLiteral("store_code"), QStringLiteral("S3") },
                { QStringLiteral("store_name"), QStringLiteral("Zed") } } };
        const Response responses[] = { Response::accepted({ { QStringLiteral("storesData"), stores } }),
            Response::refused(), Response::httpError(404) };
        f.server.setResponse(QStringLiteral("getDrpStores"), responses[kind]);
        QSignalSpy changed(f.engine.data(), &CloudApiEngine::storesChanged);
        QVERIFY(f.call(High, STORES));
        QCOMPARE(changed.count(), announcements);
        QCOMPARE(QFile::exists(f.engine->dataPath(QStringLiteral("houseStores.jbin"))), kind == 0);
        if (kind == 0) {
            QCOMPARE(f.engine->property("stores").toStringList(),
                (QStringList { QStringLiteral("Alpha"), QStringLiteral("Zed"), QStringLiteral("beta") }));
            QCOMPARE(f.engine->storeCodeMap().value(QStringLiteral("beta")), QStringLiteral("S2"));
        }
    }

    void configureDevice_data()
    {
        QTest::addColumn<bool>("withMachine");
        QTest::newRow("machine given") << true;
        QTest::newRow("no machine") << false;
    }

    // Master data is written raw to MasterData.bin and read back without decryption. The support,
    // app and access arrays are stored encrypted as compact JSON in their own files. Machine id
    // and number are replaced only when machineData comes. machineNoChanged fires once either way,
    // and machineNo always matches the setting.
    void configureDevice()
    {
        QFETCH(bool, withMachine);
        EngineFixture f;
        QVERIFY(f.started);
        EngineFixture::set(MACHINE_ID, QStringLiteral("old-id"));
        EngineFixture::set(MACHINE_NO, QStringLiteral("old-no"));
        // Master data arrives as text and is stored byte for byte, whatever it holds.
        const QString master = QStringLiteral("PIN:1234\r\nZürich ✓ \"quoted\" \\ end\n");
        QJsonObject data { { QStringLiteral("systemSupportData"),
                               QJsonArray {
                                   QJsonObject { { QStringLiteral("phone"), QStringLiteral("1") } } } },
            { QStringLiteral("appData"),
                QJsonArray { QJsonObject { { QStringLiteral("version"), QStringLiteral("2") } } } },
            { QStringLiteral("accessData"),
                QJsonArray { QJsonObject { { QStringLiteral("code"), QStringLiteral("A") } } } },
            { QStringLiteral("masterData"), master },
            { QStringLiteral("home_timezone"), QStringLiteral("  america/ new   york ") },
            { QStringLiteral("printServiceData"),
                QJsonArray { QJsonObject { { QStringLiteral("tag_name"), QStringLiteral("P1") },
                    { QStringLiteral("port"), QStringLiteral("9100") } } } } };
        if (withMachine)
            data.insert(QStringLiteral("machineData"),
                QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("M7") },
                    { QStringLiteral("machine_no"), QStringLiteral("T-007") } } });
        f.server.setResponse(QStringLiteral("configureDevice"), Response::accepted(data));
        f.server.setResponse(QStringLiteral("getAllUser"), Response::hanging());
        // The time zone is announced only with machineData. The text is trimmed, uppercased and
        // runs of spaces collapsed: "  america/ new   york " becomes "AMERICA/ NEW YORK".
        QSignalSpy zone(f.engine.data(), &CloudApiEngine::setTimeZoneName);
        QSignalSpy machineNo(f.engine.data(), &CloudApiEngine::machineNoChanged);
        LogCapture log;
        QVERIFY(f.call(High, CONFIGURE_DEVICE));
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("saving into file systemSupportData")), 1);

        QFile masterFile(f.engine->dataPath(QStringLiteral("MasterData.bin")));
        QVERIFY(masterFile.open(QIODevice::ReadOnly));
        QCOMPARE(masterFile.readAll(), master.toUtf8());
        QCOMPARE(decrypted(f.engine->dataPath(QStringLiteral("SystemSupportData.jbin"))),
            QStringLiteral(R"([{"phone":"1"}])"));
        QCOMPARE(decrypted(f.engine->dataPath(QStringLiteral("appData.jbin"))),
            QStringLiteral(R"([{"version":"2"}])"));
        QCOMPARE(decrypted(f.engine->dataPath(QStringLiteral("menuAccess.jbin"))),
            QStringLiteral(R"([{"code":"A"}])"));
        QCOMPARE(
            EngineFixture::get(MACHINE_ID), withMachine ? QStringLiteral("M7") : QStringLiteral("old-id"));
        QCOMPARE(
            EngineFixture::get(MACHINE_NO), withMachine ? QStringLiteral("T-007") : QStringLiteral("old-no"));
        QCOMPARE(f.engine->property("machineNo").toString(), EngineFixture::get(MACHINE_NO));
        QCOMPARE(machineNo.count(), 1);
        QCOMPARE(zone.count(), withMachine ? 1 : 0);
        if (withMachine)
            QCOMPARE(zone.first().at(0).toString(), QStringLiteral("AMERICA/ NEW YORK"));
        // The reply's printer list is parsed at once. One default printer is set and one user list
        // is requested.
        QCOMPARE(f.engine->property("availablePrintersNames").toStringList(),
            QStringList { QStringLiteral("P1") });
        QTRY_COMPARE_WITH_TIMEOUT(
            f.server.requestsFor(QStringLiteral("getAllUser")).size(), 1, EngineFixture::RoundTripWaitMs);
        QCOMPARE(f.engine->calls.count(QStringLiteral("setDefaultPrinter:")), 1);
    }

    void deviceReportReply_data()
    {
        QTest::addColumn<int>("kind"); // 0 accepted, 1 refused, 2 not JSON
        QTest::addColumn<bool>("serverSuccess");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << 0 << true << "plan";
        QTest::newRow("refused") << 1 << false << "later";
        QTest::newRow("not json") << 2 << false << "Invalid health response";
    }

    // Whatever the reply, lastSyncDate is refreshed in TIME_STAMP_DISP_FORMAT and stored under
    // LAST_SYNC_DATE. RESET_PASSCODE_ROLE is cleared and broadcastMsg is set only on success. A
    // body that is not JSON reports "Invalid health response". restartFlag stays false in all
    // three cases.
    void deviceReportReply()
    {
        QFETCH(int, kind);
        QFETCH(bool, serverSuccess);
        QFETCH(QString, message);
        EngineFixture f;
        QVERIFY(f.started);
        EngineFixture::set(RESET_PASSCODE_ROLE, QStringLiteral("ADM"));
        const Response responses[]
            = { Response::accepted(
                    { { QStringLiteral("broadcast_msg"), QStringLiteral("hello") } }, QStringLiteral("plan")),
                  Response::refused(QStringLiteral("later")), Response::raw("oops") };
        f.server.setResponse(QStringLiteral("unitHealthStatus"), responses[kind]);
        QSignalSpy outcome(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QSignalSpy syncDate(f.engine.data(), &CloudApiEngine::lastSyncDateChanged);
        QVERIFY(f.call(DynamicSync, UPDATE_DEVICE_HEALTH));
        QCOMPARE(outcome.first().at(1).toBool(), serverSuccess);
        QCOMPARE(outcome.first().at(4).toString(), message);
        QCOMPARE(syncDate.count(), 1);
        QVERIFY(QDateTime::fromString(f.engine->property("lastSyncDate").toString(), TIME_STAMP_DISP_FORMAT)
                    .isValid());
        QCOMPARE(EngineFixture::stat(LAST_SYNC_DATE), f.engine->property("lastSyncDate").toString());
        QCOMPARE(EngineFixture::get(RESET_PASSCODE_ROLE).isEmpty(), serverSuccess);
        QCOMPARE(f.engine->property("broadcastMsg").toString(),
            serverSuccess ? QStringLiteral("hello") : QString());
        QCOMPARE(f.engine->restartFlag(), false);
    }

    // The codes may reach the model before call returns, hence count or wait. Rows take lucode and
    // lu_desc in reply order, and the reply is cached in LUCode.jbin.
    void luCodesReachTheModelFromTheBackground()
    {
        EngineFixture f;
        QVERIFY(f.started);
        const QJsonArray codes { QJsonObject { { QStringLiteral("id"), QStringLiteral("1") },
                                     { QStringLiteral("lucode"), QStringLiteral("L1") },
                                     { QStringLiteral("lu_desc"), QStringLiteral("first") } },
            QJsonObject { { QStringLiteral("id"), QStringLiteral("2") },
                { QStringLiteral("lucode"), QStringLiteral("L2") },
                { QStringLiteral("lu_desc"), QStringLiteral("second") } } };
        f.server.setResponse(
            QStringLiteral("getLucode"), Response::accepted({ { QStringLiteral("luCodeData"), codes } }));
        QSignalSpy proxy(f.engine.data(), &CloudApiEngine::setLUCodeProxyModel);
        QVERIFY(f.call(MidHigh, LU_CODE));
        QVERIFY(proxy.count() == 1 || proxy.wait());
        QCOMPARE(f.engine->luRows.size(), 2);
        QCOMPARE(f.engine->luRows.at(1).code, QStringLiteral("L2"));
        QCOMPARE(f.engine->luRows.at(1).desc, QStringLiteral("second"));
        QVERIFY(QFile::exists(f.engine->dataPath(QStringLiteral("LUCode.jbin"))));

        // The cached list is read again in the background, without a call.
        f.engine->luRows.clear();
        // The second read comes from the cache: the model fills again, and the server still saw
        // only one getLucode request.
        f.engine->getLUCode();
        QVERIFY(proxy.wait());
        QCOMPARE(f.engine->luRows.size(), 2);
        QCOMPARE(f.server.requestsFor(QStringLiteral("getLucode")).size(), 1);
    }

    // A reply from a different QNetworkAccessManager, handed to processFinished, produces no
    // outcome, no pendingApiCallsFinished and no state. The reply is aborted before the scoped
    // pointer deletes it.
    void aReplyOfAnotherManagerIsIgnored()
    {
        EngineFixture f;
        QVERIFY(f.started);
        QNetworkAccessManager other;
        QNetworkRequest request(f.server.url());
        QScopedPointer<QNetworkReply> reply(other.get(request));
        QSignalSpy outcome(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QSignalSpy pending(f.engine.data(), &CloudApiEngine::pendingApiCallsFinished);
        QMetaObject::invokeMethod(f.engine.data(), "processFinished", Q_ARG(QNetworkReply *, reply.data()));
        QCOMPARE(outcome.count(), 0);
        QCOMPARE(pending.count(), 0);
        QVERIFY(f.engine->states.isEmpty());
        reply->abort();
    }
};

QTEST_MAIN(TstReplies)
#include "tst_replies.moc"
