// A tablet application reduced to its order manager, for the crash test: it writes and
// saves pages one after another until it is killed, or sends what is left and exits.
//
//   orderscrashchild <app folder> <server url> write <run>   prints "SAVED <code> <ink>" after each save returned
//   orderscrashchild <app folder> <server url> drain         exits 0 once nothing is left to send
#include "rmusersettings.h"
#include "platformpaths.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

void setSetting(SettingsKeys key, const QString &value)
{
    (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)] = value;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    PlatformPaths::setApplicationDir(args.at(1));
    RMUserSettings settings;
    epaper_settings = &settings;
    setSetting(UUID_CODE, QStringLiteral("crash-test-device"));
    setSetting(WIFI_MAC_ADDRESS, QStringLiteral("02:00:00:00:00:09"));
    setSetting(MOBILE_URL, args.at(2));

    TransactionManager manager(args.at(1) + QStringLiteral("/data/"));
    manager.setImgDimension(0.51282054f, 0.49786323f);
    manager.setOrderTimeouts(2000, 2000);
    manager.setLastInternetDown(QStringLiteral("Internet is Connected"));
    manager.resumeArchivedOrders();

    const QString folder = args.at(1) + QStringLiteral("/data/prescriptionOrders/");
    if (args.at(3) == QLatin1String("drain")) {
        for (int i = 0; i < 3000; ++i) {
            spin(20);
            if (QDir(folder).entryList({QStringLiteral("*.sbin")}).isEmpty())
                return 0;
            if (i % 25 == 24)
                manager.resumeArchivedOrders(); // refused ones go out again
        }
        return 1;
    }

    const QString run = args.value(4);
    for (int page = 0;; ++page) {
        const QString code = QStringLiteral("R%1P%2").arg(run).arg(page);
        manager.onSyncPrescriptionViewed(QStringLiteral("{\"patient_code\":\"C%1\"}").arg(page), code,
                                         QJsonObject{{QStringLiteral("page_info_code"), code}});
        for (int stroke = 0; stroke < 3; ++stroke) {
            const int y = 100 + 40 * stroke + page % 50;
            manager.epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
            manager.imageAreaClicked(QPoint(150 + page % 30, y + 10), QEvent::TabletMove);
            manager.epaper_tablet_event(QPoint(220, y + 20), QEvent::TabletRelease);
        }
        const QString ink = readText(folder + code + QStringLiteral(".swbin"));
        manager.onSendPrescriptionOrder();
        std::printf("SAVED %s %s\n", qPrintable(code), qPrintable(ink.mid(1)));
        std::fflush(stdout);
        spin(30);
    }
}
