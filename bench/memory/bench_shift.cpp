// Memory of the tablet application over a nurse's shift on the demo facility (the demo care
// server's 120 residents in two units, 0 to 3 order pages each on the full-size paper forms):
// the real program (shiftdriver: its entry point and main window, offscreen) on a new device
// that the nurse configures for her care home and unit; she logs in with her PIN and, once the
// residents are in, works the resident list (a search keystroke, clearing it, a unit filter, a
// sort order and a page turn, 70 times each), then opens 20 residents' details with their newest
// order page in the editor, writes two strokes on a new page for each and sends it with Save &
// Send, and closes them again, and goes on for 400 such cycles over the facility's residents with
// order pages. The care server stays up the whole time and takes every page sent.
//
// Prints the resident memory (VmRSS of the program, after a garbage collection of its QML
// engine) at each stage and the peak (VmHWM), against the limits:
//   after the list operations     at most 40 MiB above the figure after the PIN
//   after the 20 residents        at most 200 MiB
//   cycle 50 to the last cycle    at most 15 MiB of growth
//   peak                          at most 250 MiB
//
//   bench_shift [cycles] [list rounds]     (400 and 70 by default; the cycles follow the 20
//                                           residents' first opening)
#include "democareserver.h"
#include "driverprocess.h"
#include "driverreadings.h"
#include "filebytes.h"
#include "privatebus.h"
#include "tempappdir.h"
#include "testcertificates.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int FirstOpened = 20;
constexpr int EarlyCycle = 50;
constexpr int ReportEvery = 50;
constexpr double ListLimit = 40;
constexpr double OpenedLimit = 200;
constexpr double GrowthLimit = 15;
constexpr double PeakLimit = 250;

// The facility's residents that have order pages, in list order.
QStringList residentsWithPages(const DemoFixture &fixture)
{
    QStringList codes;
    for (const QJsonValue &resident : fixture.residents(1, DemoFixture::kResidentCount)) {
        const QJsonObject record = resident.toObject();
        if (!record.value(QStringLiteral("pageInfoData")).toArray().isEmpty())
            codes << record.value(QStringLiteral("patient_code")).toString();
    }
    return codes;
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The private bus takes its policy from the source folder.
    if (qEnvironmentVariableIsEmpty("VARDEON_TEST_SOURCE_DIR"))
        qputenv("VARDEON_TEST_SOURCE_DIR", VARDEON_SOURCE_DIR);
    const int cycles = argc > 1 ? qMax(EarlyCycle, QByteArray(argv[1]).toInt()) : 400;
    const int listRounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 70;

    TempAppDir app;
    TestCertificates authority(QStringLiteral("Shift Benchmark CA"));
    const QString caFile = app.path() + QStringLiteral("/ca.pem");
    const TestCertificates::Identity identity
        = authority.issue({ QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
    DemoCareServer server(app.path() + QStringLiteral("/server"));
    if (!app.isValid() || !authority.writeAuthorityPem(caFile) || identity.isNull()
        || !server.startDemo(identity.certificate, identity.key)
        || !Bench::prepareFirstStart(app, server.url())) {
        std::fprintf(stderr, "cannot prepare the device and care server in %s\n", qPrintable(app.path()));
        return 1;
    }
    PrivateBus bus(app.deviceRoot());
    if (!bus.isValid()) {
        std::fprintf(stderr, "no private bus: %s\n", qPrintable(bus.errorString()));
        return 1;
    }

    const DemoFixture &fixture = server.fixture();
    const DemoFixture::User &nurse = fixture.users().first();
    const QStringList residents = residentsWithPages(fixture);
    const int total = FirstOpened + cycles;
    QStringList report { QString::number(FirstOpened) };
    for (int k = EarlyCycle; k <= cycles; k += ReportEvery)
        report << QString::number(FirstOpened + k);
    if (cycles % ReportEvery)
        report << QString::number(total);

    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VARDEON_EXTRA_CA_FILE"), caFile);
    // The single-instance guard lies in the runtime folder of the app's own device root (the
    // program's IPC keys in the temporary folder): the program of this run starts beside any
    // other one on the machine.
    environment.insert(QStringLiteral("TMPDIR"), app.path());
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(SHIFT_DRIVER),
        { QStringLiteral("--app-dir"), app.appDir(), QStringLiteral("--store"),
            QStringLiteral("Vardeon Demo Pharmacy"), QStringLiteral("--care-home"),
            QStringLiteral("Maple Court Care Home"), QStringLiteral("--unit"), QStringLiteral("East Wing"),
            QStringLiteral("--user"), nurse.userName, QStringLiteral("--pin"), nurse.pin,
            QStringLiteral("--resident-count"), QString::number(DemoFixture::kResidentCount),
            QStringLiteral("--residents"), residents.join(QLatin1Char(',')), QStringLiteral("--list-rounds"),
            QString::number(listRounds), QStringLiteral("--cycles"), QString::number(total),
            QStringLiteral("--report"), report.join(QLatin1Char(',')) });

    DriverReadings readings(driver);
    if (!readings.waitForEnd()
        || !readings.came({ QStringLiteral("login"), QStringLiteral("lists"), QString::number(FirstOpened),
            QString::number(FirstOpened + EarlyCycle), QString::number(total) }))
        return 1;

    const double login = readings.rss(QStringLiteral("login"));
    const double lists = readings.rss(QStringLiteral("lists"));
    const double opened = readings.rss(QString::number(FirstOpened));
    const double early = readings.rss(QString::number(FirstOpened + EarlyCycle));
    const double last = readings.rss(QString::number(total));
    const bool listMet = lists - login <= ListLimit;
    const bool openedMet = opened <= OpenedLimit;
    const bool growthMet = last - early <= GrowthLimit;
    const bool peakMet = readings.peak() <= PeakLimit;
    std::printf("%d residents, %d with order pages\n", DemoFixture::kResidentCount, int(residents.size()));
    std::printf("after the PIN:                               %7.1f MiB\n", login);
    std::printf("after %d rounds of list operations:          %7.1f MiB  %+.1f MiB (limit +%.0f)  %s\n",
        listRounds, lists, lists - login, ListLimit, verdict(listMet));
    std::printf("after %d residents with the editor:          %7.1f MiB  (limit %.0f)  %s\n", FirstOpened,
        opened, OpenedLimit, verdict(openedMet));
    std::printf(
        "cycle %d to cycle %d:                        %7.1f to %.1f MiB  %+.1f MiB (limit +%.0f)  %s\n",
        EarlyCycle, cycles, early, last, last - early, GrowthLimit, verdict(growthMet));
    std::printf("peak:                                        %7.1f MiB  (limit %.0f)  %s\n", readings.peak(),
        PeakLimit, verdict(peakMet));
    const bool met = listMet && openedMet && growthMet && peakMet;
    std::printf("%s\n", met ? "PASS" : "FAIL");
    return met ? 0 : 1;
}
