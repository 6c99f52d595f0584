// The request of every server process: action word, method, items in order, headers, time-out.
#include "requestbuilder.h"

#include "careserverrequest.h"
#include "recordcaches.h"

#include <QDate>
#include <QDateTime>

namespace {

using Items = CareServerRequest::FormItems;

// While online the request queue's own time-outs are not armed; this bound keeps a stalled transfer from
// holding one of the two request slots for good.
constexpr int kOnlineTransferBoundMs = 60000;

// Two valid dates are sent as given; otherwise both are replaced by the default range ending today.
QPair<QString, QString> dateRange(const QString &from, const QString &to, int defaultDays)
{
    // Both texts must parse with DATE_FORMAT. If either one fails, both are replaced, so one good
    // date is never paired with a default. For example, if from is unreadable and defaultDays is
    // 30, the range becomes today minus 30 days up to today, each formatted with DATE_FORMAT.
    const QDate start = QDate::fromString(from, DATE_FORMAT);
    const QDate end = QDate::fromString(to, DATE_FORMAT);
    if (start.isValid() && end.isValid())
        return { from, to };
    const QDate today = QDate::currentDate();
    return { today.addDays(-defaultDays).toString(DATE_FORMAT), today.toString(DATE_FORMAT) };
}

// Maps a stored setting to "0" or "1". "", "0" and "false" map to "0", ignoring case and
// surrounding spaces, so " False " gives "0". Any other text, such as "yes" or "2", gives "1".
QString truthFlag(const QString &setting)
{
    const QString v = setting.trimmed().toLower();
    return (v.isEmpty() || v == QLatin1String("0") || v == QLatin1String("false")) ? QStringLiteral("0")
                                                                                   : QStringLiteral("1");
}

} // namespace

// Picks the action word, the method, the items and the offline time-out for the item's process in
// one switch. It then turns the action and, for a GET, the items into the URL query, or the items
// into a form body for a POST. The result carries send true unless the process sends nothing.
BuiltRequest RequestBuilder::build(const processItem &item) const
{
    // The context's lookups stand in for the stores' own.
    const auto &setting = m_context.setting;
    // Statistics are read through the context just as settings are; only the device report and
    // nothing else asks for them.
    const auto &statistic = m_context.statistic;
    BuiltRequest built;
    QString action;
    bool post = false;
    bool contentType = false;
    int timeoutMs = 10000;
    Items items;
    // Read once and reused by every process that sends facility_code, so all items in one request
    // carry the same value.
    const QString facilityCode = setting(FACILITY_CODE);
    // Who asks: the user, the role and the facility, the first items of the resident calls.
    // The device and where it is configured: the first items of the configuration and the report.
    const Items deviceIdentity = { { QStringLiteral("app_ver"), m_context.appVersion },
        { QStringLiteral("ver_type"), m_context.appVersionType },
        { QStringLiteral("machine_code"), setting(UUID_CODE) },
        { QStringLiteral("macaddress"), setting(WIFI_MAC_ADDRESS) },
        { QStringLiteral("store_code"), setting(STORE_CODE) },
        { QStringLiteral("facility_code"), facilityCode },
        { QStringLiteral("unit_code"), setting(UNIT_CODE) } };
    // The facility here is the stored setting, not an argument of the item.
    const Items userScope = { { QStringLiteral("user_code"), setting(USER_CODE) },
        { QStringLiteral("role_type"), setting(ROLE_TYPE) },
        { QStringLiteral("facility_code"), facilityCode } };

    // Each case sets post when the items go in a form body, and contentType as the flag handed to
    // CareServerRequest::build. Items are kept in the order the case lists them.
    switch (item.process) {
    case CHECK_VALID_USER:
        action = QStringLiteral("loginUser");
        post = contentType = true;
        // The login sends the device's MAC address and machine code ahead of the typed user name
        // (arg1) and password (arg2).
        items = { { QStringLiteral("macaddress"), setting(WIFI_MAC_ADDRESS) },
            { QStringLiteral("machine_code"), setting(UUID_CODE) }, { QStringLiteral("username"), item.arg1 },
            { QStringLiteral("password"), item.arg2 } };
        break;
    case STORES:
        action = QStringLiteral("getDrpStores");
        contentType = true;
        break;
    case FACILITIES:
        action = QStringLiteral("getDrpFacility");
        items = { { QStringLiteral("store_code"), setting(STORE_CODE) } };
        qDebug() << "Getting facilities for store code=" << setting(STORE_CODE);
        break;
    case UNITS:
        action = QStringLiteral("getDrpUnit");
        contentType = true;
        items = { { QStringLiteral("facility_code"), item.arg1 } };
        qDebug() << "Getting units for facility code=" << item.arg1;
        break;
    case USERS:
        action = QStringLiteral("getAllUser");
        items = { { QStringLiteral("facility_code"), facilityCode },
            { QStringLiteral("device_id"), QStringLiteral("123-456") } };
        break;
    case CONFIGURE_DEVICE:
        action = QStringLiteral("configureDevice");
        post = contentType = true;
        // The configuration starts with the seven device-identity items and then adds the
        // addresses and the device password.
        items = deviceIdentity
            + Items { { QStringLiteral("usb_ip"), setting(USB_IP) },
                  { QStringLiteral("local_ip"), setting(LOACL_IP) },
                  { QStringLiteral("device_pass"), setting(ROOT_PASS) } };
        break;
    case PAPER_TYPES:
        action = QStringLiteral("getDrpPaperType");
        items = userScope;
        break;
    case PATIENT_LIST:
        action = QStringLiteral("getResidentWithDetailList");
        // This longer bound only matters offline; while online the final time-out is the transfer
        // bound whatever is set here.
        timeoutMs = 50000;
        items = userScope
            + Items { { QStringLiteral("page"), RecordCaches::key(item) },
                  { QStringLiteral("limit"), QStringLiteral("50") } };
        qInfo() << "getting patient list with page:" << RecordCaches::key(item);
        break;
    case PATIENT_DETAILS: {
        action = QStringLiteral("getPatientDetails");
        const QString patientCode = RecordCaches::key(item);
        // The unit code sent is the one of the cached resident summary whose patient_code matches
        // the key.
        const QJsonObject resident = findValueFromJsonArray(
            m_context.residentSummaries(), QStringLiteral("patient_code"), patientCode);
        items = userScope
            + Items { { QStringLiteral("unit_code"), resident.value(QStringLiteral("unit_code")).toString() },
                  { QStringLiteral("patient_code"), patientCode } };
        qInfo() << "getting patient details,patient code:" << patientCode;
        break;
    }
    // Both order-detail processes send the same request; only the key of the item, sent as
    // page_info_code, tells them apart.
    case PATIENT_ORDER_DETAILS_PRESCRIPTION:
    case PATIENT_ORDER_DETAILS_ADMISSION:
        action = QStringLiteral("getPatientOrderDetail");
        items = { { QStringLiteral("facility_code"), facilityCode },
            { QStringLiteral("patient_code"), item.arg1 },
            { QStringLiteral("page_info_code"), RecordCaches::key(item) } };
        qInfo() << "getting patient order details patientCode:" << item.arg1
                << ", pageInfoCode:" << RecordCaches::key(item);
        break;
    case BINDER_ADMISSION:
        action = QStringLiteral("getOrderListByBook");
        // Admission binder pages come from the key, with the fixed NEWADMISSION template and 50
        // entries a page.
        items = { { QStringLiteral("page"), RecordCaches::key(item) },
            { QStringLiteral("group_template_code"), QStringLiteral("NEWADMISSION") },
            { QStringLiteral("facility_code"), facilityCode },
            { QStringLiteral("limit"), QStringLiteral("50") } };
        qInfo() << "getting binder admission with page:" << RecordCaches::key(item);
        break;
    case BINDER_PRESCRIPTION: {
        action = QStringLiteral("getOrderListBinder");
        // arg1 and arg2 are the date range; unless both parse, the last 30 days up to today are
        // asked for.
        const auto range = dateRange(item.arg1, item.arg2, 30);
        items = { { QStringLiteral("start_date"), range.first }, { QStringLiteral("end_date"), range.second },
            { QStringLiteral("page"), RecordCaches::key(item) },
            { QStringLiteral("group_template_code"), QStringLiteral("PRESCRIPTION") },
            { QStringLiteral("facility_code"), facilityCode },
            { QStringLiteral("limit"), QStringLiteral("100") } };
        qInfo() << "getting binder prescription with page number=" << RecordCaches::key(item);
        qInfo() << "from date:" << item.arg1;
        qInfo() << "to date:" << item.arg2;
        break;
    }
    case UPDATE_DEVICE_HEALTH: {
        action = QStringLiteral("unitHealthStatus");
        post = contentType = true;
        // Reformats the last sync from the display format to the sent format. An unreadable
        // lastSyncDate gives an invalid QDateTime, whose text is empty.
        const QString lastSync = QDateTime::fromString(m_context.lastSyncDate, TIME_STAMP_DISP_FORMAT)
                                     .toString(TIME_STAMP_FORMAT);
        // Storage sizes are sent only when the storage info holds them as strings; a number or a
        // missing key sends an empty value.
        const QJsonValue total = m_context.storageInfo.value(QStringLiteral("total"));
        const QJsonValue free = m_context.storageInfo.value(QStringLiteral("free"));
        // The report repeats the device identity, then the device state. is_sleep is "0" only when
        // DEVICE_STATUS is exactly "Active"; any other text, including empty, sends "1".
        items = deviceIdentity
            + Items { { QStringLiteral("user_code"), setting(USER_CODE) },
                  { QStringLiteral("battary_health"), QString::number(m_context.batteryPercentage) },
                  { QStringLiteral("battery_charging"),
                      m_context.batteryCharging ? QStringLiteral("1") : QStringLiteral("0") },
                  { QStringLiteral("wifimacaddress"), setting(WIFI_MAC_ADDRESS) },
                  { QStringLiteral("is_restart"),
                      m_context.restartNotReported ? QStringLiteral("1") : QStringLiteral("0") },
                  { QStringLiteral("login_attempt"), QString::number(m_context.unlockAttempts) },
                  { QStringLiteral("lock_status"), m_context.lockStatus() },
                  { QStringLiteral("is_sleep"),
                      statistic(DEVICE_STATUS) == QLatin1String("Active") ? QStringLiteral("0")
                                                                          : QStringLiteral("1") },
                  { QStringLiteral("is_app_auto_update"), setting(AUTO_UPDATE_STATUS) },
                  { QStringLiteral("device_pass"), setting(ROOT_PASS) },
                  { QStringLiteral("total_size"), total.isString() ? total.toString() : QString() },
                  { QStringLiteral("remaining_space"), free.isString() ? free.toString() : QString() },
                  { QStringLiteral("firewall_status"), truthFlag(setting(FIREWALL_STATUS)) },
                  { QStringLiteral("os_last_update"), statistic(OS_LAST_UPDATE) },
                  { QStringLiteral("wifi_driver_ver"), statistic(WIFI_DRIVER_VERSION) },
                  { QStringLiteral("usb_ip"), setting(USB_IP) },
                  { QStringLiteral("local_ip"), setting(LOACL_IP) },
                  { QStringLiteral("public_ip"), setting(PUBLIC_IP) },
                  { QStringLiteral("os_ver"), statistic(OS_VERSION) },
                  { QStringLiteral("totalfile"), statistic(PENDING_ORDERS) },
                  { QStringLiteral("last_restart_dt"), statistic(LAST_RESTART_DATE) },
                  { QStringLiteral("last_sync_dt"), lastSync },
                  { QStringLiteral("last_login_dt"), statistic(LAST_LOGIN_DATE) },
                  { QStringLiteral("lock_dt"), m_context.lockTime },
                  { QStringLiteral("reset_passcode_by"), setting(RESET_PASSCODE_ROLE) },
                  { QStringLiteral("lat"), QStringLiteral("55.752686") },
                  { QStringLiteral("lng"), QStringLiteral("37.622888") },
                  { QStringLiteral("is_auto_update"), QStringLiteral("1") },
                  { QStringLiteral("firewall_ver"), QStringLiteral("1.0") },
                  { QStringLiteral("firewall_last_update"), QStringLiteral("2022-01-30 12:00:00") } };
        // These logs show the statistics as they are sent, with lastSync after reformatting.
        qDebug() << "os_last_update:" << statistic(OS_LAST_UPDATE);
        qDebug() << "wifi_driver_ver:" << statistic(WIFI_DRIVER_VERSION);
        qDebug() << "pendingOrders:" << statistic(PENDING_ORDERS);
        qDebug() << "m_restartDateTime:" << statistic(LAST_RESTART_DATE);
        qDebug() << "last-login-date:" << statistic(LAST_LOGIN_DATE);
        qDebug() << "m_lockDateTime:" << m_context.lockTime;
        qDebug() << "m_lastSyncDateTime:" << lastSync;
        qDebug() << "DEVICE_STATUS:" << statistic(DEVICE_STATUS);
        break;
    }
    // The patient code sent is the key of the item and the date is arg2; the direction is always
    // "next".
    case PATIENT_NEXT_PREV_PAGE_INFO:
        action = QStringLiteral("getPatientNextPrevPageInfo");
        items = { { QStringLiteral("next_prev"), QStringLiteral("next") },
            { QStringLiteral("patient_code"), RecordCaches::key(item) },
            { QStringLiteral("dt_last_used"), item.arg2 } };
        qInfo() << "getting nex/prev prescriptions for:" << item.arg1 << ", dt_last_used:" << item.arg2;
        break;
    case LOCAL_PRINT_SERVICE:
        action = QStringLiteral("getLocalPrintServices");
        items = { { QStringLiteral("facility_code"), facilityCode } };
        break;
    case FORGOT_USER_PASSWORD:
        action = QStringLiteral("forgotUserPassword");
        post = contentType = true;
        // The address comes from the context's reset state, not the item, so CHECK_OTP and
        // RESET_PASSWORD send the same address later.
        items = { { QStringLiteral("user_email"), m_context.resetEmail } };
        qInfo() << "Forgot user password for:" << m_context.resetEmail;
        break;
    case CHECK_OTP:
        action = QStringLiteral("checkOTP");
        post = contentType = true;
        items = { { QStringLiteral("user_email"), m_context.resetEmail },
            { QStringLiteral("otp"), m_context.resetCode } };
        qInfo() << getTimeStamp() << "checking one-time code for:" << m_context.resetEmail;
        break;
    case RESET_PASSWORD:
        action = QStringLiteral("resetUserPassword");
        post = contentType = true;
        // The reset repeats the address and one-time code that CHECK_OTP sent, with the new
        // password from arg1.
        items = { { QStringLiteral("user_email"), m_context.resetEmail },
            { QStringLiteral("otp"), m_context.resetCode }, { QStringLiteral("password"), item.arg1 } };
        break;
    case CHANE_PASSWORD:
        action = QStringLiteral("changePassword");
        post = contentType = true;
        // arg1 is the old password and arg2 the new one; the device is named by its machine code.
        items = { { QStringLiteral("user_code"), setting(USER_CODE) },
            { QStringLiteral("old_password"), item.arg1 }, { QStringLiteral("password"), item.arg2 },
            { QStringLiteral("device_id"), setting(UUID_CODE) } };
        break;
    case UPDATE_USER: {
        action = QStringLiteral("updateUser");
        post = contentType = true;
        // Starts from the stored profile so that the fields not being edited are sent unchanged.
        QString email = m_context.profileInfo.value(QStringLiteral("user_email")).toString();
        QString name = m_context.profileInfo.value(QStringLiteral("name")).toString();
        QString phone = m_context.profileInfo.value(QStringLiteral("phone")).toString();
        // arg1 names the field and arg2 is its new value. An unknown name falls back to Name, so
        // arg2 then replaces the name. Password leaves all three as stored.
        switch (INFO_FIELD_TO_STR.value(item.arg1, Name)) {
        case Email:
            email = item.arg2;
            break;
        case Phone:
            phone = item.arg2;
            break;
        case Password:
            break;
        case Name:
            name = item.arg2;
            break;
        }
        items = { { QStringLiteral("user_email"), email }, { QStringLiteral("name"), name },
            { QStringLiteral("phone"), phone }, { QStringLiteral("user_code"), setting(USER_CODE) },
            { QStringLiteral("device_id"), setting(UUID_CODE) } };
        break;
    }
    case LU_CODE:
        action = QStringLiteral("getLucode");
        contentType = true;
        // The code list is always asked for in one fixed page of up to 1000 entries, with an empty
        // search.
        items = { { QStringLiteral("search"), QStringLiteral("") },
            { QStringLiteral("page"), QStringLiteral("1") },
            { QStringLiteral("limit"), QStringLiteral("1000") },
            { QStringLiteral("sort_type"), QStringLiteral("0") } };
        break;
    case USER_GUIDE:
        action = QStringLiteral("getEpaperUserGuide");
        contentType = true;
        items = { { QStringLiteral("app_ver"), m_context.appVersion },
            { QStringLiteral("ver_type"), m_context.appVersionType } };
        break;
    case DASHBOARD:
        action = QStringLiteral("getDashboard");
        contentType = true;
        items = { { QStringLiteral("machine_code"), setting(UUID_CODE) },
            { QStringLiteral("role_type"), setting(ROLE_TYPE) },
            { QStringLiteral("facility_code"), facilityCode },
            { QStringLiteral("user_code"), setting(USER_CODE) } };
        break;
    case RECONFIGURE_DEVICE:
        action = QStringLiteral("reconfigDevice");
        post = contentType = true;
        // With no query on this request, the action word travels as the first body item instead.
        items = { { QStringLiteral("action"), action }, { QStringLiteral("app_ver"), m_context.appVersion },
            { QStringLiteral("ver_type"), m_context.appVersionType },
            { QStringLiteral("rest_type"), item.arg1 },
            { QStringLiteral("machine_code"), setting(UUID_CODE) },
            { QStringLiteral("mac_address"), setting(WIFI_MAC_ADDRESS) },
            { QStringLiteral("facility_code"), facilityCode },
            { QStringLiteral("user_code"), setting(USER_CODE) } };
        break;
    case BINDER_VIEWER: {
        action = QStringLiteral("getViewerBinder");
        timeoutMs = kOnlineTransferBoundMs; // the list may be long; still never unbounded
        // The viewer's default range is shorter: the last 5 days when either date in arg1 or arg2
        // fails to parse.
        const auto range = dateRange(item.arg1, item.arg2, 5);
        items = { { QStringLiteral("facility_code"), facilityCode },
            { QStringLiteral("unit_code"), setting(UNIT_CODE) },
            { QStringLiteral("start_date"), range.first }, { QStringLiteral("end_date"), range.second },
            { QStringLiteral("page"), QStringLiteral("1") },
            { QStringLiteral("limit"), QStringLiteral("100") } };
        qInfo() << getTimeStamp() << "getting binder viewer with page number:" << item.arg3;
        qInfo() << "from date:" << item.arg1;
        qInfo() << "to date:" << item.arg2;
        break;
    }
    case PRINT_FILE:
    case GET_COMMAND_QUEUE:
    case UPDATE_COMMAND_QUEUE:
        // built still has send false and an empty request, so the caller sends nothing for these.
        return built; // nothing is sent for these
    }

    // Every process names itself in the query; a GET adds its items there. RECONFIGURE_DEVICE is
    // posted to the endpoint without a query, whatever query the setting carries.
    Items query;
    // For a GET the query is action followed by the items in case order, for example action,
    // facility_code, unit_code, start_date, end_date, page and limit for the viewer. For a POST
    // the query holds only action.
    if (item.process != RECONFIGURE_DEVICE) {
        query = { { QStringLiteral("action"), action } };
        if (!post)
            query += items;
    }
    // The envelope adds the endpoint URL and identity headers; contentType is passed through as
    // the case set it.
    QNetworkRequest request = CareServerRequest::build(
        CareServerRequest::HeaderOrder::ApiCall, CareServerRequest::endpoint(query), contentType);
    // The reply of a device report clears only the unlock this report told the server of.
    if (item.process == UPDATE_DEVICE_HEALTH)
        request.setAttribute(QNetworkRequest::User, setting(RESET_PASSCODE_ROLE));

    // send is set only here, after every process that sends something has been built.
    built.send = true;
    built.request = request;
    built.method = post ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    // A GET has no body; its items already went into the query.
    if (post)
        built.body = CareServerRequest::encodeForm(items);
    // Online, every call gets the 60000 ms bound, including PATIENT_LIST's 50000. Offline, the
    // case's value applies: 10000 by default, 50000 for the patient list and 60000 for the viewer.
    built.timeoutMs = m_context.online ? kOnlineTransferBoundMs : timeoutMs;
    return built;
}
