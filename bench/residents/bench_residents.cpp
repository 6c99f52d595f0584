// Merges the cached pages of the resident list (50 residents a page, encrypted files) into the
// resident model, for N and 2N pages in the same run, and prints how the cost grows. Twice the
// pages should cost at most 2.5 times as much (linear, with room for a log factor).

#include "filemanager.h"
#include "residentlist.h"
#include "residentmodel.h"
#include "residentsortfilterproxymodel.h"
#include "rmusersettings.h"
#include "tempappdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPageSize = 50;

// A data folder holding `pages` cached pages of the resident list.
QString writePages(const QString &root, int pages)
{
    const QString dataDir = root + QStringLiteral("/data%1/").arg(pages);
    QDir().mkpath(dataDir);
    for (int page = 1; page <= pages; ++page) {
        QJsonArray residents;
        for (int i = 0; i < kPageSize; ++i) {
            const int n = (page - 1) * kPageSize + i;
            residents.append(QJsonObject {
                { QStringLiteral("name"), QStringLiteral("Resident %1").arg(n, 6, 10, QLatin1Char('0')) },
                { QStringLiteral("patient_birth_dt"), QStringLiteral("01/02/19%1").arg(30 + n % 60) },
                { QStringLiteral("room_no"), QString::number(100 + n % 400) },
                { QStringLiteral("unit_name"), QStringLiteral("Unit %1").arg(n % 6) },
                { QStringLiteral("unit_code"), QStringLiteral("U%1").arg(n % 6) },
                { QStringLiteral("patient_odb"), QStringLiteral("ODB%1").arg(n * 7919 % 1000000) },
                { QStringLiteral("patient_code"), QStringLiteral("P-%1").arg(n) },
                { QStringLiteral("metadata"),
                    QJsonObject { { QStringLiteral("patient_code"), QStringLiteral("P-%1").arg(n) } } },
            });
        }
        const QJsonDocument reply(QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
            { QStringLiteral("responseData"),
                QJsonObject { { QStringLiteral("patientData"), residents } } } });
        FileManager::saveJson(reply, dataDir + QStringLiteral("residentList_%1.jbin").arg(page), true);
    }
    return dataDir;
}

// One merge of every cached page into a fresh model, as the list page sees it after a sync.
qint64 merge(const QString &dataDir, int *rows)
{
    ResidentModel model;
    ResidentSortFilterProxyModel proxy;
    QJsonArray summaries;
    ResidentList list(
        dataDir, &model, &proxy, summaries,
        [](Priority, APIPROCESS, const QString &, const QString &, const QString &) { return true; },
        [](const QString &, Priority) { return true; }, [] {});
    QElapsedTimer timer;
    timer.start();
    list.merge(QStringLiteral("2"), false);
    const qint64 elapsed = timer.nsecsElapsed();
    *rows = model.rowCount();
    return elapsed;
}

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    TempAppDir folder;
    epaper_settings = RMUserSettings::instance();
    (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(UUID_CODE)] = QStringLiteral("bench-uuid");
    (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)] = QStringLiteral("02:00:00:00:00:01");

    const int base = 50;
    const int rounds = 7;
    const QString small = writePages(folder.path(), base);
    const QString large = writePages(folder.path(), 2 * base);
    QVector<qint64> smallTimes;
    QVector<qint64> largeTimes;
    int smallRows = 0;
    int largeRows = 0;
    merge(small, &smallRows); // warm-up
    for (int round = 0; round < rounds; ++round) {
        smallTimes << merge(small, &smallRows);
        largeTimes << merge(large, &largeRows);
    }
    const double smallMs = median(smallTimes) / 1e6;
    const double largeMs = median(largeTimes) / 1e6;
    const double ratio = largeMs / smallMs;
    std::printf("pages %d: %.2f ms (%d residents)\n", base, smallMs, smallRows);
    std::printf("pages %d: %.2f ms (%d residents)\n", 2 * base, largeMs, largeRows);
    std::printf("ratio %.2f (target at most 2.5): %s\n", ratio, ratio <= 2.5 ? "ok" : "too slow");
    delete epaper_settings;
    epaper_settings = nullptr;
    return ratio <= 2.5 && smallRows == base * kPageSize && largeRows == 2 * base * kPageSize ? 0 : 1;
}
