#include "templatecontroller.h"

#include "epaperstats.h"
#include "global.h"
#include "rmusersettings.h"
#include "storeaccess.h"
#include "templatecache.h"
#include "vocabulary.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

namespace {
// The stores are shared by every worker thread; one re-reads and reads them at a time.
QMutex s_storesMutex;

const SettingsKeys kSettingsVariables[] = {
    MACHINE_NO,
    UNIT_NAME,
    FACILITY_NAME,
    STORE_NAME,
    LOACL_IP,
    PUBLIC_IP,
    USB_MAC_ADDRESS,
    USER_NAME,
    WIFI_MAC_ADDRESS,
    AUTO_UPDATE_STATUS,
    FIREWALL_STATUS,
    FIREWALL_VERSION,
    FIREWALL_LAST_UPDATE,
};
const StatisticsKeys kStatisticsVariables[] = {
    DOCTOR_DAY,
    APPLICATION_VERSION,
    APPLICATION_VERSION_TYPE,
    DEVICE_STATUS,
    LOGIN_ATTEMPTS,
    LAST_SYNC_DATE,
    LAST_LOGIN_DATE,
    LAST_PRINT_DATE,
    DEVICE_HEALTH,
    PRINT_SERVICE_HEALTH,
    TOTAL_STORAGE,
    USED_STORAGE,
    FREE_STORAGE,
    WIFI_DRIVER_VERSION,
    OS_VERSION,
    OS_LAST_UPDATE,
    LAST_RESTART_DATE,
    PENDING_ORDERS,
};
} // namespace

TemplateController::TemplateController(QObject *parent)
    : HttpRequestHandler(parent)
{
}

void TemplateController::service(HttpRequest &request, HttpResponse &response, const QString &name)
{
    response.setHeader("Content-Type", "text/html; charset=ISO-8859-1");
    Template page
        = templateCache->getTemplate(name, QString::fromLatin1(request.getHeader("Accept-Language")));
    page.enableWarnings(true);
    page.setVariable(QStringLiteral("path"), QString::fromUtf8(request.getPath()));

    const QMultiMap<QByteArray, QByteArray> headers = request.getHeaderMap();
    page.loop(QStringLiteral("header"), headers.size());
    int i = 0;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it, ++i) {
        page.setVariable(QStringLiteral("header%1.name").arg(i), QString::fromLatin1(it.key()));
        page.setVariable(QStringLiteral("header%1.value").arg(i), QString::fromLatin1(it.value()));
    }

    if (name == QLatin1String("details"))
        insert_epaper_vars(page);

    response.write(page.toString().toLatin1(), true);
}

void TemplateController::insert_epaper_vars(Template &page)
{
    // Only the reading happens under the lock; the page is filled after it.
    QVector<QPair<QString, QString>> values;
    {
        QMutexLocker locker(&s_storesMutex);
        epaper_settings->sync();
        epaper_stats->sync();

        for (const SettingsKeys key : kSettingsVariables)
            values.append({ SETTINGS_KEYS_TO_STR.value(key), setting(key) });
        values.append({ STATISTICS_KEYS_TO_STR.value(BATTERY_HEALTH), batteryHealth() });
        for (const StatisticsKeys key : kStatisticsVariables)
            values.append({ STATISTICS_KEYS_TO_STR.value(key), statistic(key) });
    }
    for (const auto &value : values)
        page.setVariable(value.first, value.second);
}
