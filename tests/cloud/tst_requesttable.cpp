// Every request the engine sends, checked on the wire at the fake care server: method, path,
// action, query or body items in order, the eight fixed headers in order, and Content-Type.
#include "enginefixture.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

using Items = FakeCareServer::Items;
// Registers Items with Qt's meta-type system so the data tables can hold it in a column:
// QTest::addColumn<Items> and QFETCH store each cell in a QVariant, which only takes registered
// types.
Q_DECLARE_METATYPE(Items)

namespace {

// Puts one complete, known device state into a started fixture so every row of the request table
// can predict each item exactly. It is called after the fixture is built and before the call under
// test, and its values reappear below, e.g. FACILITY_CODE "F&1" comes back as facility_code in
// most rows.
void configure(EngineFixture &f)
{
    // Several values carry "&", "+", "/" or "=" on purpose. The rows compare decoded items, so a
    // value that arrives unchanged shows it was encoded and not split at "&" or "=" by the
    // server's form decoder.
    const QList<QPair<SettingsKeys, QString>> settings = { { STORE_CODE, QStringLiteral("S1") },
        { FACILITY_CODE, QStringLiteral("F&1") }, { UNIT_CODE, QStringLiteral("U1") },
        { USER_CODE, QStringLiteral("US1") }, { ROLE_TYPE, QStringLiteral("RT") },
        { USB_IP, QStringLiteral("10.0.0.2") }, { LOACL_IP, QStringLiteral("192.168.1.5") },
        { ROOT_PASS, QStringLiteral("enc+pass/=") }, { TIME_ZONE, QStringLiteral("+05:30") },
        { AUTO_UPDATE_STATUS, QStringLiteral("1") }, { FIREWALL_STATUS, QStringLiteral("TRUE") },
        { PUBLIC_IP, QStringLiteral("1.2.3.4") }, { RESET_PASSCODE_ROLE, QStringLiteral("ADM") } };
    for (const auto &s : settings)
        EngineFixture::set(s.first, s.second);
    // Statistics feed the device report unchanged: PENDING_ORDERS "3" becomes totalfile,
    // LOCK_STATUS becomes lock_status, and the restart and login dates become last_restart_dt and
    // last_login_dt.
    const QList<QPair<StatisticsKeys, QString>> stats = { { OS_LAST_UPDATE, QStringLiteral("2024-01-01") },
        { WIFI_DRIVER_VERSION, QStringLiteral("w1") }, { PENDING_ORDERS, QStringLiteral("3") },
        { LAST_RESTART_DATE, QStringLiteral("2024-05-01 08:00:00") },
        { LAST_LOGIN_DATE, QStringLiteral("2024-05-01 09:00:00") }, { OS_VERSION, QStringLiteral("os1") },
        { DEVICE_STATUS, QStringLiteral("Active") }, { LOCK_STATUS, QStringLiteral("UNLOCKED") } };
    for (const auto &s : stats)
        EngineFixture::setStat(s.first, s.second);
    // The remaining state lives on the recording engine itself, as dynamic properties and through
    // accessors, not in the settings store.
    RecordingEngine &e = *f.engine;
    // Battery and unlock counts are properties, and the report turns them into text: 57 becomes
    // battary_health "57", true becomes battery_charging "1" and 2 becomes login_attempt "2".
    e.setProperty("batteryPercentage", 57);
    e.setProperty("batteryCharging", true);
    e.setProperty("unlockAttempts", 2);
    // total "32G" reaches total_size as given; "free" is set as the number 10, and the device
    // report expects remaining_space to be empty.
    e.setProperty("storageInfo",
        QJsonObject { { QStringLiteral("total"), QStringLiteral("32G") }, { QStringLiteral("free"), 10 } });
    // Given as "05-01-2024 10:11:12", the sync date is expected in last_sync_dt as "2024-05-01
    // 10:11:12": the year moves to the front and the time is kept.
    e.setProperty("lastSyncDate", QStringLiteral("05-01-2024 10:11:12"));
    // lock(), email() and otp() hand back assignable references; the lock time reaches the device
    // report as lock_dt.
    e.lock() = QStringLiteral("2024-05-01 10:00:00");
    // Profile fields for UPDATE_USER: its body always carries email, name and phone from here,
    // with the field named by the first argument replaced, as the UPDATE_USER rows show.
    e.setProperty("profileInfo",
        QJsonObject { { QStringLiteral("user_email"), QStringLiteral("a+tag@x.org") },
            { QStringLiteral("name"), QStringLiteral("Ann") },
            { QStringLiteral("phone"), QStringLiteral("555") } });
    e.email() = QStringLiteral("a+tag@x.org");
    // The OTP holds a space and a "+", two characters a form decoder treats specially; CHECK_OTP
    // and RESET_PASSWORD expect it back intact.
    e.otp() = QStringLiteral("12 34+");
    // The only summary ties resident P1 to unit UNIT9: PATIENT_DETAILS for P1 sends that
    // unit_code, while P7, which has no summary, sends an empty one.
    e.summaries = QJsonArray { QJsonObject { { QStringLiteral("patient_code"), QStringLiteral("P1") },
        { QStringLiteral("unit_code"), QStringLiteral("UNIT9") } } };
}

// Returns the current date minus minusDays in DATE_FORMAT, for rows whose dates the engine derives
// from the clock: today(30) and today() bound the default prescription range, today(5) and today()
// the viewer's.
QString today(int minusDays = 0)
{
    return QDate::currentDate().addDays(-minusDays).toString(DATE_FORMAT);
}

} // namespace

// Each private slot is one test; a slot ending in _data fills the table that the slot of the same
// name runs once per row.
class TstRequestTable : public QObject
{
    Q_OBJECT

private slots:
    // Builds one row per request the engine can send: the process, up to three arguments, the
    // expected method, action and ordered items, and whether Content-Type is expected. A process
    // has two or three rows where an argument changes what is sent, such as a known against an
    // unknown resident.
    void everySendingProcess_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("action");
        QTest::addColumn<Items>("items"); // after "action": query items for GET, body items for POST
        // Whether Content-Type is sent does not follow the method: STORES, UNITS, LU_CODE,
        // USER_GUIDE and DASHBOARD are GETs that expect it, all other GETs expect it absent, and
        // every POST expects it.
        QTest::addColumn<bool>("contentType");

        // The expected body of UPDATE_DEVICE_HEALTH, in the order the server must see it. Most
        // values trace to configure: FIREWALL_STATUS "TRUE" arrives as firewall_status "1",
        // AUTO_UPDATE_STATUS as is_app_auto_update, RESET_PASSCODE_ROLE as reset_passcode_by.
        // is_restart is "1" because this is the fixture's first report; the location, firewall
        // version and firewall date are set nowhere in configure.
        const Items deviceReport = { { QStringLiteral("app_ver"), QStringLiteral("1.0.198 MVP") },
            { QStringLiteral("ver_type"), QStringLiteral("MVP") },
            { QStringLiteral("machine_code"), QStringLiteral("uuid-1") },
            { QStringLiteral("macaddress"), QStringLiteral("aa:bb:cc:dd:ee:ff") },
            { QStringLiteral("store_code"), QStringLiteral("S1") },
            { QStringLiteral("facility_code"), QStringLiteral("F&1") },
            { QStringLiteral("unit_code"), QStringLiteral("U1") },
            { QStringLiteral("user_code"), QStringLiteral("US1") },
            { QStringLiteral("battary_health"), QStringLiteral("57") },
            { QStringLiteral("battery_charging"), QStringLiteral("1") },
            { QStringLiteral("wifimacaddress"), QStringLiteral("aa:bb:cc:dd:ee:ff") },
            { QStringLiteral("is_restart"), QStringLiteral("1") },
            { QStringLiteral("login_attempt"), QStringLiteral("2") },
            { QStringLiteral("lock_status"), QStringLiteral("UNLOCKED") },
            { QStringLiteral("is_sleep"), QStringLiteral("0") },
            { QStringLiteral("is_app_auto_update"), QStringLiteral("1") },
            { QStringLiteral("device_pass"), QStringLiteral("enc+pass/=") },
            { QStringLiteral("total_size"), QStringLiteral("32G") },
            { QStringLiteral("remaining_space"), QStringLiteral("") },
            { QStringLiteral("firewall_status"), QStringLiteral("1") },
            { QStringLiteral("os_last_update"), QStringLiteral("2024-01-01") },
            { QStringLiteral("wifi_driver_ver"), QStringLiteral("w1") },
            { QStringLiteral("usb_ip"), QStringLiteral("10.0.0.2") },
            { QStringLiteral("local_ip"), QStringLiteral("192.168.1.5") },
            { QStringLiteral("public_ip"), QStringLiteral("1.2.3.4") },
            { QStringLiteral("os_ver"), QStringLiteral("os1") },
            { QStringLiteral("totalfile"), QStringLiteral("3") },
            { QStringLiteral("last_restart_dt"), QStringLiteral("2024-05-01 08:00:00") },
            { QStringLiteral("last_sync_dt"), QStringLiteral("2024-05-01 10:11:12") },
            { QStringLiteral("last_login_dt"), QStringLiteral("2024-05-01 09:00:00") },
            { QStringLiteral("lock_dt"), QStringLiteral("2024-05-01 10:00:00") },
            { QStringLiteral("reset_passcode_by"), QStringLiteral("ADM") },
            { QStringLiteral("lat"), QStringLiteral("55.752686") },
            { QStringLiteral("lng"), QStringLiteral("37.622888") },
            { QStringLiteral("is_auto_update"), QStringLiteral("1") },
            { QStringLiteral("firewall_ver"), QStringLiteral("1.0") },
            { QStringLiteral("firewall_last_update"), QStringLiteral("2022-01-30 12:00:00") } };

        // Wraps QTest::newRow so each row reads like the call it describes; the process is stored
        // as an int because the column is declared int and the test casts it back.
        auto row = [](const char *name, APIPROCESS p, QStringList args, QByteArray method, QString action,
                       Items items,
                       bool ct) { QTest::newRow(name) << int(p) << args << method << action << items << ct; };
        // Login takes user name and password from the two arguments, one with a space and one with
        // "+", "&" and "=", and puts the MAC address and machine code, which configure leaves
        // untouched, in front of them.
        row("CHECK_VALID_USER", CHECK_VALID_USER,
            { QStringLiteral("nurse one"), QStringLiteral("p+ss&w=rd") }, "POST", QStringLiteral("loginUser"),
            { { QStringLiteral("macaddress"), QStringLiteral("aa:bb:cc:dd:ee:ff") },
                { QStringLiteral("machine_code"), QStringLiteral("uuid-1") },
                { QStringLiteral("username"), QStringLiteral("nurse one") },
                { QStringLiteral("password"), QStringLiteral("p+ss&w=rd") } },
            true);
        // STORES sends nothing but the action, so its item list is empty.
        row("STORES", STORES, {}, "GET", QStringLiteral("getDrpStores"), {}, true);
        // The argument "ignored" never reaches the wire; store_code comes from the STORE_CODE
        // setting.
        row("FACILITIES", FACILITIES, { QStringLiteral("ignored") }, "GET", QStringLiteral("getDrpFacility"),
            { { QStringLiteral("store_code"), QStringLiteral("S1") } }, false);
        // Unlike FACILITIES, UNITS takes its code from the first argument: "F+9" is sent in place
        // of the configured "F&1".
        row("UNITS", UNITS, { QStringLiteral("F+9") }, "GET", QStringLiteral("getDrpUnit"),
            { { QStringLiteral("facility_code"), QStringLiteral("F+9") } }, true);
        // device_id here is "123-456", not the machine code "uuid-1" that CHANE_PASSWORD and
        // UPDATE_USER send as device_id.
        row("USERS", USERS, {}, "GET", QStringLiteral("getAllUser"),
            { { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("device_id"), QStringLiteral("123-456") } },
            false);
        // Device configuration posts a subset of the report's items, ending with the configured
        // password as device_pass.
        row("CONFIGURE_DEVICE", CONFIGURE_DEVICE, {}, "POST", QStringLiteral("configureDevice"),
            { { QStringLiteral("app_ver"), QStringLiteral("1.0.198 MVP") },
                { QStringLiteral("ver_type"), QStringLiteral("MVP") },
                { QStringLiteral("machine_code"), QStringLiteral("uuid-1") },
                { QStringLiteral("macaddress"), QStringLiteral("aa:bb:cc:dd:ee:ff") },
                { QStringLiteral("store_code"), QStringLiteral("S1") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("unit_code"), QStringLiteral("U1") },
                { QStringLiteral("usb_ip"), QStringLiteral("10.0.0.2") },
                { QStringLiteral("local_ip"), QStringLiteral("192.168.1.5") },
                { QStringLiteral("device_pass"), QStringLiteral("enc+pass/=") } },
            true);
        // User, role and facility come from settings, in that order, with no argument involved.
        row("PAPER_TYPES", PAPER_TYPES, {}, "GET", QStringLiteral("getDrpPaperType"),
            { { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("role_type"), QStringLiteral("RT") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") } },
            false);
        // The first argument selects the page; the limit is fixed at 50 for this list.
        row("PATIENT_LIST", PATIENT_LIST, { QStringLiteral("2") }, "GET",
            QStringLiteral("getResidentWithDetailList"),
            { { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("role_type"), QStringLiteral("RT") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("page"), QStringLiteral("2") },
                { QStringLiteral("limit"), QStringLiteral("50") } },
            false);
        // The known resident's unit_code is "UNIT9" from the engine's summaries, not UNIT_CODE
        // "U1" from settings.
        row("PATIENT_DETAILS known resident", PATIENT_DETAILS, { QStringLiteral("P1") }, "GET",
            QStringLiteral("getPatientDetails"),
            { { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("role_type"), QStringLiteral("RT") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("unit_code"), QStringLiteral("UNIT9") },
                { QStringLiteral("patient_code"), QStringLiteral("P1") } },
            false);
        // A resident with no stored summary still gets a unit_code item, only empty.
        row("PATIENT_DETAILS unknown resident", PATIENT_DETAILS, { QStringLiteral("P7") }, "GET",
            QStringLiteral("getPatientDetails"),
            { { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("role_type"), QStringLiteral("RT") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("unit_code"), QStringLiteral("") },
                { QStringLiteral("patient_code"), QStringLiteral("P7") } },
            false);
        // The two arguments become patient_code and page_info_code, after the configured facility.
        row("PATIENT_ORDER_DETAILS_PRESCRIPTION", PATIENT_ORDER_DETAILS_PRESCRIPTION,
            { QStringLiteral("P1"), QStringLiteral("PG1") }, "GET", QStringLiteral("getPatientOrderDetail"),
            { { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("patient_code"), QStringLiteral("P1") },
                { QStringLiteral("page_info_code"), QStringLiteral("PG1") } },
            false);
        // An empty patient code is still sent as an empty item, and this process shares the
        // getPatientOrderDetail action with the prescription one.
        row("PATIENT_ORDER_DETAILS_ADMISSION", PATIENT_ORDER_DETAILS_ADMISSION,
            { QStringLiteral(""), QStringLiteral("PG2") }, "GET", QStringLiteral("getPatientOrderDetail"),
            { { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("patient_code"), QStringLiteral("") },
                { QStringLiteral("page_info_code"), QStringLiteral("PG2") } },
            false);
        // The admission binder pages by its argument with a limit of 50 and the fixed group code
        // NEWADMISSION, and sends no dates.
        row("BINDER_ADMISSION", BINDER_ADMISSION, { QStringLiteral("3") }, "GET",
            QStringLiteral("getOrderListByBook"),
            { { QStringLiteral("page"), QStringLiteral("3") },
                { QStringLiteral("group_template_code"), QStringLiteral("NEWADMISSION") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("limit"), QStringLiteral("50") } },
            false);
        // Two given dates pass through as start_date and end_date, before the page, with a limit
        // of 100.
        row("BINDER_PRESCRIPTION dates given", BINDER_PRESCRIPTION,
            { QStringLiteral("2024-02-01"), QStringLiteral("2024-02-10"), QStringLiteral("4") }, "GET",
            QStringLiteral("getOrderListBinder"),
            { { QStringLiteral("start_date"), QStringLiteral("2024-02-01") },
                { QStringLiteral("end_date"), QStringLiteral("2024-02-10") },
                { QStringLiteral("page"), QStringLiteral("4") },
                { QStringLiteral("group_template_code"), QStringLiteral("PRESCRIPTION") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("limit"), QStringLiteral("100") } },
            false);
        // With one date empty, the given one is dropped too: the range becomes thirty days ago to
        // today, so "2024-02-01" is never sent.
        row("BINDER_PRESCRIPTION one date missing", BINDER_PRESCRIPTION,
            { QStringLiteral("2024-02-01"), QStringLiteral(""), QStringLiteral("1") }, "GET",
            QStringLiteral("getOrderListBinder"),
            { { QStringLiteral("start_date"), today(30) }, { QStringLiteral("end_date"), today() },
                { QStringLiteral("page"), QStringLiteral("1") },
                { QStringLiteral("group_template_code"), QStringLiteral("PRESCRIPTION") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("limit"), QStringLiteral("100") } },
            false);
        row("UPDATE_DEVICE_HEALTH", UPDATE_DEVICE_HEALTH, {}, "POST", QStringLiteral("unitHealthStatus"),
            deviceReport, true);
        // The row expects next_prev "next", with the two arguments as patient_code and
        // dt_last_used.
        row("PATIENT_NEXT_PREV_PAGE_INFO", PATIENT_NEXT_PREV_PAGE_INFO,
            { QStringLiteral("P1"), QStringLiteral("2024-05-01 10:00:00") }, "GET",
            QStringLiteral("getPatientNextPrevPageInfo"),
            { { QStringLiteral("next_prev"), QStringLiteral("next") },
                { QStringLiteral("patient_code"), QStringLiteral("P1") },
                { QStringLiteral("dt_last_used"), QStringLiteral("2024-05-01 10:00:00") } },
            false);
        // Print services are asked for by facility alone.
        row("LOCAL_PRINT_SERVICE", LOCAL_PRINT_SERVICE, {}, "GET", QStringLiteral("getLocalPrintServices"),
            { { QStringLiteral("facility_code"), QStringLiteral("F&1") } }, false);
        // Recovery starts from the email held by the engine, not from an argument.
        row("FORGOT_USER_PASSWORD", FORGOT_USER_PASSWORD, {}, "POST", QStringLiteral("forgotUserPassword"),
            { { QStringLiteral("user_email"), QStringLiteral("a+tag@x.org") } }, true);
        row("CHECK_OTP", CHECK_OTP, {}, "POST", QStringLiteral("checkOTP"),
            { { QStringLiteral("user_email"), QStringLiteral("a+tag@x.org") },
                { QStringLiteral("otp"), QStringLiteral("12 34+") } },
            true);
        // The stored email and OTP go first, then the new password from the argument.
        row("RESET_PASSWORD", RESET_PASSWORD, { QStringLiteral("n3w+pw") }, "POST",
            QStringLiteral("resetUserPassword"),
            { { QStringLiteral("user_email"), QStringLiteral("a+tag@x.org") },
                { QStringLiteral("otp"), QStringLiteral("12 34+") },
                { QStringLiteral("password"), QStringLiteral("n3w+pw") } },
            true);
        // Old and new passwords come from the two arguments, user_code from settings and device_id
        // from the machine code.
        row("CHANE_PASSWORD", CHANE_PASSWORD, { QStringLiteral("old+1"), QStringLiteral("new=2") }, "POST",
            QStringLiteral("changePassword"),
            { { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("old_password"), QStringLiteral("old+1") },
                { QStringLiteral("password"), QStringLiteral("new=2") },
                { QStringLiteral("device_id"), QStringLiteral("uuid-1") } },
            true);
        // The first argument names the profile field to change: "Phone" replaces the stored "555"
        // with "+1 555", and the rest comes from profileInfo and settings.
        row("UPDATE_USER phone", UPDATE_USER, { QStringLiteral("Phone"), QStringLiteral("+1 555") }, "POST",
            QStringLiteral("updateUser"),
            { { QStringLiteral("user_email"), QStringLiteral("a+tag@x.org") },
                { QStringLiteral("name"), QStringLiteral("Ann") },
                { QStringLiteral("phone"), QStringLiteral("+1 555") },
                { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("device_id"), QStringLiteral("uuid-1") } },
            true);
        // "Password" changes none of the sent items: the body is the stored profile, with no
        // password item at all.
        row("UPDATE_USER password", UPDATE_USER, { QStringLiteral("Password"), QStringLiteral("secret") },
            "POST", QStringLiteral("updateUser"),
            { { QStringLiteral("user_email"), QStringLiteral("a+tag@x.org") },
                { QStringLiteral("name"), QStringLiteral("Ann") },
                { QStringLiteral("phone"), QStringLiteral("555") },
                { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("device_id"), QStringLiteral("uuid-1") } },
            true);
        // A field name that is neither Phone nor Password replaces the name, so "nickname" with
        // "Bo" sends name "Bo".
        row("UPDATE_USER unknown field is the name", UPDATE_USER,
            { QStringLiteral("nickname"), QStringLiteral("Bo") }, "POST", QStringLiteral("updateUser"),
            { { QStringLiteral("user_email"), QStringLiteral("a+tag@x.org") },
                { QStringLiteral("name"), QStringLiteral("Bo") },
                { QStringLiteral("phone"), QStringLiteral("555") },
                { QStringLiteral("user_code"), QStringLiteral("US1") },
                { QStringLiteral("device_id"), QStringLiteral("uuid-1") } },
            true);
        // LU_CODE takes no arguments: search, page, limit and sort_type are constants.
        row("LU_CODE", LU_CODE, {}, "GET", QStringLiteral("getLucode"),
            { { QStringLiteral("search"), QStringLiteral("") },
                { QStringLiteral("page"), QStringLiteral("1") },
                { QStringLiteral("limit"), QStringLiteral("1000") },
                { QStringLiteral("sort_type"), QStringLiteral("0") } },
            true);
        // The guide is asked for by app version and type, the same values the appver and vertype
        // headers carry.
        row("USER_GUIDE", USER_GUIDE, {}, "GET", QStringLiteral("getEpaperUserGuide"),
            { { QStringLiteral("app_ver"), QStringLiteral("1.0.198 MVP") },
                { QStringLiteral("ver_type"), QStringLiteral("MVP") } },
            true);
        row("DASHBOARD", DASHBOARD, {}, "GET", QStringLiteral("getDashboard"),
            { { QStringLiteral("machine_code"), QStringLiteral("uuid-1") },
                { QStringLiteral("role_type"), QStringLiteral("RT") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("user_code"), QStringLiteral("US1") } },
            true);
        // Reconfiguration alone carries its action inside the body, as the first item, with
        // rest_type from the argument; everySendingProcess checks that its query stays empty.
        row("RECONFIGURE_DEVICE", RECONFIGURE_DEVICE, { QStringLiteral("2") }, "POST",
            QStringLiteral("reconfigDevice"),
            { { QStringLiteral("action"), QStringLiteral("reconfigDevice") },
                { QStringLiteral("app_ver"), QStringLiteral("1.0.198 MVP") },
                { QStringLiteral("ver_type"), QStringLiteral("MVP") },
                { QStringLiteral("rest_type"), QStringLiteral("2") },
                { QStringLiteral("machine_code"), QStringLiteral("uuid-1") },
                { QStringLiteral("mac_address"), QStringLiteral("aa:bb:cc:dd:ee:ff") },
                { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("user_code"), QStringLiteral("US1") } },
            true);
        // The third argument "9" is not sent: page is "1" in both viewer rows. Facility and unit
        // come from settings, the dates from the arguments.
        row("BINDER_VIEWER dates given", BINDER_VIEWER,
            { QStringLiteral("2024-03-01"), QStringLiteral("2024-03-04"), QStringLiteral("9") }, "GET",
            QStringLiteral("getViewerBinder"),
            { { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("unit_code"), QStringLiteral("U1") },
                { QStringLiteral("start_date"), QStringLiteral("2024-03-01") },
                { QStringLiteral("end_date"), QStringLiteral("2024-03-04") },
                { QStringLiteral("page"), QStringLiteral("1") },
                { QStringLiteral("limit"), QStringLiteral("100") } },
            false);
        // Two empty dates give the default range of five days ago to today.
        row("BINDER_VIEWER default range", BINDER_VIEWER,
            { QStringLiteral(""), QStringLiteral(""), QStringLiteral("1") }, "GET",
            QStringLiteral("getViewerBinder"),
            { { QStringLiteral("facility_code"), QStringLiteral("F&1") },
                { QStringLiteral("unit_code"), QStringLiteral("U1") },
                { QStringLiteral("start_date"), today(5) }, { QStringLiteral("end_date"), today() },
                { QStringLiteral("page"), QStringLiteral("1") },
                { QStringLiteral("limit"), QStringLiteral("100") } },
            false);
    }

    // Sends each row's process once through a fresh fixture and checks the single request the fake
    // server received. A row with fewer than three arguments passes null strings for the rest, as
    // QStringList::value returns a default QString past the end.
    void everySendingProcess()
    {
        QFETCH(int, process);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, method);
        QFETCH(QString, action);
        QFETCH(Items, items);
        QFETCH(bool, contentType);

        // A new fixture per row keeps one row's requests and state out of the next; configure runs
        // only after the fixture has started.
        EngineFixture f;
        QVERIFY(f.started);
        configure(f);
        // The call must succeed and produce exactly one request, so an extra follow-up request
        // would fail the count below.
        QVERIFY(f.call(High, APIPROCESS(process), args.value(0), args.value(1), args.value(2)));
        QCOMPARE(f.server.requestCount(), 1);
        const FakeCareServer::Request r = f.server.requests().first();

        QCOMPARE(r.method, method);
        // Every process uses the same script path and differs only by action.
        QCOMPARE(r.path, QStringLiteral("/api/index.php"));
        QCOMPARE(r.action, action);
        // Three shapes: reconfiguration has no query and its action in the body; other POSTs have
        // only the action in the query and the items in the body; GETs have the action first in
        // the query, then the row's items, and no body.
        if (process == RECONFIGURE_DEVICE) {
            QVERIFY2(r.rawQuery.isEmpty(), r.rawQuery.constData());
            QCOMPARE(r.bodyItems, items);
        } else if (method == "POST") {
            QCOMPARE(r.queryItems, (Items { { QStringLiteral("action"), action } }));
            QCOMPARE(r.bodyItems, items);
        } else {
            QCOMPARE(r.queryItems, (Items { { QStringLiteral("action"), action } } + items));
            QVERIFY(r.body.isEmpty());
        }
        QCOMPARE(r.hasHeader("Content-Type"), contentType);
        if (contentType)
            QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

        // The eight fixed headers, in this order, with these values.
        const QList<QByteArray> names = { "appver", "vertype", "appname", "ostype", "machinetime", "timezone",
            "machinecode", "macaddress" };
        // Keeps only the eight known headers, in arrival order, matching names case-insensitively;
        // Content-Type and any other header pass by. A count of exactly eight means none is
        // missing or sent twice.
        QList<QPair<QByteArray, QByteArray>> fixed;
        for (const auto &h : r.headers)
            if (names.contains(h.first.toLower()))
                fixed.append(h);
        QCOMPARE(fixed.size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(fixed.at(i).first.toLower(), names.at(i));
        QCOMPARE(fixed.at(0).second, QByteArray("1.0.198 MVP"));
        QCOMPARE(fixed.at(1).second, QByteArray("MVP"));
        // The app name and OS type are fixed literals, not read from settings.
        QCOMPARE(fixed.at(2).second, QByteArray("Vardeon"));
        QCOMPARE(fixed.at(3).second, QByteArray("Zediv"));
        // The machine time changes each run, so only its shape is checked: a four-digit year,
        // dashes, a space and a 24-hour clock with seconds.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(QString::fromUtf8(fixed.at(4).second))
                    .hasMatch());
        // The time zone header repeats the TIME_ZONE setting from configure.
        QCOMPARE(fixed.at(5).second, QByteArray("+05:30"));
        QCOMPARE(fixed.at(6).second, QByteArray("uuid-1"));
        QCOMPARE(fixed.at(7).second, QByteArray("aa:bb:cc:dd:ee:ff"));
    }

    // A device without a Wi-Fi interface (or not yet configured) has empty settings behind some
    // headers; the server still hears all eight, the empty ones with an empty value.
    void fixedHeadersWithEmptySettings()
    {
        // configure is not called here; only the three settings the test pairs with timezone,
        // machinecode and macaddress are cleared before the call.
        EngineFixture f;
        QVERIFY(f.started);
        EngineFixture::set(WIFI_MAC_ADDRESS, QString());
        EngineFixture::set(UUID_CODE, QString());
        EngineFixture::set(TIME_ZONE, QString());
        QVERIFY(f.call(High, STORES));
        const FakeCareServer::Request r = f.server.requests().first();
        // Each must be present with an empty value, not left out: hasHeader is true while header()
        // returns an empty array.
        for (const QByteArray name : { "timezone", "machinecode", "macaddress" }) {
            QVERIFY2(r.hasHeader(name), name.constData());
            QCOMPARE(r.header(name), QByteArray());
        }
    }

    // Reserved characters reach the server percent-encoded, never as a bare "+" a form decoder
    // would turn into a blank.
    void reservedCharactersArePercentEncoded()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // "@" must arrive as %40, "+" as %2B, "&" as %26 and "=" as %3D, so the body reads
        // username=a%2Btag%40x.org.
        QVERIFY(f.call(High, CHECK_VALID_USER, QStringLiteral("a+tag@x.org"), QStringLiteral("p+ss&w=rd")));
        const FakeCareServer::Request r = f.server.requests().first();
        QVERIFY2(r.body.contains("username=a%2Btag%40x.org"), r.body.constData());
        QVERIFY2(r.body.contains("password=p%2Bss%26w%3Drd"), r.body.constData());
        // In the query a space becomes %20, not "+", so "a+b c" is sent as a%2Bb%20c.
        QVERIFY(f.call(High, UNITS, QStringLiteral("a+b c")));
        QVERIFY2(f.server.requests().last().rawQuery.contains("facility_code=a%2Bb%20c"),
            f.server.requests().last().rawQuery.constData());
    }

    // A query in the configured endpoint never reaches the server: the reconfiguration posts
    // to the bare endpoint, every other request carries only its own query items.
    void endpointQueryIsNeverSent()
    {
        EngineFixture f;
        QVERIFY(f.started);
        configure(f);
        // The endpoint now ends in its own query, including an action item, so neither tenant nor
        // that second action may be forwarded.
        EngineFixture::set(MOBILE_URL, f.server.url().toString() + QStringLiteral("?tenant=north&action=x"));
        // Both request shapes are covered: the reconfiguration's POST and an ordinary GET.
        QVERIFY(f.call(High, RECONFIGURE_DEVICE, QStringLiteral("1")));
        QVERIFY(f.call(High, USERS));
        QCOMPARE(f.server.requestCount(), 2);
        const FakeCareServer::Request reconfigure = f.server.requests().at(0);
        QCOMPARE(reconfigure.path, QStringLiteral("/api/index.php"));
        QVERIFY2(reconfigure.rawQuery.isEmpty(), reconfigure.rawQuery.constData());
        QCOMPARE(reconfigure.bodyItem(QStringLiteral("action")), QStringLiteral("reconfigDevice"));
        const FakeCareServer::Request users = f.server.requests().at(1);
        QCOMPARE(users.path, QStringLiteral("/api/index.php"));
        QVERIFY2(!users.rawQuery.contains("tenant"), users.rawQuery.constData());
        // The first query item is still the request's own action, not the endpoint's "x".
        QCOMPARE(users.queryItems.first(), qMakePair(QStringLiteral("action"), users.action));
    }

    // Only the first report after start says is_restart "1". The first reply is a refusal and the
    // second report still says "0", so reaching the server, not being accepted, is what ends the
    // flag.
    void deviceReportSaysRestartedOnlyUntilOneReachedTheServer()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.server.queueResponse(
            QStringLiteral("unitHealthStatus"), FakeCareServer::Response::refused(QStringLiteral("later")));
        QVERIFY(f.call(High, UPDATE_DEVICE_HEALTH));
        QVERIFY(f.call(High, UPDATE_DEVICE_HEALTH));
        const auto reports = f.server.requestsFor(QStringLiteral("unitHealthStatus"));
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0).bodyItem(QStringLiteral("is_restart")), QStringLiteral("1"));
        QCOMPARE(reports.at(1).bodyItem(QStringLiteral("is_restart")), QStringLiteral("0"));
    }

    void paperTypesRequestCreatesTheFormsFolder()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // The folder is absent in a fresh fixture and present after one PAPER_TYPES call, so the
        // request itself creates it.
        QVERIFY(!QDir(f.engine->dataPath(QStringLiteral("forms/Prescription"))).exists());
        QVERIFY(f.call(High, PAPER_TYPES));
        QVERIFY(QDir(f.engine->dataPath(QStringLiteral("forms/Prescription"))).exists());
    }

    // Offline, the patient list gets 50 s and other lists 10 s, while the viewer binder keeps 60
    // s; online, every process gets 60 s.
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

    // No request is sent, so f.started is not checked: buildRequest only prepares the request and
    // its timeoutMs is read.
    void transferTimeouts()
    {
        QFETCH(int, process);
        QFETCH(bool, online);
        QFETCH(int, ms);
        EngineFixture f;
        // INTERNET_CONNECTED_TEXT marks the connection as up; a time stamp marks it as down since
        // then.
        f.engine->setProperty(
            "lastInternetDown", online ? INTERNET_CONNECTED_TEXT : QStringLiteral("2024-05-01 10:00:00"));
        QCOMPARE(f.engine
                     ->buildRequest(processItem { High, APIPROCESS(process), QStringLiteral("1"),
                         QStringLiteral(""), QStringLiteral("") })
                     .timeoutMs,
            ms);
    }

    // These processes build a request whose send flag is false, so the engine puts nothing on the
    // wire for them.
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
        QVERIFY(!f.engine
                     ->buildRequest(processItem { High, APIPROCESS(process), QStringLiteral(""),
                         QStringLiteral(""), QStringLiteral("") })
                     .send);
    }
};

// QTEST_MAIN supplies main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstRequestTable)
#include "tst_requesttable.moc"
