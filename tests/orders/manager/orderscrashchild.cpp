// A tablet application reduced to its order manager, for the crash test: it writes and
// saves pages one after another until it is killed, or sends what is left and exits.
//
//   orderscrashchild <app folder> <server url> write <run> [<stop after>]
//       prints "SAVED <code> <ink>" after each save returned
//   orderscrashchild <app folder> <server url> drain
//       prints "LEFT <pages>" whenever the pages left to send change; exits 0 once nothing is
//       left, 1 when none went out for 3000 looks (a minute and more)
//   orderscrashchild <app folder> <server url> books <run> [<stop after>]
//       saves three-page admission books one after another; prints "BOOK <book_no> <page_no> <ink>"
//       for each page once the save returned
//
// With <stop after>, the program stops itself (SIGSTOP) once it printed that many lines: the
// moment a power cut would hurt most, right after a save was reported.
//   orderscrashchild <app folder> <server url> resume
//       sends archived orders again, every 300 ms, until killed
//   orderscrashchild <app folder> <server url> once <run>
//       writes and saves one page, prints "SAVED <code> <ink>" and exits
#include "platformpaths.h"
#include "rmusersettings.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <csignal>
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

// Prints the lines of a report at once, and stops the process once stopAfter lines were
// printed (0: never).
void report(const QStringList &lines, int stopAfter)
{
    static int printed = 0;
    for (const QString &line : lines)
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    printed += lines.size();
    if (stopAfter > 0 && printed >= stopAfter)
        std::raise(SIGSTOP);
}

// Writes and saves admission books of three pages, one after another, until killed.
int writeBooks(TransactionManager &manager, int stopAfter)
{
    for (int book = 0;; ++book) {
        QList<QString> inks;
        for (int page = 0; page < 3; ++page) {
            manager.admissionBookNavigate(page == 0 ? QStringLiteral("VA") : QStringLiteral("VB"),
                page == 0 ? QStringLiteral("PA") : QStringLiteral("PB"), qMax(page - 1, 0), page, page == 0);
            const int y = 100 + 60 * page + book % 40;
            manager.epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
            manager.imageAreaClicked(QPoint(160 + book % 30, y + 10), QEvent::TabletMove);
            manager.epaper_tablet_event(QPoint(240, y + 20), QEvent::TabletRelease);
            inks << readText(manager.admissionBookPages()
                                 .at(page)
                                 .toObject()
                                 .value(QStringLiteral("operating_ink_File"))
                                 .toString());
        }
        const QString bookNo = manager.admissionBookCover().value(QStringLiteral("book_no")).toString();
        manager.sendAdmissionBook(QStringLiteral("0"), false, false);
        QStringList lines;
        for (int page = 0; page < 3; ++page)
            lines << QStringLiteral("BOOK %1 %2 %3").arg(bookNo).arg(page).arg(inks.at(page).mid(1));
        report(lines, stopAfter);
        spin(100); // some pages go out while the next book is written
    }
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
        // However many pages there are, it gives up only when none has gone out for 3000 looks.
        int left = -1;
        for (int i = 0, still = 0; still < 3000; ++i, ++still) {
            spin(20);
            const int now = QDir(folder).entryList({ QStringLiteral("*.sbin") }).size();
            if (now != left) {
                report({ QStringLiteral("LEFT %1").arg(now) }, 0);
                left = now;
                still = 0;
            }
            if (now == 0)
                return 0;
            if (i % 25 == 24)
                manager.resumeArchivedOrders(); // refused ones go out again
        }
        return 1;
    }

    const int stopAfter = args.value(5).toInt();
    if (args.at(3) == QLatin1String("books"))
        return writeBooks(manager, stopAfter);
    if (args.at(3) == QLatin1String("resume")) {
        for (;;) {
            spin(300);
            manager.resumeArchivedOrders();
        }
    }

    const QString run = args.value(4);
    const bool once = args.at(3) == QLatin1String("once");
    for (int page = 0;; ++page) {
        const QString code = QStringLiteral("R%1P%2").arg(run).arg(page);
        manager.onSyncPrescriptionViewed(QStringLiteral("{\"patient_code\":\"C%1\"}").arg(page), code,
            QJsonObject { { QStringLiteral("page_info_code"), code } });
        for (int stroke = 0; stroke < 3; ++stroke) {
            const int y = 100 + 40 * stroke + page % 50;
            manager.epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
            manager.imageAreaClicked(QPoint(150 + page % 30, y + 10), QEvent::TabletMove);
            manager.epaper_tablet_event(QPoint(220, y + 20), QEvent::TabletRelease);
        }
        // The page's ink as saved (the pen keeps it until the page's files are made).
        manager.onSendPrescriptionOrder();
        const QString ink = readText(folder + code + QStringLiteral(".sbin"));
        report({ QStringLiteral("SAVED %1 %2").arg(code, ink.mid(1)) }, stopAfter);
        if (once)
            return 0;
        spin(30);
    }
}
