// The resident sync of a login as the tablet meets it: the real facade asks the stand-in care
// server for the resident list, the pages of 50 arrive one by one, each is cached, merged into the
// resident model and its residents' records written, until the facility's count is covered. The
// time from the first request to the last page's records on disk is measured for facilities of
// 200, 1,000 and 10,000 residents, in interleaved pairs: a linear sync costs 5 and 10 times as
// much; the targets leave room for the growth of the files in one folder.
//
//   bench_residents [pairs]    (7 by default)
//   bench_residents --once N   one sync of N residents, its time (for a profiler)

#include "facadefixture.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "pairedratio.h"
#include "residentmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <cstdio>

namespace {

constexpr int kPageSize = 50;
const QString kListAction = QStringLiteral("getResidentWithDetailList");

QJsonArray residentsOfPage(int page, int total)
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
        });
    }
    return list;
}

// One sync of a facility of `residents` on a new tablet; milliseconds, or -1 when the list did
// not arrive whole.
double sync(int residents)
{
    FakeCareServer server;
    if (!server.start())
        return -1;
    server.setDefaultResponse(FakeCareServer::Response::refused());
    const int pages = (residents + kPageSize - 1) / kPageSize;
    for (int page = 1; page <= pages; ++page)
        server.queueResponse(kListAction,
            FakeCareServer::Response::accepted(
                { { QStringLiteral("patientData"), residentsOfPage(page, residents) } }));
    double elapsed = -1;
    {
        FacadeFixture fixture;
        QDir().mkpath(fixture.app.filePath(QStringLiteral("conf")));
        writeFileBytes(fixture.app.filePath(QStringLiteral("conf/Vardeon.cbin")),
            "MOBILE_URL::" + server.url().toString().toUtf8()
                + "\nUUID_CODE::4f1c2a7e-bench\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\nSTORE_CODE::S1\n"
                  "FACILITY_CODE::F1\nUNIT_CODE::U1\n");
        TabletAdapter *facade = fixture.start();
        facade->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
        facade->setProperty("residentsCount", QString::number(residents));
        QSignalSpy merged(facade, &TabletAdapter::residentListModelUpdated);
        QElapsedTimer timer;
        timer.start();
        facade->getResidentList_api();
        while (merged.count() < pages) {
            if (!merged.wait(120000))
                break;
        }
        auto *model = facade->property("residentModel").value<ResidentModel *>();
        if (merged.count() >= pages && model->rowCount() == residents)
            elapsed = timer.nsecsElapsed() / 1e6;
        else
            std::fprintf(stderr, "sync of %d residents: %d of %d pages merged, %d rows\n", residents,
                int(merged.count()), pages, model->rowCount());
    }
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (argc > 2 && QByteArray(argv[1]) == "--once") {
        const double ms = sync(QByteArray(argv[2]).toInt());
        std::printf("sync of %s residents: %.1f ms\n", argv[2], ms);
        return ms < 0 ? 1 : 0;
    }
    const int pairs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;

    sync(200); // warm-up: the first connection, the cipher and the file system
    const Bench::PairedRatio small = Bench::measurePairs(
        pairs, [] { return sync(200); }, [] { return sync(1000); });
    const bool smallOk = small.report("sync of 1,000 residents against 200", "ms", 8.0);
    const Bench::PairedRatio large = Bench::measurePairs(
        pairs, [] { return sync(1000); }, [] { return sync(10000); });
    const bool largeOk = large.report("sync of 10,000 residents against 1,000", "ms", 12.0);
    const bool complete
        = std::none_of(small.baseline.begin(), small.baseline.end(), [](double v) { return v < 0; })
        && std::none_of(small.subject.begin(), small.subject.end(), [](double v) { return v < 0; })
        && std::none_of(large.subject.begin(), large.subject.end(), [](double v) { return v < 0; });
    return smallOk && largeOk && complete ? 0 : 1;
}
