// The care server's command-queue reply, handled by the remote command runner as it arrives:
// the envelope, every listed command stored as its encrypted record, its archive asked for or
// refused, and a refusal's log offered for upload.
//
// The input is the reply's body. The runner's endpoint is a local file holding it, so the
// fetch completes without a network; the upload of a refusal's log goes to the same file
// address and fails as an unreachable server does. A command that is accepted is only
// recorded: nothing is downloaded or run.

#include "commandfiles.h"
#include "devicestores.h"
#include "fuzztarget.h"
#include "remotecommandmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {
QString g_replyFile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    FuzzTarget::installDeviceStores();
    g_replyFile = FuzzTarget::scratchDir() + QStringLiteral("/command-queue-reply");
    FuzzTarget::setDeviceSetting(MOBILE_URL, QUrl::fromLocalFile(g_replyFile).toString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile reply(g_replyFile);
    if (!reply.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || reply.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        qFatal("cannot write the reply file");
    reply.close();
    FuzzTarget::emptyDataDir();

    const QString queueDir = CommandFiles::queueDir(FuzzTarget::dataDir());
    {
        RemoteCommandManager runner(FuzzTarget::dataDir());
        runner.setPollInterval(3600000);
        QObject::connect(
            &runner, &RemoteCommandManager::downloadFile, [&queueDir](QUrl url, QString fileName) {
                if (url.scheme() != QLatin1String("https"))
                    qFatal("an archive was asked for over %s", qPrintable(url.scheme()));
                const QString target = QDir::cleanPath(queueDir + QLatin1Char('/') + fileName);
                if (!target.startsWith(QDir::cleanPath(FuzzTarget::dataDir())))
                    qFatal("an archive was to be stored outside the data folder: %s", qPrintable(fileName));
            });
        runner.getRemoteCommand();
        // The file reply and the failed upload finish through queued calls of this thread.
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Every record stays inside the command queue folder.
    const QDir dataFolder(FuzzTarget::dataDir());
    for (const QString &entry :
        dataFolder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (dataFolder.absoluteFilePath(entry) != QDir::cleanPath(queueDir))
            qFatal("the command runner wrote %s outside its folder", qPrintable(entry));
    }
    return 0;
}
