// Every request the engine sends, checked on the wire at the fake care server: method, path,
// action, query or body items in order, the eight fixed headers in order, and Content-Type.
#include "enginefixture.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

using Items = FakeCareServer::Items;
Q_DECLARE_METATYPE(Items)

namespace {

void configure(EngineFixture &f)
{
    const QList<QPair<SettingsKeys, QString>> settings
        = { { STORE_CODE, "S1" }, { FACILITY_CODE, "F&1" }, { UNIT_CODE, "U1" }, { USER_CODE, "US1" },
              { ROLE_TYPE, "RT" }, { USB_IP, "10.0.0.2" }, { LOACL_IP, "192.168.1.5" },
              { ROOT_PASS, "enc+pass/=" }, { TIME_ZONE, "+05:30" }, { AUTO_UPDATE_STATUS, "1" },
              { FIREWALL_STATUS, "TRUE" }, { PUBLIC_IP, "1.2.3.4" }, { RESET_PASSCODE_ROLE, "ADM" } };
    for (const auto &s : settings)
        EngineFixture::set(s.first, s.second);
    const QList<QPair<StatisticsKeys, QString>> stats
        = { { OS_LAST_UPDATE, "2024-01-01" }, { WIFI_DRIVER_VERSION, "w1" }, { PENDING_ORDERS, "3" },
              { LAST_RESTART_DATE, "2024-05-01 08:00:00" }, { LAST_LOGIN_DATE, "2024-05-01 09:00:00" },
              { OS_VERSION, "os1" }, { DEVICE_STATUS, "Active" }, { LOCK_STATUS, "UNLOCKED" } };
    for (const auto &s : stats)
        EngineFixture::setStat(s.first, s.second);
    RecordingEngine &e = *f.engine;
    e.setBatteryPercentage(57);
    e.setBatteryCharging(true);
    e.setUnlockAttempts(2);
    e.setStorageInfo(QJsonObject { { "total", "32G" }, { "free", 10 } });
    e.setLastSyncDate("05-01-2024 10:11:12");
    e.lock() = "2024-05-01 10:00:00";
    e.setProfileInfo(QJsonObject { { "user_email", "a+tag@x.org" }, { "name", "Ann" }, { "phone", "555" } });
    e.email() = "a+tag@x.org";
    e.otp() = "12 34+";
    e.residentSummaries() = QJsonArray { QJsonObject { { "patient_code", "P1" }, { "unit_code", "UNIT9" } } };
}

QString today(int minusDays = 0)
{
    return QDate::currentDate().addDays(-minusDays).toString(DATE_FORMAT);
}

} // namespace

class TstRequestTable : public QObject
{
    Q_OBJECT

private slots:
    void everySendingProcess_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("action");
        QTest::addColumn<Items>("items"); // after "action": query items for GET, body items for POST
        QTest::addColumn<bool>("contentType");

        const Items deviceReport = { { "app_ver", "1.0.198 MVP" }, { "ver_type", "MVP" },
            { "machine_code", "uuid-1" }, { "macaddress", "aa:bb:cc:dd:ee:ff" }, { "store_code", "S1" },
            { "facility_code", "F&1" }, { "unit_code", "U1" }, { "user_code", "US1" },
            { "battary_health", "57" }, { "battery_charging", "1" },
            { "wifimacaddress", "aa:bb:cc:dd:ee:ff" }, { "is_restart", "1" }, { "login_attempt", "2" },
            { "lock_status", "UNLOCKED" }, { "is_sleep", "0" }, { "is_app_auto_update", "1" },
            { "device_pass", "enc+pass/=" }, { "total_size", "32G" }, { "remaining_space", "" },
            { "firewall_status", "1" }, { "os_last_update", "2024-01-01" }, { "wifi_driver_ver", "w1" },
            { "usb_ip", "10.0.0.2" }, { "local_ip", "192.168.1.5" }, { "public_ip", "1.2.3.4" },
            { "os_ver", "os1" }, { "totalfile", "3" }, { "last_restart_dt", "2024-05-01 08:00:00" },
            { "last_sync_dt", "2024-05-01 10:11:12" }, { "last_login_dt", "2024-05-01 09:00:00" },
            { "lock_dt", "2024-05-01 10:00:00" }, { "reset_passcode_by", "ADM" }, { "lat", "55.752686" },
            { "lng", "37.622888" }, { "is_auto_update", "1" }, { "firewall_ver", "1.0" },
            { "firewall_last_update", "2022-01-30 12:00:00" } };

        auto row = [](const char *name, APIPROCESS p, QStringList args, QByteArray method, QString action,
                       Items items,
                       bool ct) { QTest::newRow(name) << int(p) << args << method << action << items << ct; };
        row("CHECK_VALID_USER", CHECK_VALID_USER, { "nurse one", "p+ss&w=rd" }, "POST", "loginUser",
            { { "macaddress", "aa:bb:cc:dd:ee:ff" }, { "machine_code", "uuid-1" },
                { "username", "nurse one" }, { "password", "p+ss&w=rd" } },
            true);
        row("STORES", STORES, {}, "GET", "getDrpStores", {}, true);
        row("FACILITIES", FACILITIES, { "ignored" }, "GET", "getDrpFacility", { { "store_code", "S1" } },
            false);
        row("UNITS", UNITS, { "F+9" }, "GET", "getDrpUnit", { { "facility_code", "F+9" } }, true);
        row("USERS", USERS, {}, "GET", "getAllUser",
            { { "facility_code", "F&1" }, { "device_id", "123-456" } }, false);
        row("CONFIGURE_DEVICE", CONFIGURE_DEVICE, {}, "POST", "configureDevice",
            { { "app_ver", "1.0.198 MVP" }, { "ver_type", "MVP" }, { "machine_code", "uuid-1" },
                { "macaddress", "aa:bb:cc:dd:ee:ff" }, { "store_code", "S1" }, { "facility_code", "F&1" },
                { "unit_code", "U1" }, { "usb_ip", "10.0.0.2" }, { "local_ip", "192.168.1.5" },
                { "device_pass", "enc+pass/=" } },
            true);
        row("PAPER_TYPES", PAPER_TYPES, {}, "GET", "getDrpPaperType",
            { { "user_code", "US1" }, { "role_type", "RT" }, { "facility_code", "F&1" } }, false);
        row("PATIENT_LIST", PATIENT_LIST, { "2" }, "GET", "getResidentWithDetailList",
            { { "user_code", "US1" }, { "role_type", "RT" }, { "facility_code", "F&1" }, { "page", "2" },
                { "limit", "50" } },
            false);
        row("PATIENT_DETAILS known resident", PATIENT_DETAILS, { "P1" }, "GET", "getPatientDetails",
            { { "user_code", "US1" }, { "role_type", "RT" }, { "facility_code", "F&1" },
                { "unit_code", "UNIT9" }, { "patient_code", "P1" } },
            false);
        row("PATIENT_DETAILS unknown resident", PATIENT_DETAILS, { "P7" }, "GET", "getPatientDetails",
            { { "user_code", "US1" }, { "role_type", "RT" }, { "facility_code", "F&1" }, { "unit_code", "" },
                { "patient_code", "P7" } },
            false);
        row("PATIENT_ORDER_DETAILS_PRESCRIPTION", PATIENT_ORDER_DETAILS_PRESCRIPTION, { "P1", "PG1" }, "GET",
            "getPatientOrderDetail",
            { { "facility_code", "F&1" }, { "patient_code", "P1" }, { "page_info_code", "PG1" } }, false);
        row("PATIENT_ORDER_DETAILS_ADMISSION", PATIENT_ORDER_DETAILS_ADMISSION, { "", "PG2" }, "GET",
            "getPatientOrderDetail",
            { { "facility_code", "F&1" }, { "patient_code", "" }, { "page_info_code", "PG2" } }, false);
        row("BINDER_ADMISSION", BINDER_ADMISSION, { "3" }, "GET", "getOrderListByBook",
            { { "page", "3" }, { "group_template_code", "NEWADMISSION" }, { "facility_code", "F&1" },
                { "limit", "50" } },
            false);
        row("BINDER_PRESCRIPTION dates given", BINDER_PRESCRIPTION, { "2024-02-01", "2024-02-10", "4" },
            "GET", "getOrderListBinder",
            { { "start_date", "2024-02-01" }, { "end_date", "2024-02-10" }, { "page", "4" },
                { "group_template_code", "PRESCRIPTION" }, { "facility_code", "F&1" }, { "limit", "100" } },
            false);
        row("BINDER_PRESCRIPTION one date missing", BINDER_PRESCRIPTION, { "2024-02-01", "", "1" }, "GET",
            "getOrderListBinder",
            { { "start_date", today(30) }, { "end_date", today() }, { "page", "1" },
                { "group_template_code", "PRESCRIPTION" }, { "facility_code", "F&1" }, { "limit", "100" } },
            false);
        row("UPDATE_DEVICE_HEALTH", UPDATE_DEVICE_HEALTH, {}, "POST", "unitHealthStatus", deviceReport, true);
        row("PATIENT_NEXT_PREV_PAGE_INFO", PATIENT_NEXT_PREV_PAGE_INFO, { "P1", "2024-05-01 10:00:00" },
            "GET", "getPatientNextPrevPageInfo",
            { { "next_prev", "next" }, { "patient_code", "P1" }, { "dt_last_used", "2024-05-01 10:00:00" } },
            false);
        row("LOCAL_PRINT_SERVICE", LOCAL_PRINT_SERVICE, {}, "GET", "getLocalPrintServices",
            { { "facility_code", "F&1" } }, false);
        row("FORGOT_USER_PASSWORD", FORGOT_USER_PASSWORD, {}, "POST", "forgotUserPassword",
            { { "user_email", "a+tag@x.org" } }, true);
        row("CHECK_OTP", CHECK_OTP, {}, "POST", "checkOTP",
            { { "user_email", "a+tag@x.org" }, { "otp", "12 34+" } }, true);
        row("RESET_PASSWORD", RESET_PASSWORD, { "n3w+pw" }, "POST", "resetUserPassword",
            { { "user_email", "a+tag@x.org" }, { "otp", "12 34+" }, { "password", "n3w+pw" } }, true);
        row("CHANE_PASSWORD", CHANE_PASSWORD, { "old+1", "new=2" }, "POST", "changePassword",
            { { "user_code", "US1" }, { "old_password", "old+1" }, { "password", "new=2" },
                { "device_id", "uuid-1" } },
            true);
        row("UPDATE_USER phone", UPDATE_USER, { "Phone", "+1 555" }, "POST", "updateUser",
            { { "user_email", "a+tag@x.org" }, { "name", "Ann" }, { "phone", "+1 555" },
                { "user_code", "US1" }, { "device_id", "uuid-1" } },
            true);
        row("UPDATE_USER password", UPDATE_USER, { "Password", "secret" }, "POST", "updateUser",
            { { "user_email", "a+tag@x.org" }, { "name", "Ann" }, { "phone", "555" }, { "user_code", "US1" },
                { "device_id", "uuid-1" } },
            true);
        row("UPDATE_USER unknown field is the name", UPDATE_USER, { "nickname", "Bo" }, "POST", "updateUser",
            { { "user_email", "a+tag@x.org" }, { "name", "Bo" }, { "phone", "555" }, { "user_code", "US1" },
                { "device_id", "uuid-1" } },
            true);
        row("LU_CODE", LU_CODE, {}, "GET", "getLucode",
            { { "search", "" }, { "page", "1" }, { "limit", "1000" }, { "sort_type", "0" } }, true);
        row("USER_GUIDE", USER_GUIDE, {}, "GET", "getEpaperUserGuide",
            { { "app_ver", "1.0.198 MVP" }, { "ver_type", "MVP" } }, true);
        row("DASHBOARD", DASHBOARD, {}, "GET", "getDashboard",
            { { "machine_code", "uuid-1" }, { "role_type", "RT" }, { "facility_code", "F&1" },
                { "user_code", "US1" } },
            true);
        row("RECONFIGURE_DEVICE", RECONFIGURE_DEVICE, { "2" }, "POST", "reconfigDevice",
            { { "action", "reconfigDevice" }, { "app_ver", "1.0.198 MVP" }, { "ver_type", "MVP" },
                { "rest_type", "2" }, { "machine_code", "uuid-1" }, { "mac_address", "aa:bb:cc:dd:ee:ff" },
                { "facility_code", "F&1" }, { "user_code", "US1" } },
            true);
        row("BINDER_VIEWER dates given", BINDER_VIEWER, { "2024-03-01", "2024-03-04", "9" }, "GET",
            "getViewerBinder",
            { { "facility_code", "F&1" }, { "unit_code", "U1" }, { "start_date", "2024-03-01" },
                { "end_date", "2024-03-04" }, { "page", "1" }, { "limit", "100" } },
            false);
        row("BINDER_VIEWER default range", BINDER_VIEWER, { "", "", "1" }, "GET", "getViewerBinder",
            { { "facility_code", "F&1" }, { "unit_code", "U1" }, { "start_date", today(5) },
                { "end_date", today() }, { "page", "1" }, { "limit", "100" } },
            false);
    }

    void everySendingProcess()
    {
        QFETCH(int, process);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, method);
        QFETCH(QString, action);
        QFETCH(Items, items);
        QFETCH(bool, contentType);

        EngineFixture f;
        QVERIFY(f.started);
        configure(f);
        QVERIFY(f.call(High, APIPROCESS(process), args.value(0), args.value(1), args.value(2)));
        QCOMPARE(f.server.requestCount(), 1);
        const FakeCareServer::Request r = f.server.requests().first();

        QCOMPARE(r.method, method);
        QCOMPARE(r.path, QStringLiteral("/api/index.php"));
        QCOMPARE(r.action, action);
        if (process == RECONFIGURE_DEVICE) {
            QVERIFY2(r.rawQuery.isEmpty(), r.rawQuery.constData());
            QCOMPARE(r.bodyItems, items);
        } else if (method == "POST") {
            QCOMPARE(r.queryItems, (Items { { "action", action } }));
            QCOMPARE(r.bodyItems, items);
        } else {
            QCOMPARE(r.queryItems, (Items { { "action", action } } + items));
            QVERIFY(r.body.isEmpty());
        }
        QCOMPARE(r.hasHeader("Content-Type"), contentType);
        if (contentType)
            QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

        // The eight fixed headers, in this order, with these values.
        const QList<QByteArray> names = { "appver", "vertype", "appname", "ostype", "machinetime", "timezone",
            "machinecode", "macaddress" };
        QList<QPair<QByteArray, QByteArray>> fixed;
        for (const auto &h : r.headers)
            if (names.contains(h.first.toLower()))
                fixed.append(h);
        QCOMPARE(fixed.size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(fixed.at(i).first.toLower(), names.at(i));
        QCOMPARE(fixed.at(0).second, QByteArray("1.0.198 MVP"));
        QCOMPARE(fixed.at(1).second, QByteArray("MVP"));
        QCOMPARE(fixed.at(2).second, QByteArray("Vardeon"));
        QCOMPARE(fixed.at(3).second, QByteArray("Zediv"));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(QString(fixed.at(4).second))
                    .hasMatch());
        QCOMPARE(fixed.at(5).second, QByteArray("+05:30"));
        QCOMPARE(fixed.at(6).second, QByteArray("uuid-1"));
        QCOMPARE(fixed.at(7).second, QByteArray("aa:bb:cc:dd:ee:ff"));
    }

    // Reserved characters reach the server percent-encoded, never as a bare "+" a form decoder
    // would turn into a blank.
    void reservedCharactersArePercentEncoded()
    {
        EngineFixture f;
        QVERIFY(f.started);
        QVERIFY(f.call(High, CHECK_VALID_USER, "a+tag@x.org", "p+ss&w=rd"));
        const FakeCareServer::Request r = f.server.requests().first();
        QVERIFY2(r.body.contains("username=a%2Btag%40x.org"), r.body.constData());
        QVERIFY2(r.body.contains("password=p%2Bss%26w%3Drd"), r.body.constData());
        QVERIFY(f.call(High, UNITS, "a+b c"));
        QVERIFY2(f.server.requests().last().rawQuery.contains("facility_code=a%2Bb%20c"),
            f.server.requests().last().rawQuery.constData());
    }

    void deviceReportSaysRestartedOnlyUntilOneReachedTheServer()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.server.queueResponse("unitHealthStatus", FakeCareServer::Response::refused("later"));
        QVERIFY(f.call(High, UPDATE_DEVICE_HEALTH));
        QVERIFY(f.call(High, UPDATE_DEVICE_HEALTH));
        const auto reports = f.server.requestsFor("unitHealthStatus");
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0).bodyItem("is_restart"), QStringLiteral("1"));
        QCOMPARE(reports.at(1).bodyItem("is_restart"), QStringLiteral("0"));
    }

    void paperTypesRequestCreatesTheFormsFolder()
    {
        EngineFixture f;
        QVERIFY(f.started);
        QVERIFY(!QDir(f.engine->dataPath("forms/Prescription")).exists());
        QVERIFY(f.call(High, PAPER_TYPES));
        QVERIFY(QDir(f.engine->dataPath("forms/Prescription")).exists());
    }

    void transferTimeouts_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("ms");
        QTest::newRow("offline list") << int(PATIENT_LIST) << false << 50000;
        QTest::newRow("offline other") << int(USERS) << false << 10000;
        QTest::newRow("offline viewer still bounded") << int(BINDER_VIEWER) << false << 60000;
        QTest::newRow("online list bounded") << int(PATIENT_LIST) << true << 60000;
        QTest::newRow("online other bounded") << int(USERS) << true << 60000;
    }

    void transferTimeouts()
    {
        QFETCH(int, process);
        QFETCH(bool, online);
        QFETCH(int, ms);
        EngineFixture f;
        f.engine->setLastInternetDown(
            online ? CloudApiEngine::kOnlineText : QStringLiteral("2024-05-01 10:00:00"));
        QCOMPARE(
            f.engine->buildRequest(processItem { High, APIPROCESS(process), "1", "", "" }).timeoutMs, ms);
    }

    void processesThatSendNothing_data()
    {
        QTest::addColumn<int>("process");
        QTest::newRow("PRINT_FILE") << int(PRINT_FILE);
        QTest::newRow("GET_COMMAND_QUEUE") << int(GET_COMMAND_QUEUE);
        QTest::newRow("UPDATE_COMMAND_QUEUE") << int(UPDATE_COMMAND_QUEUE);
    }

    void processesThatSendNothing()
    {
        QFETCH(int, process);
        EngineFixture f;
        QVERIFY(!f.engine->buildRequest(processItem { High, APIPROCESS(process), "", "", "" }).send);
    }
};

QTEST_MAIN(TstRequestTable)
#include "tst_requesttable.moc"
