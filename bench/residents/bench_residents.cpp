// The resident sync of a login as the tablet meets it: the real facade asks the stand-in care
// server for the resident list, the pages of 50 arrive one by one, each is cached, merged into the
// resident model and its residents' records written, until the facility's count is covered. The
// time from the first request to the last page's records on disk is measured for facilities of
// 200, 1,000 and 10,000 residents, in interleaved pairs: a linear sync costs 5 and 10 times as
// much; the targets leave room for the growth of the files in one folder.
//
// On the same tablet the user then refreshes the list: page 1 arrives again and has the order
// pages of every cached resident prefetched, while the other pages follow. Its time runs from the
// refresh to the last page merged with every resident's order pages asked for. Each resident has
// 0 to 3 order pages on one of four form versions. For both, the longest time the GUI thread did
// not get back to its event loop is reported as well.
//
// The longest pass of the GUI thread during the refresh of 10,000 residents (its own CPU time
// between two returns to its event loop, whatever the pass does: a page merged into the list and
// its records, with every other cached resident's, handed over to be written, the prefetch, the
// paging) is held to kPassCpuMs: the user waits for it, and it must not grow with the list.
//
// The sync of 1,000 residents is also set against an anchor measured in the same run, in
// interleaved pairs: the same page and record files written durably as the sync writes them
// (encrypted, each through a synced temporary file), every write in flight together on the
// thread pool. A sync whose record writes wait for one another costs several times the anchor.
//
//   bench_residents [pairs]    (7 by default)
//   bench_residents --once N   one sync and refresh of N residents, their times (for a profiler)
//   bench_residents --anchored [pairs]   only the sync of 1,000 residents against its anchor
//   bench_residents --pass [runs]        only the refresh's longest pass at 10,000 residents

#include "facadefixture.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "filemanager.h"
#include "pairedratio.h"
#include "residentmodel.h"
#include "stallwatch.h"
#include "waitfor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPageSize = 50;
constexpr int kFormVersions = 4;
// The sync of 1,000 residents at most this many times its files written durably side by side.
constexpr double kAnchoredTarget = 3.0;
const QString kListAction = QStringLiteral("getResidentWithDetailList");

// The GUI thread's own CPU time its longest pass in a refresh may take, at 10,000 residents.
constexpr double kPassCpuMs = 50;
constexpr int kPassResidents = 10000;

// Set by the log line the prefetch writes when it has asked for every cached resident.
bool g_prefetchDone = false;

QJsonArray orderPagesOf(int n, const QUrl &forms)
{
    QJsonArray pages;
    for (int k = 1; k <= n % 4; ++k) {
        const QString version = QStringLiteral("V%1").arg((n + k) % kFormVersions + 1);
        pages.append(QJsonObject {
            { QStringLiteral("page_info_code"), QStringLiteral("PG-%1-%2").arg(n).arg(k) },
            { QStringLiteral("dt_last_used"), QStringLiteral("2026-12-0%1 10:15:00").arg(k) },
            { QStringLiteral("dis_dt_last_used"), QStringLiteral("2026-12-0%1 10:15:00").arg(k) },
            { QStringLiteral("is_missing_sign"), QStringLiteral("0") },
            { QStringLiteral("page_address"), QStringLiteral("A-%1-%2").arg(n).arg(k) },
            { QStringLiteral("bg_meta_file"), forms.toString() + version + QStringLiteral(".png") },
            { QStringLiteral("paper_type_code"), QStringLiteral("RX") },
            { QStringLiteral("paper_type_version_code"), version },
        });
    }
    return pages;
}

QJsonArray residentsOfPage(int page, int total, const QUrl &forms)
{
    QJsonArray list;
    for (int n = kPageSize * (page - 1) + 1; n <= std::min(total, kPageSize * page); ++n) {
        const QString code = QStringLiteral("R-%1").arg(n);
        list.append(QJsonObject {
            { QStringLiteral("name"), QStringLiteral("Resident %1").arg(n, 6, 10, QLatin1Char('0')) },
            { QStringLiteral("patient_birth_dt"), QStringLiteral("01/02/19%1").arg(30 + n % 60) },
            { QStringLiteral("room_no"), QString::number(100 + n % 400) },
            { QStringLiteral("unit_name"), QStringLiteral("Unit %1").arg(n % 6) },
            { QStringLiteral("unit_code"), QStringLiteral("U%1").arg(n % 6) },
            { QStringLiteral("patient_odb"), QStringLiteral("ODB%1").arg(n * 7919 % 1000000) },
            { QStringLiteral("patient_code"), code },
            { QStringLiteral("allergy"), QJsonArray { QStringLiteral("Penicillin") } },
            { QStringLiteral("metadata"), QJsonObject { { QStringLiteral("patient_code"), code } } },
            { QStringLiteral("pageInfoData"), orderPagesOf(n, forms) },
        });
    }
    return list;
}

// Folders of finished runs, deleted when the bench ends: the file system is slow to make files
// for a while after thousands were deleted, which would land on the next run's sync.
QTemporaryDir *g_graveyard = nullptr;

void keepUntilTheEnd(const QString &folder)
{
    static int kept = 0;
    if (g_graveyard)
        QDir().rename(folder, g_graveyard->filePath(QString::number(++kept)));
}

// The tablet's facade, configured for the care server at url (the device's keys with it).
TabletAdapter *startTablet(FacadeFixture &fixture, const QUrl &url)
{
    QDir().mkpath(fixture.app.filePath(QStringLiteral("conf")));
    writeFileBytes(fixture.app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + url.toString().toUtf8()
            + "\nUUID_CODE::4f1c2a7e-bench\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\nSTORE_CODE::S1\n"
              "FACILITY_CODE::F1\nUNIT_CODE::U1\n");
    return fixture.start();
}

// Milliseconds; Unfinished when the list did not arrive whole (or the prefetch did not end).
struct Run
{
    double sync = Bench::Unfinished;
    double refresh = Bench::Unfinished;
    Bench::StallWatch::Longest syncStall; // longest GUI thread stall
    Bench::StallWatch::Longest refreshStall;
};

// One sync of a facility of `residents` on a new tablet, then a refresh of its list.
Run syncAndRefresh(int residents)
{
    Run run;
    FakeCareServer server;
    if (!server.start())
        return run;
    server.setDefaultResponse(FakeCareServer::Response::refused());
    const QUrl forms = server.url(QStringLiteral("/forms/"));
    for (int version = 1; version <= kFormVersions; ++version)
        server.setFile(QStringLiteral("/forms/V%1.png").arg(version), QByteArray(20000, char(version)));
    const int pages = (residents + kPageSize - 1) / kPageSize;
    for (int round = 0; round < 2; ++round) {
        for (int page = 1; page <= pages; ++page)
            server.queueResponse(kListAction,
                FakeCareServer::Response::accepted(
                    { { QStringLiteral("patientData"), residentsOfPage(page, residents, forms) } }));
    }
    {
        FacadeFixture fixture;
        TabletAdapter *facade = startTablet(fixture, server.url());
        facade->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
        facade->setProperty("residentsCount", QString::number(residents));
        auto *model = facade->property("residentModel").value<ResidentModel *>();
        QSignalSpy merged(facade, &TabletAdapter::residentListModelUpdated);
        Bench::StallWatch stalls;
        QElapsedTimer timer;

        stalls.start();
        timer.start();
        facade->getResidentList_api();
        const bool synced = Bench::waitFor([&] { return merged.count() >= pages; }, 120000);
        const double syncMs = timer.nsecsElapsed() / 1e6;
        run.syncStall = stalls.stop();
        if (!synced || model->rowCount() != residents) {
            std::fprintf(stderr, "sync of %d residents: %d of %d pages merged, %d rows\n", residents,
                int(merged.count()), pages, model->rowCount());
            return run;
        }
        run.sync = syncMs;
        // The first page's prefetch of the sync ends before the refresh starts.
        if (!Bench::waitFor([] { return g_prefetchDone; }, 120000)) {
            std::fprintf(stderr, "sync of %d residents: the prefetch of page 1 did not end\n", residents);
            return run;
        }

        merged.clear();
        g_prefetchDone = false;
        stalls.start();
        timer.restart();
        facade->onResidentListRefreshClicked();
        const bool refreshed
            = Bench::waitFor([&] { return merged.count() >= pages && g_prefetchDone; }, 240000);
        const double refreshMs = timer.nsecsElapsed() / 1e6;
        run.refreshStall = stalls.stop();
        if (refreshed && model->rowCount() == residents)
            run.refresh = refreshMs;
        else
            std::fprintf(stderr, "refresh of %d residents: %d of %d pages merged, prefetch %s\n", residents,
                int(merged.count()), pages, g_prefetchDone ? "done" : "not done");
        keepUntilTheEnd(fixture.dataDir() + QStringLiteral("residents"));
    }
    return run;
}

// The anchor: the files a sync of `residents` writes (each page and each resident's record),
// written durably the same way, all of them in flight together on the global pool. Milliseconds.
double writeDurablyTogether(int residents)
{
    // A tablet of the same device, on the same disk, that the care server never answers: the files
    // are encrypted with its keys, as the sync's are.
    FacadeFixture fixture;
    startTablet(fixture, QUrl(QStringLiteral("https://127.0.0.1:9/")));
    const QDir dir(fixture.dataDir() + QStringLiteral("anchor"));
    if (!QDir().mkpath(dir.filePath(QStringLiteral("residents"))))
        return Bench::Unfinished;
    const QUrl forms(QStringLiteral("http://127.0.0.1/forms/"));
    const int pages = (residents + kPageSize - 1) / kPageSize;
    QVector<QPair<QString, QJsonDocument>> files;
    for (int page = 1; page <= pages; ++page) {
        const QJsonArray list = residentsOfPage(page, residents, forms);
        files.append({ dir.filePath(QStringLiteral("residentList_%1.jbin").arg(page)),
            QJsonDocument(QJsonObject { { QStringLiteral("patientData"), list } }) });
        for (const QJsonValue &record : list) {
            files.append(
                { dir.filePath(QStringLiteral("residents/%1.jbin")
                                   .arg(record.toObject().value(QStringLiteral("patient_code")).toString())),
                    QJsonDocument(record.toObject()) });
        }
    }
    QAtomicInt failed;
    QElapsedTimer timer;
    timer.start();
    for (const auto &file : qAsConst(files)) {
        QThreadPool::globalInstance()->start([file, &failed] {
            if (!FileManager::saveJson(file.second, file.first, true))
                failed.fetchAndAddOrdered(1);
        });
    }
    QThreadPool::globalInstance()->waitForDone();
    const double ms = timer.nsecsElapsed() / 1e6;
    keepUntilTheEnd(dir.path());
    if (failed.loadAcquire() > 0)
        std::fprintf(
            stderr, "anchor: %d of %d files not written\n", int(failed.loadAcquire()), int(files.size()));
    return failed.loadAcquire() == 0 ? ms : Bench::Unfinished;
}

struct Figures
{
    Bench::PairedRatio sync;
    Bench::PairedRatio refresh;
    Bench::StallWatch::Longest syncStall; // the longest of every run
    Bench::StallWatch::Longest refreshStall;
    bool complete = true;

    static void keepLongest(Bench::StallWatch::Longest &kept, const Bench::StallWatch::Longest &stall)
    {
        kept.wallMs = std::max(kept.wallMs, stall.wallMs);
        kept.cpuMs = std::max(kept.cpuMs, stall.cpuMs);
    }
    void note(const Run &run)
    {
        keepLongest(syncStall, run.syncStall);
        keepLongest(refreshStall, run.refreshStall);
        complete = complete && Bench::finished(run.sync) && Bench::finished(run.refresh);
    }
};

// The longest pass of the GUI thread in one refresh of 10,000 residents, or what did not finish.
struct Pass
{
    double cpuMs = Bench::Unfinished;
    const char *unfinished = nullptr; // "the sync" or "the refresh"
};

Pass longestPass(const Run &run)
{
    if (!Bench::finished(run.sync))
        return { Bench::Unfinished, "the sync" };
    if (!Bench::finished(run.refresh))
        return { Bench::Unfinished, "the refresh" };
    return { run.refreshStall.cpuMs, nullptr };
}

// Met when every run finished and the longest pass of each took at most kPassCpuMs of the GUI
// thread's own CPU. A run that did not finish gives no figure and fails as such.
bool reportPasses(const QVector<Pass> &passes)
{
    std::printf(
        "longest pass of the GUI thread in the refresh of %d residents, its own CPU:", kPassResidents);
    QVector<double> figures;
    int unfinished = 0;
    for (const Pass &pass : passes) {
        if (pass.unfinished) {
            std::printf(" (%s did not finish)", pass.unfinished);
            ++unfinished;
        } else {
            std::printf(" %.1f", pass.cpuMs);
            figures.append(pass.cpuMs);
        }
    }
    std::sort(figures.begin(), figures.end());
    if (!figures.isEmpty())
        std::printf(" ms; median %.1f, largest %.1f ms (target <= %.0f ms)", figures.at(figures.size() / 2),
            figures.last(), kPassCpuMs);
    std::printf("\n");
    if (unfinished > 0)
        std::printf("  FAIL: %d of %d runs did not finish (the error output says why): they give no figure\n",
            unfinished, int(passes.size()));
    const bool over = !figures.isEmpty() && figures.last() > kPassCpuMs;
    if (over)
        std::printf("  FAIL: a pass of the GUI thread took more than %.0f ms of its CPU\n", kPassCpuMs);
    return unfinished == 0 && !figures.isEmpty() && !over;
}

Figures measure(int pairs, int baseline, int subject, QVector<Pass> *subjectPasses = nullptr)
{
    Figures figures;
    for (int i = 0; i < pairs; ++i) {
        const Run b = syncAndRefresh(baseline);
        const Run s = syncAndRefresh(subject);
        figures.sync.add(b.sync, s.sync);
        figures.refresh.add(b.refresh, s.refresh);
        figures.note(b);
        figures.note(s);
        if (subjectPasses)
            subjectPasses->append(longestPass(s));
    }
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (QThread::currentThread() != qApp->thread())
            return;
        if (message.startsWith(QLatin1String("order pages of")))
            g_prefetchDone = true;
    });
    if (argc > 2 && QByteArray(argv[1]) == "--once") {
        const Run run = syncAndRefresh(QByteArray(argv[2]).toInt());
        const auto took = [](double ms) {
            return Bench::finished(ms) ? QByteArray::number(ms, 'f', 1) + " ms"
                                       : QByteArray("FAIL: did not finish");
        };
        std::printf("sync of %s residents: %s (longest GUI thread stall %.1f ms, %.1f ms of its CPU); "
                    "refresh: %s (%.1f ms, %.1f ms)\n",
            argv[2], took(run.sync).constData(), run.syncStall.wallMs, run.syncStall.cpuMs,
            took(run.refresh).constData(), run.refreshStall.wallMs, run.refreshStall.cpuMs);
        return Bench::finished(run.sync) && Bench::finished(run.refresh) ? 0 : 1;
    }
    const bool anchoredOnly = argc > 1 && QByteArray(argv[1]) == "--anchored";
    const bool passOnly = argc > 1 && QByteArray(argv[1]) == "--pass";
    const int pairsArgument = anchoredOnly || passOnly ? 2 : 1;
    const int pairs = argc > pairsArgument ? std::max(1, QByteArray(argv[pairsArgument]).toInt()) : 7;
    QTemporaryDir graveyard;
    g_graveyard = &graveyard;

    syncAndRefresh(200); // warm-up: the first connection, the cipher and the file system
    if (passOnly) {
        QVector<Pass> passes;
        for (int i = 0; i < pairs; ++i)
            passes.append(longestPass(syncAndRefresh(kPassResidents)));
        return reportPasses(passes) ? 0 : 1;
    }
    Bench::PairedRatio anchored;
    for (int i = 0; i < pairs; ++i)
        anchored.add(writeDurablyTogether(1000), syncAndRefresh(1000).sync);
    const auto anchoredMet = [&anchored] {
        const bool met
            = anchored.report("sync of 1,000 residents against their files written durably side by side",
                "ms", kAnchoredTarget);
        if (!met)
            std::printf("  FAIL: the sync's record writes do not go side by side\n");
        return met;
    };
    if (anchoredOnly)
        return anchoredMet() ? 0 : 1;
    const Figures small = measure(pairs, 200, 1000);
    QVector<Pass> passes;
    const Figures large = measure(pairs, 1000, kPassResidents, &passes);
    bool ok = anchoredMet();
    ok = small.sync.report("sync of 1,000 residents against 200", "ms", 8.0) && ok;
    ok = large.sync.report("sync of 10,000 residents against 1,000", "ms", 12.0) && ok;
    ok = small.refresh.report("refresh with prefetch of 1,000 residents against 200", "ms", 8.0) && ok;
    ok = large.refresh.report("refresh with prefetch of 10,000 residents against 1,000", "ms", 12.0) && ok;
    std::printf(
        "longest GUI thread stall (wall / its own CPU): sync %.1f / %.1f ms (200 and 1,000 residents), "
        "%.1f / %.1f ms (1,000 and 10,000)\n",
        small.syncStall.wallMs, small.syncStall.cpuMs, large.syncStall.wallMs, large.syncStall.cpuMs);
    std::printf(
        "longest GUI thread stall (wall / its own CPU): refresh %.1f / %.1f ms (200 and 1,000 residents), "
        "%.1f / %.1f ms (1,000 and 10,000)\n",
        small.refreshStall.wallMs, small.refreshStall.cpuMs, large.refreshStall.wallMs,
        large.refreshStall.cpuMs);
    ok = reportPasses(passes) && ok;
    return ok && small.complete && large.complete ? 0 : 1;
}
