// Queueing cost of the API engine: N distinct calls, then the same N again (all refused as
// duplicates), for N = 10,000 and 20,000, in interleaved pairs. The time must grow linearly
// with N, so a sync plan that queues thousands of background calls never blocks the GUI
// thread; the median of the pairs' ratios is printed (at most 2.5 for twice the items). The
// engine's log lines go through the real log writer, as in the application.
#include "appversion.h"
#include "cloudapiengine.h"
#include "logger.h"
#include "pairedratio.h"
#include "platformpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

double queueingMs(int n)
{
    // An engine on its own sends nothing (the queue starts at once only when the facade ties
    // its start signal to it, and its timer only with the sync processes), so every queued call
    // stays waiting and what is measured is the queue itself (duplicate test and insertion).
    CloudApiEngine engine;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < n; ++i)
            engine.addProcess(
                TotalSync, PATIENT_ORDER_DETAILS_PRESCRIPTION, QString(), QString::number(i), QString());
    const qint64 ns = clock.nsecsElapsed();
    if (engine.queuedItems().size() != n)
        qFatal("queue holds %d items, expected %d", engine.queuedItems().size(), n);
    return ns / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VARDEON_VERSION_TEXT));
    // The engine creates its data folder, and the writer its log folder, under the program
    // folder: keep them out of the build tree.
    QTemporaryDir folder;
    PlatformPaths::setApplicationDir(folder.path());
    qInstallMessageHandler(&Logger::messageHandler);

    queueingMs(1000); // warm up
    const Bench::PairedRatio result = Bench::measurePairs(
        5, [] { return queueingMs(10000); }, [] { return queueingMs(20000); });
    return result.report("queue N distinct + N duplicates, 20000 vs 10000", "ms", 2.5) ? 0 : 1;
}
