// Queueing cost of the API engine: N distinct calls, then the same N again (all refused as
// duplicates), for N = 10,000 and 20,000 in one run. The time must grow linearly with N, so a
// sync plan that queues thousands of background calls never blocks the GUI thread; the ratio of
// the two runs is printed (at most 2.5 for twice the items).
#include "cloudapiengine.h"
#include "platformpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>

namespace {

// Both request slots count as taken, so every queued call stays waiting and what is measured is
// the queue itself (duplicate test and insertion), not the network.
class BusyEngine : public CloudApiEngine
{
public:
    BusyEngine()
    {
        runningProcesses.insert(reinterpret_cast<QNetworkReply *>(quintptr(1)), processItem());
        runningProcesses.insert(reinterpret_cast<QNetworkReply *>(quintptr(2)), processItem());
    }
    ~BusyEngine() override { runningProcesses.clear(); }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

qint64 queueing(int n)
{
    BusyEngine engine;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < n; ++i)
            engine.addProcess(
                TotalSync, PATIENT_ORDER_DETAILS_PRESCRIPTION, QString(), QString::number(i), QString());
    const qint64 ns = clock.nsecsElapsed();
    if (engine.queuedItems().size() != n)
        qFatal("queue holds %d items, expected %d", engine.queuedItems().size(), n);
    return ns;
}

qint64 best(int n)
{
    qint64 result = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run)
        result = std::min(result, queueing(n));
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The engine creates its data folder under the program folder: keep that out of the build tree.
    QTemporaryDir folder;
    PlatformPaths::setApplicationDir(folder.path());
    qInstallMessageHandler(quiet); // the engine's log lines would measure the terminal

    const qint64 small = best(10000);
    const qint64 large = best(20000);
    const double ratio = double(large) / double(small);
    QTextStream out(stdout);
    out << "queue 10000 distinct + 10000 duplicates: " << small / 1000000.0 << " ms\n";
    out << "queue 20000 distinct + 20000 duplicates: " << large / 1000000.0 << " ms\n";
    out << "ratio (target at most 2.5): " << ratio << (ratio <= 2.5 ? "  OK\n" : "  TOO SLOW\n");
    return ratio <= 2.5 ? 0 : 1;
}
