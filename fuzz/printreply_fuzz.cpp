// The local print service's reply to a page, as the print client judges it.
//
// An input is a first line "STATUS" (the HTTP status, modulo 1000; 0 closes the connection
// without an answer) and the reply body after it. The print service is a local plain HTTP
// server that answers with the body; a page that failed waits for a retry that never comes
// during the input.

#include "cannedhttpserver.h"
#include "devicestores.h"
#include "fuzztarget.h"
#include "localprintmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
CannedHttpServer *g_server = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    FuzzTarget::installDeviceStores();
    g_server = new CannedHttpServer;
    FuzzTarget::setDeviceSetting(PRINT_IP, QStringLiteral("127.0.0.1"));
    FuzzTarget::setDeviceSetting(PRINT_PORT, QString::number(g_server->serverPort()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const int lineEnd = input.indexOf('\n');
    const int status = int((lineEnd < 0 ? input : input.left(lineEnd)).trimmed().toUInt() % 1000);
    g_server->setAnswer(status, lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1));
    FuzzTarget::emptyDataDir();
    const QString page = FuzzTarget::dataDir() + QStringLiteral("printQueue/page.png");
    QDir().mkpath(FuzzTarget::dataDir() + QStringLiteral("printQueue"));
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly) || file.write("\x89PNG page") != 9)
        qFatal("cannot write the page");
    file.close();

    {
        LocalPrintManager printer(FuzzTarget::dataDir());
        printer.setRetryCycle(3600000);
        printer.resumeArchivedPrintPages(true);
        // The client lets go of the reply once it has judged it.
        bool released = false;
        auto *network = printer.findChild<QNetworkAccessManager *>();
        QObject::connect(network, &QNetworkAccessManager::finished, [&released](QNetworkReply *reply) {
            QObject::connect(reply, &QObject::destroyed, [&released] { released = true; });
        });
        QElapsedTimer timer;
        timer.start();
        while (!released) {
            if (timer.elapsed() > 20000)
                qFatal("the print reply was never judged");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
