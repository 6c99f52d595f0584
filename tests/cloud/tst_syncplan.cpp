// The device report's sync plan: from fixture replies to the calls queued (process, priority,
// arguments, in serving order), the statistics kept, and the local state written.
#include "datafiles.h"
#include "enginefixture.h"
#include "filemanager.h"
#include "heldtasks.h"
#include "logcapture.h"
#include "syncplan.h"

#include <QDate>
#include <QFile>
#include <QTest>

namespace {

// Turns queued items into "Priority PROCESS arg1|arg2|arg3" lines in the order queuedItems returns
// them, e.g. HighDynamicSync BINDER_VIEWER with arguments "", "" and "1" gives "HighDynamicSync
// BINDER_VIEWER ||1". Items whose first argument starts with "busy" are skipped.
QStringList describe(const QList<RMQueue<processItem>::Item> &items)
{
    QStringList out;
    for (const auto &i : items) {
        if (i.value.arg1.startsWith(QStringLiteral("busy")))
            continue;
        out << QStringLiteral("%1 %2 %3|%4|%5")
                   .arg(PRIORITY_TO_STR.value(i.value.priority), APIPROCESS_TO_STR.value(i.value.process),
                       i.value.arg1, i.value.arg2, i.value.arg3);
    }
    return out;
}

// Wraps a responseData fragment in the reply envelope with success "yes" and an empty message; a
// fragment that is not valid JSON yields a null document, which queuedCalls rejects.
QJsonDocument plan(const QByteArray &responseData)
{
    return QJsonDocument::fromJson(
        "{\"success\":\"yes\",\"message\":\"\",\"responseData\":" + responseData + "}");
}

} // namespace

class TstSyncPlan : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a plan fragment, the facility, unit and resident sync times already stored
    // (empty means never stored), the expected queue and the times afterwards.
    void queuedCalls_data()
    {
        QTest::addColumn<QByteArray>("responseData");
        QTest::addColumn<QStringList>("stored"); // FACILITY, UNIT, RESIDENT time stamps before
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("after"); // time stamps after

        const QString t1 = QStringLiteral("2024-05-01 10:00:00"), t2 = QStringLiteral("2024-05-02 10:00:00");
        const QString viewer = QStringLiteral("HighDynamicSync BINDER_VIEWER ||1");
        // With nothing stored, facility, unit and resident all take t2 and queue the store's
        // facilities and the facility's units under TotalSync, one details call per changed
        // resident, then the first patient list page. The "weather" key queues nothing.
        QTest::newRow("fresh device syncs every domain")
            << QByteArray(R"({"syncKeyData":[
                   {"sync_key_name":"facility","sync_time":"2024-05-02 10:00:00"},
                   {"sync_key_name":"unit","sync_time":"2024-05-02 10:00:00"},
                   {"sync_key_name":"resident","sync_time":"2024-05-02 10:00:00","sync_force":"1"},
                   {"sync_key_name":"weather","sync_time":"2024-05-02 10:00:00"}],
                 "residentData":[{"patient_code":"R1"},{"patient_code":"R2"}]})")
            << QStringList { QStringLiteral(""), QStringLiteral(""), QStringLiteral("") }
            << QStringList { QStringLiteral("TotalSync FACILITIES S1||"),
                   QStringLiteral("TotalSync UNITS F1||"), QStringLiteral("DynamicSync PATIENT_DETAILS R1||"),
                   QStringLiteral("DynamicSync PATIENT_DETAILS R2||"),
                   QStringLiteral("DynamicSync PATIENT_LIST 1||") }
            << QStringList { t2, t2, t2 };
        // The server's unit time is older than the stored one and the others are equal: nothing is
        // queued and no stored time moves back.
        QTest::newRow("nothing newer, nothing changed")
            << QByteArray(R"({"syncKeyData":[
                   {"sync_key_name":"facility","sync_time":"2024-05-01 10:00:00"},
                   {"sync_key_name":"unit","sync_time":"2024-04-01 10:00:00"},
                   {"sync_key_name":"resident","sync_time":"2024-05-01 10:00:00"}],
                 "residentData":[],"orderData":[],"bookData":[]})")
            << QStringList { t1, t1, t1 } << QStringList {} << QStringList { t1, t1, t1 };
        // The server's resident time is older than the stored one, yet a changed book stores it as
        // given, 2024-04-01, while queueing nothing.
        QTest::newRow("a changed book alone stores the resident time")
            << QByteArray(R"({"syncKeyData":[{"sync_key_name":"resident","sync_time":"2024-04-01 10:00:00"}],
                 "bookData":[{"book_id":"B1"}]})")
            << QStringList { t1, t1, t1 } << QStringList {}
            << QStringList { t1, t1, QStringLiteral("2024-04-01 10:00:00") };
        // Orders alone queue the viewer refresh first, then for each patient in first-seen order
        // its details followed by one prescription call per page code: P1 with G1 to G3, then P2
        // with G4.
        QTest::newRow("orders without changed residents")
            << QByteArray(R"({"syncKeyData":[{"sync_key_name":"resident","sync_time":"2024-05-01 10:00:00"}],
                 "orderData":[{"patient_code":"P1","page_info_code":"G1"},{"patient_code":"P1","page_info_code":"G2"},
                              {"patient_code":"P1","page_info_code":"G3"},{"patient_code":"P2","page_info_code":"G4"}]})")
            << QStringList { t1, t1, t1 }
            << QStringList { viewer, QStringLiteral("DynamicSync PATIENT_DETAILS P1||"),
                   QStringLiteral("DynamicSync PATIENT_ORDER_DETAILS_PRESCRIPTION P1|G1|"),
                   QStringLiteral("DynamicSync PATIENT_ORDER_DETAILS_PRESCRIPTION P1|G2|"),
                   QStringLiteral("DynamicSync PATIENT_ORDER_DETAILS_PRESCRIPTION P1|G3|"),
                   QStringLiteral("DynamicSync PATIENT_DETAILS P2||"),
                   QStringLiteral("DynamicSync PATIENT_ORDER_DETAILS_PRESCRIPTION P2|G4|") }
            << QStringList { t1, t1, t1 };
        // When the ordered patient is also a changed resident, its details are queued once, and
        // the row expects the prescription call with an empty first argument and page code G1.
        QTest::newRow("orders with changed residents")
            << QByteArray(R"({"syncKeyData":[{"sync_key_name":"resident","sync_time":"2024-05-01 10:00:00"}],
                 "residentData":[{"patient_code":"P1"}],
                 "orderData":[{"patient_code":"P1","page_info_code":"G1"}]})")
            << QStringList { t1, t1, t1 }
            << QStringList { viewer, QStringLiteral("DynamicSync PATIENT_DETAILS P1||"),
                   QStringLiteral("DynamicSync PATIENT_ORDER_DETAILS_PRESCRIPTION |G1|") }
            << QStringList { t1, t1, t1 };
        // Each flag set to "1" queues its own call at HighDynamicSync, printers before papers; no
        // sync time is touched.
        QTest::newRow("flags ask for printers and papers")
            << QByteArray(R"({"local_print_flag":"1","paper_type_flag":"1"})") << QStringList { t1, t1, t1 }
            << QStringList { QStringLiteral("HighDynamicSync LOCAL_PRINT_SERVICE ||"),
                   QStringLiteral("HighDynamicSync PAPER_TYPES ||") }
            << QStringList { t1, t1, t1 };
        // "soon" cannot be read as a time, so it is never taken as newer: the empty facility time
        // stays empty and nothing is queued.
        QTest::newRow("unreadable server time is never newer")
            << QByteArray(R"({"syncKeyData":[{"sync_key_name":"facility","sync_time":"soon"}]})")
            << QStringList { QStringLiteral(""), t1, t1 } << QStringList {}
            << QStringList { QStringLiteral(""), t1, t1 };
    }

    void queuedCalls()
    {
        QFETCH(QByteArray, responseData);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, queued);
        QFETCH(QStringList, after);
        EngineFixture f;
        QVERIFY(f.started);
        // Facility and unit syncs take these codes as arguments, S1 and F1 in the expected lines.
        EngineFixture::set(STORE_CODE, QStringLiteral("S1"));
        EngineFixture::set(FACILITY_CODE, QStringLiteral("F1"));
        const QList<StatisticsKeys> keys
            = { FACILITY_SYNC_TIMESTAMP, UNIT_SYNC_TIMESTAMP, RESIDENT_SYNC_TIMESTAMP };
        // Empty entries are skipped so a time that was never stored stays unset instead of being
        // set to an empty string.
        for (int i = 0; i < 3; ++i)
            if (!stored.at(i).isEmpty())
                EngineFixture::setStat(keys.at(i), stored.at(i));
        // Both slots are held first, as in every test here that reads queuedItems.
        f.holdBothSlots();
        const QJsonDocument document = plan(responseData);
        QVERIFY(!document.isNull());
        f.engine->parseSyncJsonDocument(document);
        QCOMPARE(describe(f.engine->queuedItems()), queued);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(EngineFixture::stat(keys.at(i)), after.at(i));
    }

    // Neither STORE_CODE nor FACILITY_CODE is set here: the facility time is still stored, nothing
    // is queued, and the missing facility code is logged once as a warning.
    void missingStoreCodeStoresTheTimeButQueuesNothing()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        LogCapture log;
        f.engine->parseSyncJsonDocument(plan(R"({"syncKeyData":[
            {"sync_key_name":"facility","sync_time":"2024-05-02 10:00:00"},
            {"sync_key_name":"unit","sync_time":"2024-05-02 10:00:00"}]})"));
        QVERIFY(describe(f.engine->queuedItems()).isEmpty());
        QCOMPARE(EngineFixture::stat(FACILITY_SYNC_TIMESTAMP), QStringLiteral("2024-05-02 10:00:00"));
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("can not sync units, facility code is missing")), 1);
    }

    // The range may span at most five days and must not run backwards: 2024-03-01 to 2024-03-06 is
    // five days and passes, to 2024-03-07 is six and fails. Two empty dates pass.
    void viewerSearchRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("five days") << "2024-03-01"
                                   << "2024-03-06" << true;
        QTest::newRow("six days") << "2024-03-01"
                                  << "2024-03-07" << false;
        QTest::newRow("reversed") << "2024-03-06"
                                  << "2024-03-01" << false;
        QTest::newRow("no dates") << ""
                                  << "" << true;
    }

    void viewerSearchRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, accepted);
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        // viewerSearch returns whether it accepted the range; an accepted one queues exactly one
        // viewer call, a rejected one nothing.
        QCOMPARE(f.engine->viewerSearch(from, to, HighDynamicSync), accepted);
        QCOMPARE(describe(f.engine->queuedItems()).size(), accepted ? 1 : 0);
    }

    // With "1.9" last downloaded and "1.0.198 MVP" running, an offer of either version is not
    // taken. An offer is handed over only online and when forced or autoUpdate is 1; action is 3
    // in those cases, forced while offline included, and 1 when neither. Action is not checked for
    // offers not taken.
    void updateOffer_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("isForce");
        QTest::addColumn<int>("autoUpdate");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<int>("action");
        QTest::newRow("forced while online") << "2.0"
                                             << "1" << 0 << true << true << true << 3;
        QTest::newRow("automatic update online") << "2.0"
                                                 << "0" << 1 << true << true << true << 3;
        QTest::newRow("not forced") << "2.0"
                                    << "0" << 0 << true << true << false << 1;
        QTest::newRow("forced while offline") << "2.0"
                                              << "1" << 0 << false << true << false << 3;
        QTest::newRow("the running version") << "1.0.198 MVP"
                                             << "1" << 0 << true << false << false << 0;
        QTest::newRow("already downloaded") << "1.9"
                                            << "1" << 0 << true << false << false << 0;
    }

    void updateOffer()
    {
        QFETCH(QString, version);
        QFETCH(QString, isForce);
        QFETCH(int, autoUpdate);
        QFETCH(bool, online);
        QFETCH(bool, offered);
        QFETCH(bool, handedOver);
        QFETCH(int, action);
        EngineFixture f;
        EngineFixture::set(LAST_DOWNLOADED_APP_VERSION, QStringLiteral("1.9"));
        f.engine->setProperty("autoUpdate", autoUpdate);
        f.engine->setProperty(
            "lastInternetDown", online ? INTERNET_CONNECTED_TEXT : QStringLiteral("2024-05-01 10:00:00"));
        // The spy catches the hand-over; its first argument must be JSON text equal to
        // newSoftwareVersion.
        QSignalSpy ipc(f.engine.data(), &CloudApiEngine::sendIPCMessage);
        const QJsonObject offer { { QStringLiteral("version"), version },
            { QStringLiteral("is_force"), isForce } };
        f.engine->parseSyncJsonDocument(
            QJsonDocument(QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
                { QStringLiteral("responseData"),
                    QJsonObject { { QStringLiteral("appData"), QJsonArray { offer } } } } }));
        QCOMPARE(f.engine->property("newSoftwareVersion")
                     .toJsonObject()
                     .value(QStringLiteral("version"))
                     .toString(),
            offered ? version : QString());
        if (offered)
            QCOMPARE(f.engine->property("newSoftwareVersion")
                         .toJsonObject()
                         .value(QStringLiteral("action"))
                         .toInt(),
                action);
        // Handing over means one IPC message, versionDownloading true, and the offered version
        // stored as the last downloaded.
        QCOMPARE(ipc.count(), handedOver ? 1 : 0);
        QCOMPARE(f.engine->versionDownloading(), handedOver);
        QCOMPARE(
            EngineFixture::get(LAST_DOWNLOADED_APP_VERSION), handedOver ? version : QStringLiteral("1.9"));
        if (handedOver)
            QCOMPARE(QJsonDocument::fromJson(ipc.first().at(0).toString().toUtf8()).object(),
                f.engine->property("newSoftwareVersion").toJsonObject());
        // Cache files are written off the calling thread, so the test waits before reading;
        // appData.jbin gets the raw offer array in every row, taken or not.
        f.engine->waitForCacheWrites();
        QCOMPARE(decrypted(f.engine->dataPath(QStringLiteral("appData.jbin"))),
            QString::fromUtf8(QJsonDocument(QJsonArray { offer }).toJson(QJsonDocument::Compact)));
    }

    void localStateFromThePlan()
    {
        EngineFixture f;
        QSignalSpy zone(f.engine.data(), &CloudApiEngine::setTimeZoneName);
        QSignalSpy commands(f.engine.data(), &CloudApiEngine::getRemoteCommand);
        QSignalSpy broadcast(f.engine.data(), &CloudApiEngine::broadcastMsgChanged);
        // Non-ASCII characters, a "\n" and a "\r\n" must reach MasterData.bin as exactly these
        // UTF-8 bytes.
        const QString master = QStringLiteral("line1\nümlaut ✓\r\n");
        QJsonObject data { { QStringLiteral("masterData"), master },
            { QStringLiteral("broadcast_msg"), QStringLiteral("Fire drill") },
            { QStringLiteral("info_title"), QStringLiteral("Info") },
            { QStringLiteral("info_msg"), QStringLiteral("Text") },
            { QStringLiteral("draft_count"), QStringLiteral("7") },
            { QStringLiteral("patient_count"), QStringLiteral("12") },
            { QStringLiteral("prescription_counter"), QStringLiteral("250") },
            { QStringLiteral("book_counter"), QStringLiteral("3") },
            { QStringLiteral("auto_update_enabled"), QStringLiteral("0") },
            { QStringLiteral("auto_print_enabled"), QStringLiteral("1") },
            { QStringLiteral("machineData"), QJsonArray { QJsonObject {} } },
            { QStringLiteral("home_timezone"), QStringLiteral("  europe/  berlin ") },
            { QStringLiteral("commandQueueData"),
                QJsonArray {
                    QJsonObject { { QStringLiteral("command_queue_count"), QStringLiteral("2") } } } } };
        f.engine->parseSyncJsonDocument(
            QJsonDocument(QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
                { QStringLiteral("responseData"), data } }));

        f.engine->waitForCacheWrites();
        QFile file(f.engine->dataPath(QStringLiteral("MasterData.bin")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), master.toUtf8());
        QCOMPARE(f.engine->property("broadcastMsg").toString(), QStringLiteral("Fire drill"));
        QCOMPARE(f.engine->property("dashboardInfoTitle").toString(), QStringLiteral("Info"));
        QCOMPARE(f.engine->property("dashboardInfoMsg").toString(), QStringLiteral("Text"));
        QCOMPARE(EngineFixture::get(BROADCAST_MESSAGE), QStringLiteral("Fire drill"));
        QCOMPARE(broadcast.count(), 1);
        // draft_count "7" is shown as "07", while patient_count "12" is kept as it is; todayOrders
        // stays empty.
        QCOMPARE(f.engine->property("newAdmissionDraft").toString(), QStringLiteral("07"));
        QCOMPARE(f.engine->property("residentsCount").toString(), QStringLiteral("12"));
        QCOMPARE(f.engine->property("todayOrders").toString(), QString());
        QCOMPARE(EngineFixture::get(PRESCRIPTION_COUNT), QStringLiteral("250"));
        // Dashboard.jbin holds five counters, keys in the alphabetical order QJsonObject keeps;
        // print_count, absent from the plan, is written empty.
        QCOMPARE(decrypted(f.engine->dataPath(QStringLiteral("Dashboard.jbin"))),
            QStringLiteral(
                R"({"book_counter":"3","draft_count":"7","patient_count":"12","prescription_counter":"250","print_count":""})"));
        // auto_update_enabled "0" and auto_print_enabled "1" are passed on as calls, in that
        // order.
        QCOMPARE(f.engine->calls,
            (QStringList { QStringLiteral("centralUpdate:0"), QStringLiteral("centralPrint:1") }));
        QCOMPARE(zone.count(), 1);
        // "  europe/  berlin " is trimmed, its inner run of spaces collapsed to one and
        // upper-cased, giving "EUROPE/ BERLIN".
        QCOMPARE(zone.first().at(0).toString(), QStringLiteral("EUROPE/ BERLIN"));
        // A command_queue_count of 2 emits getRemoteCommand once.
        QCOMPARE(commands.count(), 1);

        // An empty plan clears the texts, rewrites the files empty and touches nothing else.
        LogCapture log;
        // Cleared so the check at the end sees only calls made by the second plan.
        f.engine->calls.clear();
        // Here home_timezone "x" emits no zone signal, and a command count of "0" is logged
        // instead of emitted.
        f.engine->parseSyncJsonDocument(
            plan(R"({"commandQueueData":[{"command_queue_count":"0"}],"home_timezone":"x"})"));
        QCOMPARE(f.engine->property("broadcastMsg").toString(), QString());
        f.engine->waitForCacheWrites();
        QCOMPARE(QFile(f.engine->dataPath(QStringLiteral("MasterData.bin"))).size(), 0);
        // appData, absent from this plan, is written as an empty array "[]".
        QCOMPARE(decrypted(f.engine->dataPath(QStringLiteral("appData.jbin"))), QStringLiteral("[]"));
        QCOMPARE(zone.count(), 1);
        QCOMPARE(commands.count(), 1);
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("No pending command on last update health received")), 1);
        // Without the auto update and auto print keys, neither call is made.
        QVERIFY(f.engine->calls.isEmpty());
    }

    // The report's files are written off the GUI thread, in the order of the reports; meanwhile
    // the engine's cache folder answers with the new counters and application data, and the
    // master PINs read from the disk are the former ones until the new ones are in place. A
    // configuration accepted meanwhile writes its master PINs at once, and they stay.
    void reportFilesAreWrittenOffTheGuiThread()
    {
        // Builds its own SyncPlan over a CacheFolder whose writes go to a HeldTasks runner, so the
        // test decides when each write runs.
        EngineFixture f;
        HeldTasks held;
        const CacheFolder folder(f.engine->dataPath(QString()), held.runner());
        SyncPlan syncPlan(folder, MasterDataFile(folder), QStringLiteral("1.0"));
        const QString master = folder.path(DataFiles::masterData);
        // The master file starts unencrypted as "former", the disk's state before any report.
        QVERIFY(FileManager::saveFile("former", master, false));
        // Each report puts the same text in its master PINs, its one appData entry and
        // draft_count, so a file's content names the report that wrote it.
        const auto report = [](const char *pins, const char *drafts) {
            const QJsonObject data { { QStringLiteral("masterData"), QLatin1String(pins) },
                { QStringLiteral("appData"),
                    QJsonArray { QJsonObject { { QStringLiteral("version"), QLatin1String(drafts) } } } },
                { QStringLiteral("draft_count"), QLatin1String(drafts) } };
            return QJsonDocument(QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
                { QStringLiteral("responseData"), data } });
        };
        // drafts and appVersion read through the cache folder, not the disk, so they show what the
        // folder answers while writes wait.
        const auto drafts = [&folder] {
            return folder.load(DataFiles::dashboard).object().value(QStringLiteral("draft_count")).toString();
        };
        const auto appVersion = [&folder] {
            return folder.load(DataFiles::appData)
                .array()
                .at(0)
                .toObject()
                .value(QStringLiteral("version"))
                .toString();
        };

        syncPlan.read(report("first", "1"));
        syncPlan.read(report("second", "2"));
        // One write under way a file (the three files side by side); the second report's wait
        // behind them.
        QCOMPARE(held.tasks.size(), 3);
        // Nothing has run yet: the disk still holds "former" and neither .jbin file exists, while
        // the folder already answers with the second report's "2".
        QCOMPARE(FileManager::readFile(master, false), QStringLiteral("former"));
        QVERIFY(!QFile::exists(folder.path(DataFiles::dashboard)));
        QVERIFY(!QFile::exists(folder.path(DataFiles::appData)));
        QCOMPARE(drafts(), QStringLiteral("2"));
        QCOMPARE(appVersion(), QStringLiteral("2"));

        // After the held tasks run, the second report's values are on disk: master "second", the
        // dashboard with draft_count "2" and the other counters empty, and its appData.
        held.runAll();
        QCOMPARE(FileManager::readFile(master, false), QStringLiteral("second"));
        QCOMPARE(decrypted(folder.path(DataFiles::dashboard)),
            QStringLiteral(
                R"({"book_counter":"","draft_count":"2","patient_count":"","prescription_counter":"","print_count":""})"));
        QCOMPARE(decrypted(folder.path(DataFiles::appData)), QStringLiteral("[{\"version\":\"2\"}]"));

        // The third report's writes wait while a configuration writes "configured" at once; after
        // they run the file still reads "configured", while the dashboard takes the third report's
        // "3".
        syncPlan.read(report("third", "3"));
        folder.saveBytes("configured", DataFiles::masterData);
        QCOMPARE(FileManager::readFile(master, false), QStringLiteral("configured"));
        held.runAll();
        QCOMPARE(FileManager::readFile(master, false), QStringLiteral("configured"));
        QCOMPARE(drafts(), QStringLiteral("3"));
    }

    // Through the real reply: an accepted device report runs the plan.
    void acceptedReportRunsThePlan()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // Every unitHealthStatus reply now accepts, with a paper flag and master data "M".
        f.server.setResponse(QStringLiteral("unitHealthStatus"),
            FakeCareServer::Response::accepted({ { QStringLiteral("paper_type_flag"), QStringLiteral("1") },
                { QStringLiteral("masterData"), QStringLiteral("M") } }));
        QVERIFY(f.call(DynamicSync, UPDATE_DEVICE_HEALTH));
        // QTRY_COMPARE spins the event loop until the follow-up getDrpPaperType request arrives,
        // since the plan runs only once the reply is handled.
        QTRY_COMPARE(f.server.requestsFor(QStringLiteral("getDrpPaperType")).size(), 1);
        f.engine->waitForCacheWrites();
        QFile file(f.engine->dataPath(QStringLiteral("MasterData.bin")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("M"));
    }

    void dashboardRefreshAsksForAReport()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        f.engine->onDashboardRefreshClicked();
        // The refresh asks for a device report at High priority, recorded as "updateDeviceHealth:"
        // plus the priority's int value.
        QCOMPARE(f.engine->calls, QStringList { QStringLiteral("updateDeviceHealth:%1").arg(int(High)) });
        // The counters and the paper codes are still empty, so both are asked for.
        QCOMPARE(describe(f.engine->queuedItems()),
            (QStringList { QStringLiteral("High DASHBOARD ||"), QStringLiteral("High PAPER_TYPES ||") }));
    }

private:
    // Reads a file with the flag set to true, as for every .jbin file here; MasterData.bin and the
    // raw master file are read with false.
    static QString decrypted(const QString &path) { return FileManager::readFile(path, true); }
};

// QTEST_MAIN supplies main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstSyncPlan)
#include "tst_syncplan.moc"
