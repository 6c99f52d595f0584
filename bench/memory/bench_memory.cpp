// Memory of the tablet application while a user opens residents' details: the real program
// (memorydriver: its entry point and main window, offscreen) on a device that is logged in with
// a facility of 24 residents, each with 12 order pages on full-size forms (1404 x 1872, four
// paper versions), cached as the login's sync leaves them; the network is down, so nothing but
// the user changes the pages. The user enters the PIN, opens 20 residents' details one after
// another (each shown with its order tiles, then closed), then goes on for 400 open/close cycles.
//
// Prints the resident memory (VmRSS of the program) after the PIN, after the 20 residents, at
// cycles 50 and 400 and the growth between them, and the peak; against the targets.
//
//   bench_memory [cycles]     (400 by default; the first 20 are the residents' first opening)
#include "../../tests/facade/residentfiles.h"
#include "closedendpoint.h"
#include "driverreadings.h"
#include "filebytes.h"
#include "loggedindevice.h"
#include "orderstestenv.h"
#include "privatebus.h"
#include "sessionfiles.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int Residents = 24;
constexpr int PagesEach = 12;
constexpr int FirstOpened = 20;
constexpr int EarlyCycle = 50;
const QString kPin = QStringLiteral("1234");
const QString kRoleGroup = QStringLiteral("NURSES");
const QStringList kVersions { QStringLiteral("RX-V1"), QStringLiteral("RX-V2"), QStringLiteral("RX-V3"),
    QStringLiteral("RX-V4") };

// A form of the panel's size with a ruled grid and a header band, as a paper type's page.
bool writeForm(const QString &path, int variant)
{
    QImage form(1404, 1872, QImage::Format_Grayscale8);
    form.fill(255);
    QPainter painter(&form);
    painter.fillRect(0, 0, 1404, 160 + 20 * variant, QColor(200, 200, 200));
    for (int y = 240; y < 1872; y += 48 + variant)
        painter.drawLine(40, y, 1364, y);
    for (int x = 40; x < 1404; x += 331)
        painter.drawLine(x, 240, x, 1832);
    painter.end();
    return form.save(path);
}

// A logged-in device: settings, users, access, paper types with their forms and the residents
// with their order pages, all as the program caches them.
bool prepareDevice(OrdersTestEnv &env, QStringList &codes)
{
    const QString data = env.dataDir();
    // Logged in with the network down.
    if (!prepareLoggedInDevice(env, closedEndpoint(), kRoleGroup, kPin)
        || !writeFileBytes(env.app().deviceRoot() + QStringLiteral("/bin/ping.down"), QByteArray()))
        return false;

    if (!ResidentFiles::writePaperTypes(data))
        return false;
    // The prescription versions, and the admission forms of the paper types.
    const QStringList forms = kVersions + QStringList { QStringLiteral("AD1-V1"), QStringLiteral("AD2-V1") };
    for (int v = 0; v < forms.size(); ++v) {
        if (!writeForm(data + QStringLiteral("forms/Prescription/") + forms.at(v) + QStringLiteral(".png"),
                v % kVersions.size()))
            return false;
    }

    QJsonArray list;
    for (int r = 0; r < Residents; ++r) {
        const QString code = QStringLiteral("P%1").arg(r + 1);
        QJsonArray pages;
        for (int p = 0; p < PagesEach; ++p) {
            pages.append(ResidentFiles::page(QStringLiteral("PI-%1-%2").arg(code).arg(p),
                kVersions.at((r + p) % kVersions.size()), QStringLiteral("background.png"),
                QStringLiteral("2019-03-%1 17:05:09").arg(10 + p)));
        }
        const QJsonObject record = ResidentFiles::resident(
            code, QStringLiteral("Resident %1").arg(r + 1), { QStringLiteral("Latex") }, pages);
        if (!ResidentFiles::saveEncrypted(
                data + QStringLiteral("residents/") + code + QStringLiteral(".jbin"), QJsonDocument(record)))
            return false;
        list.append(record);
        codes << code;
    }
    return ResidentFiles::saveEncrypted(data + QStringLiteral("residentList.jbin"),
               ResidentFiles::envelope(QStringLiteral("patientData"), list))
        && SessionFiles::writeUsers(data,
            { SessionFiles::user(QStringLiteral("nurse"), QStringLiteral("U7"), kRoleGroup,
                QStringLiteral("NUR"), kPin, QString()) })
        && SessionFiles::writeMenuAccess(data,
            { { kRoleGroup, QJsonObject { { QStringLiteral("PRESCRIPWRITE"), QStringLiteral("X") } } } });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The private bus takes its policy from the source folder.
    if (qEnvironmentVariableIsEmpty("VARDEON_TEST_SOURCE_DIR"))
        qputenv("VARDEON_TEST_SOURCE_DIR", VARDEON_SOURCE_DIR);
    const int cycles = argc > 1 ? qMax(EarlyCycle, QByteArray(argv[1]).toInt()) : 400;

    OrdersTestEnv env;
    QStringList codes;
    if (!env.isValid() || !prepareDevice(env, codes)) {
        std::fprintf(stderr, "cannot prepare the device in %s\n", qPrintable(env.app().path()));
        return 1;
    }
    PrivateBus bus(env.app().deviceRoot());
    if (!bus.isValid()) {
        std::fprintf(stderr, "no private bus: %s\n", qPrintable(bus.errorString()));
        return 1;
    }

    // The first 20 openings are the residents' first; the cycles count from the start.
    const int total = FirstOpened + cycles;
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(MEMORY_DRIVER),
        { QStringLiteral("--app-dir"), env.app().appDir(), QStringLiteral("--pin"), kPin,
            QStringLiteral("--residents"), codes.mid(0, FirstOpened).join(QLatin1Char(',')),
            QStringLiteral("--cycles"), QString::number(total), QStringLiteral("--report"),
            QStringLiteral("%1,%2,%3").arg(FirstOpened).arg(FirstOpened + EarlyCycle).arg(total) });

    DriverReadings readings(driver);
    if (!readings.waitForEnd()
        || !readings.came({ QStringLiteral("login"), QString::number(FirstOpened),
            QString::number(FirstOpened + EarlyCycle), QString::number(total) }))
        return 1;

    const double login = readings.rss(QStringLiteral("login"));
    const double opened = readings.rss(QString::number(FirstOpened));
    const double early = readings.rss(QString::number(FirstOpened + EarlyCycle));
    const double last = readings.rss(QString::number(total));
    std::printf("resident memory after the PIN:                %7.1f MiB\n", login);
    std::printf("after opening %d residents' details:          %7.1f MiB  (target <= 200 MiB)  %s\n",
        FirstOpened, opened, opened <= 200 ? "met" : "NOT MET");
    std::printf(
        "cycle %d / cycle %d:                          %7.1f / %.1f MiB\n", EarlyCycle, cycles, early, last);
    std::printf("growth from cycle %d to cycle %d:             %7.1f MiB  (target <= 30 MiB)  %s\n",
        EarlyCycle, cycles, last - early, last - early <= 30 ? "met" : "NOT MET");
    std::printf("peak:                                          %7.1f MiB\n", readings.peak());
    return opened <= 200 && last - early <= 30 ? 0 : 1;
}
