// Time from pen release to the saved page: a stroke is written on a page, and the clock runs
// from the pen's release until the save returned (the order's files on the disk). The
// baseline is the least any durable save costs: the page's ink written to a temporary file,
// synced, renamed into place and the folder synced, with plain system calls, in the same
// folder. 20 pairs; prints the medians, the ratio and the worst save.
//
//   bench_save [folder]     (a temporary folder below TMPDIR when not given)
#include "pairedratio.h"
#include "platformpaths.h"
#include "rmusersettings.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Pairs = 20;

double durableWrite(const QString &folder, const QByteArray &ink)
{
    const QByteArray target = QFile::encodeName(folder + QStringLiteral("/baseline.sbin"));
    const QByteArray temp = target + ".part";
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, ink.constData(), size_t(ink.size())) != ink.size() || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::rename(temp.constData(), target.constData()) != 0)
        std::abort();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0)
        std::abort();
    ::close(dir);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString appDir = root + QStringLiteral("/app");
    QDir().mkpath(appDir);
    PlatformPaths::setApplicationDir(appDir);
    RMUserSettings settings;
    epaper_settings = &settings;
    settings[SETTINGS_KEYS_TO_STR.value(UUID_CODE)] = QStringLiteral("bench-device");
    settings[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)] = QStringLiteral("02:00:00:00:00:0b");

    // No server address: every order stays on the tablet, as it does offline.
    TransactionManager manager(PlatformPaths::dataDir(appDir));
    manager.setImgDimension(0.51282054f, 0.49786323f);
    const QString folder = PlatformPaths::dataDir(appDir) + QStringLiteral("prescriptionOrders");
    QByteArray lastInk;
    int page = 0;
    std::vector<double> saves;
    const auto save = [&] {
        const QString code = QStringLiteral("B%1").arg(page++);
        manager.onSyncPrescriptionViewed(QStringLiteral("{\"patient_code\":\"C1\"}"), code,
            QJsonObject { { QStringLiteral("page_info_code"), code } });
        const int y = 100 + page % 200;
        manager.epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
        for (int x = 110; x < 300; x += 10)
            manager.imageAreaClicked(QPoint(x, y + x / 20), QEvent::TabletMove);
        QElapsedTimer clock;
        clock.start();
        manager.epaper_tablet_event(QPoint(300, y + 15), QEvent::TabletRelease);
        manager.onSendPrescriptionOrder();
        const double ms = clock.nsecsElapsed() / 1e6;
        QFile committed(folder + QLatin1Char('/') + code + QStringLiteral(".sbin"));
        if (!committed.open(QIODevice::ReadOnly) || committed.size() == 0)
            std::abort();
        lastInk = committed.readAll();
        saves.push_back(ms);
        return ms;
    };
    save(); // the first page makes the folders
    saves.clear();
    const Bench::PairedRatio result = Bench::measurePairs(
        Pairs, [&] { return durableWrite(folder, lastInk); }, save);
    std::printf("pen release to saved page, %d saves in %s\n", Pairs, qPrintable(root));
    std::printf("  median %.1f ms, worst %.1f ms (target: worst under 1000 ms)\n", Bench::median(saves),
        *std::max_element(saves.cbegin(), saves.cend()));
    const bool ok = result.report("save / durable write of its ink", "ms", 4.0);
    return ok && *std::max_element(saves.cbegin(), saves.cend()) < 1000 ? 0 : 1;
}
