// The request of every server process: action word, method, items in order, headers, time-out.
#include "cloudapiengine.h"

#include "replytimeout.h"
#include "tlsconfiguration.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QUrl>

namespace {

using Items = QList<QPair<QString, QString>>;

// While online the Part's own time-outs are not armed; this bound keeps a stalled transfer from
// holding one of the two request slots for good.
constexpr int kOnlineTransferBoundMs = 60000;

// Every reserved character is percent-encoded, "+" included: a form decoder reads a bare "+" as
// a blank, so a password such as "p+ss" would otherwise arrive as "p ss".
QByteArray encodeItems(const Items &items)
{
    QByteArray out;
    for (const auto &item : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    return out;
}

// Two valid dates are sent as given; otherwise both are replaced by the default range ending today.
QPair<QString, QString> dateRange(const QString &from, const QString &to, int defaultDays)
{
    const QDate start = QDate::fromString(from, DATE_FORMAT);
    const QDate end = QDate::fromString(to, DATE_FORMAT);
    if (start.isValid() && end.isValid())
        return { from, to };
    const QDate today = QDate::currentDate();
    return { today.addDays(-defaultDays).toString(DATE_FORMAT), today.toString(DATE_FORMAT) };
}

QString truthFlag(const QString &setting)
{
    const QString v = setting.trimmed().toLower();
    return (v.isEmpty() || v == QLatin1String("0") || v == QLatin1String("false")) ? QStringLiteral("0")
                                                                                   : QStringLiteral("1");
}

} // namespace

CloudApiEngine::BuiltRequest CloudApiEngine::buildRequest(const processItem &item)
{
    BuiltRequest built;
    QString action;
    bool post = false;
    bool contentType = false;
    int timeoutMs = 10000;
    Items items;
    const QString facilityCode = setting(FACILITY_CODE);
    // Who asks: the user, the role and the facility, the first items of the resident calls.
    // The device and where it is configured: the first items of the configuration and the report.
    const Items deviceIdentity = { { "app_ver", kAppVersion }, { "ver_type", kAppVersionType },
        { "machine_code", setting(UUID_CODE) }, { "macaddress", setting(WIFI_MAC_ADDRESS) },
        { "store_code", setting(STORE_CODE) }, { "facility_code", facilityCode },
        { "unit_code", setting(UNIT_CODE) } };
    const Items userScope = { { "user_code", setting(USER_CODE) }, { "role_type", setting(ROLE_TYPE) },
        { "facility_code", facilityCode } };

    switch (item.process) {
    case CHECK_VALID_USER:
        action = QStringLiteral("loginUser");
        post = contentType = true;
        items = { { "macaddress", setting(WIFI_MAC_ADDRESS) }, { "machine_code", setting(UUID_CODE) },
            { "username", item.arg1 }, { "password", item.arg2 } };
        break;
    case STORES:
        action = QStringLiteral("getDrpStores");
        contentType = true;
        break;
    case FACILITIES:
        action = QStringLiteral("getDrpFacility");
        items = { { "store_code", setting(STORE_CODE) } };
        qDebug() << "Getting facilities for store code=" << setting(STORE_CODE);
        break;
    case UNITS:
        action = QStringLiteral("getDrpUnit");
        contentType = true;
        items = { { "facility_code", item.arg1 } };
        qDebug() << "Getting units for facility code=" << item.arg1;
        break;
    case USERS:
        action = QStringLiteral("getAllUser");
        items = { { "facility_code", facilityCode }, { "device_id", "123-456" } };
        break;
    case CONFIGURE_DEVICE:
        action = QStringLiteral("configureDevice");
        post = contentType = true;
        items = deviceIdentity
            + Items { { "usb_ip", setting(USB_IP) }, { "local_ip", setting(LOACL_IP) },
                  { "device_pass", setting(ROOT_PASS) } };
        break;
    case PAPER_TYPES:
        action = QStringLiteral("getDrpPaperType");
        items = userScope;
        QDir().mkpath(dataPath(QStringLiteral("forms/Prescription/")));
        break;
    case PATIENT_LIST:
        action = QStringLiteral("getResidentWithDetailList");
        timeoutMs = 50000;
        items = userScope + Items { { "page", item.arg1 }, { "limit", "50" } };
        qInfo() << "getting patient list with page:" << item.arg1;
        break;
    case PATIENT_DETAILS: {
        action = QStringLiteral("getPatientDetails");
        const QJsonObject resident
            = findValueFromJsonArray(m_patientsInfoList, QStringLiteral("patient_code"), item.arg1);
        items = userScope
            + Items { { "unit_code", resident.value(QStringLiteral("unit_code")).toString() },
                  { "patient_code", item.arg1 } };
        qInfo() << "getting patient details,patient code:" << item.arg1;
        break;
    }
    case PATIENT_ORDER_DETAILS_PRESCRIPTION:
    case PATIENT_ORDER_DETAILS_ADMISSION:
        action = QStringLiteral("getPatientOrderDetail");
        items = { { "facility_code", facilityCode }, { "patient_code", item.arg1 },
            { "page_info_code", item.arg2 } };
        qInfo() << "getting patient order details patientCode:" << item.arg1
                << ", pageInfoCode:" << item.arg2;
        break;
    case BINDER_ADMISSION:
        action = QStringLiteral("getOrderListByBook");
        items = { { "page", item.arg1 }, { "group_template_code", "NEWADMISSION" },
            { "facility_code", facilityCode }, { "limit", "50" } };
        qInfo() << "getting binder admission with page:" << item.arg1;
        break;
    case BINDER_PRESCRIPTION: {
        action = QStringLiteral("getOrderListBinder");
        const auto range = dateRange(item.arg1, item.arg2, 30);
        items = { { "start_date", range.first }, { "end_date", range.second }, { "page", item.arg3 },
            { "group_template_code", "PRESCRIPTION" }, { "facility_code", facilityCode },
            { "limit", "100" } };
        qInfo() << "getting binder prescription with page number=" << item.arg3;
        qInfo() << "from date:" << item.arg1;
        qInfo() << "to date:" << item.arg2;
        break;
    }
    case UPDATE_DEVICE_HEALTH: {
        action = QStringLiteral("unitHealthStatus");
        post = contentType = true;
        const QString lastSync
            = QDateTime::fromString(m_lastSyncDate, TIME_STAMP_DISP_FORMAT).toString(TIME_STAMP_FORMAT);
        const QJsonValue total = m_storageInfo.value(QStringLiteral("total"));
        const QJsonValue free = m_storageInfo.value(QStringLiteral("free"));
        items = deviceIdentity
            + Items { { "user_code", setting(USER_CODE) },
                  { "battary_health", QString::number(m_batteryPercentage) },
                  { "battery_charging", m_batteryCharging ? "1" : "0" },
                  { "wifimacaddress", setting(WIFI_MAC_ADDRESS) },
                  { "is_restart", restartNotReported ? "1" : "0" },
                  { "login_attempt", QString::number(m_unlockAttempts) }, { "lock_status", getLockStatus() },
                  { "is_sleep", statistic(DEVICE_STATUS) == QLatin1String("Active") ? "0" : "1" },
                  { "is_app_auto_update", setting(AUTO_UPDATE_STATUS) },
                  { "device_pass", setting(ROOT_PASS) },
                  { "total_size", total.isString() ? total.toString() : QString() },
                  { "remaining_space", free.isString() ? free.toString() : QString() },
                  { "firewall_status", truthFlag(setting(FIREWALL_STATUS)) },
                  { "os_last_update", statistic(OS_LAST_UPDATE) },
                  { "wifi_driver_ver", statistic(WIFI_DRIVER_VERSION) }, { "usb_ip", setting(USB_IP) },
                  { "local_ip", setting(LOACL_IP) }, { "public_ip", setting(PUBLIC_IP) },
                  { "os_ver", statistic(OS_VERSION) }, { "totalfile", statistic(PENDING_ORDERS) },
                  { "last_restart_dt", statistic(LAST_RESTART_DATE) }, { "last_sync_dt", lastSync },
                  { "last_login_dt", statistic(LAST_LOGIN_DATE) }, { "lock_dt", lockTime },
                  { "reset_passcode_by", setting(RESET_PASSCODE_ROLE) }, { "lat", "55.752686" },
                  { "lng", "37.622888" }, { "is_auto_update", "1" }, { "firewall_ver", "1.0" },
                  { "firewall_last_update", "2022-01-30 12:00:00" } };
        qDebug() << "os_last_update:" << statistic(OS_LAST_UPDATE);
        qDebug() << "wifi_driver_ver:" << statistic(WIFI_DRIVER_VERSION);
        qDebug() << "pendingOrders:" << statistic(PENDING_ORDERS);
        qDebug() << "m_restartDateTime:" << statistic(LAST_RESTART_DATE);
        qDebug() << "last-login-date:" << statistic(LAST_LOGIN_DATE);
        qDebug() << "m_lockDateTime:" << lockTime;
        qDebug() << "m_lastSyncDateTime:" << lastSync;
        qDebug() << "DEVICE_STATUS:" << statistic(DEVICE_STATUS);
        break;
    }
    case PATIENT_NEXT_PREV_PAGE_INFO:
        action = QStringLiteral("getPatientNextPrevPageInfo");
        items = { { "next_prev", "next" }, { "patient_code", item.arg1 }, { "dt_last_used", item.arg2 } };
        qInfo() << "getting nex/prev prescriptions for:" << item.arg1 << ", dt_last_used:" << item.arg2;
        break;
    case LOCAL_PRINT_SERVICE:
        action = QStringLiteral("getLocalPrintServices");
        items = { { "facility_code", facilityCode } };
        break;
    case FORGOT_USER_PASSWORD:
        action = QStringLiteral("forgotUserPassword");
        post = contentType = true;
        items = { { "user_email", forgotPasswordEmail } };
        qInfo() << "Forgot user password for:" << forgotPasswordEmail;
        break;
    case CHECK_OTP:
        action = QStringLiteral("checkOTP");
        post = contentType = true;
        items = { { "user_email", forgotPasswordEmail }, { "otp", forgotPasswordOtp } };
        qInfo() << getTimeStamp() << "checking one-time code for:" << forgotPasswordEmail;
        break;
    case RESET_PASSWORD:
        action = QStringLiteral("resetUserPassword");
        post = contentType = true;
        items = { { "user_email", forgotPasswordEmail }, { "otp", forgotPasswordOtp },
            { "password", item.arg1 } };
        break;
    case CHANE_PASSWORD:
        action = QStringLiteral("changePassword");
        post = contentType = true;
        items = { { "user_code", setting(USER_CODE) }, { "old_password", item.arg1 },
            { "password", item.arg2 }, { "device_id", setting(UUID_CODE) } };
        break;
    case UPDATE_USER: {
        action = QStringLiteral("updateUser");
        post = contentType = true;
        QString email = m_profileInfo.value(QStringLiteral("user_email")).toString();
        QString name = m_profileInfo.value(QStringLiteral("name")).toString();
        QString phone = m_profileInfo.value(QStringLiteral("phone")).toString();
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
        items = { { "user_email", email }, { "name", name }, { "phone", phone },
            { "user_code", setting(USER_CODE) }, { "device_id", setting(UUID_CODE) } };
        break;
    }
    case LU_CODE:
        action = QStringLiteral("getLucode");
        contentType = true;
        items = { { "search", "" }, { "page", "1" }, { "limit", "1000" }, { "sort_type", "0" } };
        break;
    case USER_GUIDE:
        action = QStringLiteral("getEpaperUserGuide");
        contentType = true;
        items = { { "app_ver", kAppVersion }, { "ver_type", kAppVersionType } };
        break;
    case DASHBOARD:
        action = QStringLiteral("getDashboard");
        contentType = true;
        items = { { "machine_code", setting(UUID_CODE) }, { "role_type", setting(ROLE_TYPE) },
            { "facility_code", facilityCode }, { "user_code", setting(USER_CODE) } };
        break;
    case RECONFIGURE_DEVICE:
        action = QStringLiteral("reconfigDevice");
        post = contentType = true;
        items = { { "action", action }, { "app_ver", kAppVersion }, { "ver_type", kAppVersionType },
            { "rest_type", item.arg1 }, { "machine_code", setting(UUID_CODE) },
            { "mac_address", setting(WIFI_MAC_ADDRESS) }, { "facility_code", facilityCode },
            { "user_code", setting(USER_CODE) } };
        break;
    case BINDER_VIEWER: {
        action = QStringLiteral("getViewerBinder");
        timeoutMs = kOnlineTransferBoundMs; // the list may be long; still never unbounded
        const auto range = dateRange(item.arg1, item.arg2, 5);
        items = { { "facility_code", facilityCode }, { "unit_code", setting(UNIT_CODE) },
            { "start_date", range.first }, { "end_date", range.second }, { "page", "1" },
            { "limit", "100" } };
        qInfo() << getTimeStamp() << "getting binder viewer with page number:" << item.arg3;
        qInfo() << "from date:" << item.arg1;
        qInfo() << "to date:" << item.arg2;
        break;
    }
    case PRINT_FILE:
    case GET_COMMAND_QUEUE:
    case UPDATE_COMMAND_QUEUE:
        return built; // nothing is sent for these
    }

    QUrl url(setting(MOBILE_URL), QUrl::TolerantMode);
    if (item.process != RECONFIGURE_DEVICE) {
        Items query = { { QStringLiteral("action"), action } };
        if (!post)
            query += items;
        url.setQuery(QString::fromLatin1(encodeItems(query)), QUrl::StrictMode);
    }
    QNetworkRequest request(url);
    if (contentType)
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("appver", kAppVersion.toUtf8());
    request.setRawHeader("vertype", kAppVersionType.toUtf8());
    request.setRawHeader("appname", "Vardeon");
    request.setRawHeader("ostype", "Zediv");
    request.setRawHeader("machinetime", getCurrentDateTime(TIME_STAMP_FORMAT).toUtf8());
    request.setRawHeader("timezone", setting(TIME_ZONE).toUtf8());
    request.setRawHeader("machinecode", setting(UUID_CODE).toUtf8());
    request.setRawHeader("macaddress", setting(WIFI_MAC_ADDRESS).toUtf8());
    request.setSslConfiguration(TlsConfiguration::forServer());

    built.send = true;
    built.request = request;
    built.method = post ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    if (post)
        built.body = encodeItems(items);
    built.timeoutMs = m_lastInternetDown == kOnlineText ? kOnlineTransferBoundMs : timeoutMs;
    return built;
}

QNetworkReply *CloudApiEngine::sendRequest(const processItem &item)
{
    const BuiltRequest built = buildRequest(item);
    if (!built.send)
        return nullptr;
    QNetworkReply *reply = built.method == "POST" ? networkManager.post(built.request, built.body)
                                                  : networkManager.get(built.request);
    ReplyTimeout::set(reply, built.timeoutMs, true);
    return reply;
}
