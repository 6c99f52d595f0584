// The care server's reply to an order, as the order manager judges it: a prescription page
// archived on the tablet and sent again, or the last page of an admission book.
//
// An input is a first line "KIND STATUS" and the reply body after it:
//   KIND    "a" for an admission page; anything else sends a prescription page
//   STATUS  the HTTP status (modulo 1000); 0 closes the connection without an answer
// The server is a local plain HTTP server that answers with the body. Each input starts
// from an empty data folder and a new order manager.

#include "admissionbook.h"
#include "cannedhttpserver.h"
#include "devicestores.h"
#include "filemanager.h"
#include "fuzztarget.h"
#include "orderrequest.h"
#include "transactionmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

CannedHttpServer *g_server = nullptr;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A prescription page as an unsent order leaves it: committed ink, page information and the
// resident's data.
QString archivedPrescriptionPage()
{
    const QString base = FuzzTarget::dataDir() + QStringLiteral("prescriptionOrders/PIC1");
    writeFile(base + QStringLiteral(".sbin"), ",1 1,2 2");
    const QJsonObject info { { QStringLiteral("page_info_code"), QStringLiteral("PIC1") } };
    if (!FileManager::saveFile(QJsonDocument(info).toJson(), base + QStringLiteral(".bbin"), true)
        || !FileManager::saveFile("{\"patient_code\":\"P1\"}", base + QStringLiteral(".mbin"), true))
        qFatal("cannot write the page's files");
    return base + QStringLiteral(".sbin");
}

// An admission book "B1" of one page with committed ink.
QString admissionPage()
{
    const QString folder = FuzzTarget::dataDir() + QStringLiteral("admissionOrders");
    const QString ink = folder + QStringLiteral("/V1_T1_0_1.sbin");
    writeFile(ink, ",3 3,4 4");
    const QJsonObject cover { { QStringLiteral("book_no"), QStringLiteral("B1") },
        { QStringLiteral("draft_cnt"), QStringLiteral("1") } };
    const QJsonObject page { { QStringLiteral("page_no"), 1 }, { QStringLiteral("ink_File"), ink } };
    if (!AdmissionBook::save(folder + QStringLiteral("/B1.ajbin"), cover, QJsonArray { page }))
        qFatal("cannot write the admission book");
    return ink;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv, true);
    FuzzTarget::installDeviceStores();
    g_server = new CannedHttpServer;
    FuzzTarget::setDeviceSetting(
        MOBILE_URL, QStringLiteral("http://127.0.0.1:%1/api/index.php").arg(g_server->serverPort()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const int lineEnd = input.indexOf('\n');
    const QList<QByteArray> fields = (lineEnd < 0 ? input : input.left(lineEnd)).simplified().split(' ');
    const bool admission = fields.value(0) == "a";
    g_server->setAnswer(
        int(fields.value(1).toUInt() % 1000), lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1));
    FuzzTarget::emptyDataDir();

    {
        TransactionManager manager(FuzzTarget::dataDir());
        manager.setQueueIdleInterval(3600000);
        manager.setLastInternetDown(QStringLiteral("Internet is Connected"));
        bool judged = false;
        QObject::connect(&manager, &TransactionManager::changeInternetState,
            [&judged](const CloudState &state) { judged = judged || state == ONLINE || state == OFFLINE; });
        if (admission) {
            manager.addOrder(OrderRequest::build(), "page=1", ADMISSION, admissionPage(),
                QStringLiteral("B1"), false, true);
        } else {
            manager.createPrescriptionOrder(archivedPrescriptionPage());
        }
        QElapsedTimer timer;
        timer.start();
        while (!judged) {
            if (timer.elapsed() > 20000)
                qFatal("the order was never judged");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
