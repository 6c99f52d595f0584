// The GUI thread on a slow network: a new tablet is configured through the calls its
// configuration page makes (the stores, the care homes of the store, the units of the care home,
// then the configuration, which brings the users), against the demo care server behind a relay
// on this machine that holds every chunk, each way, for 2 s; the device's ping takes as long.
// The baseline is the same configuration through the relay passing everything on at once, in
// interleaved pairs. Reported: the longest time the GUI thread did not get back to its event loop
// in each, with the CPU time it used in that gap (a long gap with little CPU is a wait, not work).
// Target: at most 50 ms on the slow network, as on the fast one. A configuration that does not
// finish in 120 s makes the run fail.
//
//   bench_slownetwork [pairs] [--hold ms] [--stacks ms]    (3 pairs, 2000 ms by default)
//
// --stacks ms: whenever the GUI thread has not come back to its event loop for that long (and
// every such time again while it stays away), its stack is printed on standard error, to find
// what it waits for.
#include "democareserver.h"
#include "facadefixture.h"
#include "fakedevice.h"
#include "filebytes.h"
#include "pairedratio.h"
#include "slowrelay.h"
#include "stackwatchdog.h"
#include "stallwatch.h"
#include "testcertificates.h"
#include "waitfor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

constexpr int kStepLimitMs = 120000;
constexpr double kStallTargetMs = 50;
const QString kStore = QStringLiteral("Vardeon Demo Pharmacy");
const QString kCareHome = QStringLiteral("Maple Court Care Home");
const QString kUnit = QStringLiteral("East Wing");

// The demo care server and a relay in front of it for each kind of network, on a thread of their
// own: the GUI thread measured does none of their work.
class Peers
{
public:
    Peers(const TestCertificates::Identity &identity, int holdMs)
    {
        m_thread.setObjectName(QStringLiteral("peers"));
        m_thread.start();
        m_home = new QObject;
        m_home->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_home,
            [&] {
                m_server = new DemoCareServer(m_data.path(), m_home);
                if (!m_server->startDemo(identity.certificate, identity.key))
                    return;
                m_fast = new SlowRelay(m_server->port(), 0, m_home);
                m_slow = new SlowRelay(m_server->port(), holdMs, m_home);
                m_ready = m_fast->listen() && m_slow->listen();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Peers()
    {
        QMetaObject::invokeMethod(
            m_home, [this] { delete m_home; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool isReady() const { return m_ready; }
    QUrl url(bool slow) const
    {
        return QUrl(
            QStringLiteral("https://127.0.0.1:%1/api/index.php").arg((slow ? m_slow : m_fast)->port()));
    }
    int slowChunks() const { return m_slow ? m_slow->chunks() : 0; }

private:
    QTemporaryDir m_data;
    QThread m_thread;
    QObject *m_home = nullptr;
    DemoCareServer *m_server = nullptr;
    SlowRelay *m_fast = nullptr;
    SlowRelay *m_slow = nullptr;
    bool m_ready = false;
};

QByteArray stallText(const Bench::StallWatch::Longest &stall)
{
    return QByteArray::number(stall.wallMs, 'f', 1) + " ms (CPU "
        + QByteArray::number(stall.cpuInLongestMs, 'f', 1) + ", waiting for a core "
        + QByteArray::number(stall.readyInLongestMs, 'f', 1) + ", blocked "
        + QByteArray::number(stall.blockedInLongestMs(), 'f', 1) + ")";
}

struct Run
{
    double ms = Bench::Unfinished; // the configuration, from the first call to the users
    Bench::StallWatch::Longest stall;
};

// A new tablet configured through the configuration page's calls, on the given care server.
Run configure(
    const QUrl &server, double pingSeconds, Bench::StallWatch &stalls, Bench::StackWatchdog *watchdog)
{
    Run run;
    FacadeFixture fixture;
    const FakeDevice device(fixture.app);
    if (!device.install())
        return run;
    device.answer(QStringLiteral("ping"), "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n",
        QByteArray(), pingSeconds);
    QDir().mkpath(fixture.app.filePath(QStringLiteral("conf")));
    if (!writeFileBytes(fixture.app.filePath(QStringLiteral("conf/Vardeon.cbin")),
            "MOBILE_URL::" + server.toString().toUtf8() + '\n'))
        return run;
    TabletAdapter *facade = fixture.start();
    facade->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
    const auto listed = [facade](const char *property) {
        return [facade, property] { return !facade->property(property).toStringList().isEmpty(); };
    };

    QElapsedTimer clock;
    stalls.start();
    if (watchdog)
        watchdog->watching = true;
    clock.start();
    const bool done = facade->validateMobileUrl() && Bench::waitFor(listed("stores"), kStepLimitMs)
        && (facade->getFacilities_api(kStore), Bench::waitFor(listed("facilities"), kStepLimitMs))
        && (facade->getunits_api(kCareHome), Bench::waitFor(listed("units"), kStepLimitMs))
        && (facade->configureDevice_api(kStore, kCareHome, kUnit),
            Bench::waitFor(listed("users"), kStepLimitMs));
    const double ms = clock.nsecsElapsed() / 1e6;
    if (watchdog)
        watchdog->watching = false;
    run.stall = stalls.stop();
    if (done)
        run.ms = ms;
    else
        std::printf("FAIL: the configuration did not finish within %d s a step (stores %d, care homes %d, "
                    "units %d, users %d)\n",
            kStepLimitMs / 1000, int(facade->property("stores").toStringList().size()),
            int(facade->property("facilities").toStringList().size()),
            int(facade->property("units").toStringList().size()),
            int(facade->property("users").toStringList().size()));
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QStringList arguments = app.arguments();
    const int holdAt = arguments.indexOf(QStringLiteral("--hold"));
    const int holdMs = holdAt > 0 ? arguments.value(holdAt + 1).toInt() : 2000;
    const int pairs = argc > 1 && arguments.at(1).toInt() > 0 ? arguments.at(1).toInt() : 3;

    QTemporaryDir authorityFolder;
    TestCertificates authority(QStringLiteral("Slow Network Benchmark CA"));
    const QString caFile = authorityFolder.filePath(QStringLiteral("ca.pem"));
    const TestCertificates::Identity identity
        = authority.issue({ QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
    if (!authority.writeAuthorityPem(caFile) || identity.isNull()) {
        std::printf("FAIL: no test authority\n");
        return 1;
    }
    qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(caFile));
    Peers peers(identity, holdMs);
    if (!peers.isReady()) {
        std::printf("FAIL: the demo care server or its relays did not start\n");
        return 1;
    }

    Bench::StallWatch stalls;
    std::unique_ptr<Bench::StackWatchdog> watchdog;
    const int stacksAt = arguments.indexOf(QStringLiteral("--stacks"));
    if (stacksAt > 0)
        watchdog
            = std::make_unique<Bench::StackWatchdog>(stalls, qMax(20, arguments.value(stacksAt + 1).toInt()));
    std::printf("configuration of a new tablet, %d pairs: the network passing everything on at once, and "
                "holding every chunk for %d ms\n",
        pairs, holdMs);
    Bench::StallWatch::Longest fastStall;
    Bench::StallWatch::Longest slowStall;
    bool complete = true;
    const auto keepLongest = [](Bench::StallWatch::Longest &kept, const Bench::StallWatch::Longest &stall) {
        if (stall.wallMs > kept.wallMs)
            kept = stall;
    };
    for (int pair = 0; pair < pairs; ++pair) {
        const Run fast = configure(peers.url(false), 0, stalls, watchdog.get());
        const Run slow = configure(peers.url(true), holdMs / 1000.0, stalls, watchdog.get());
        complete = complete && Bench::finished(fast.ms) && Bench::finished(slow.ms);
        keepLongest(fastStall, fast.stall);
        keepLongest(slowStall, slow.stall);
        std::printf("  pair %d: configured in %.0f / %.0f ms; longest GUI thread stall %s / %s\n", pair + 1,
            fast.ms, slow.ms, stallText(fast.stall).constData(), stallText(slow.stall).constData());
        std::fflush(stdout);
    }
    std::printf("longest GUI thread stall: fast network %s, slow network %s; target at most %.0f ms: %s\n",
        stallText(fastStall).constData(), stallText(slowStall).constData(), kStallTargetMs,
        !complete                                ? "FAIL"
            : slowStall.wallMs <= kStallTargetMs ? "ok"
                                                 : "OVER TARGET");
    std::printf("chunks held: %d\n", peers.slowChunks());
    return complete && slowStall.wallMs <= kStallTargetMs ? 0 : 1;
}
