/*
 * Drives the care server's command queue one request at a time. getRemoteCommand queues a fetch,
 * and each offered command is either refused at once or handed to the shared downloader. A
 * finished download runs CommandRun on the m_runs pool. Every report emits commandExecuted, which
 * queues a log upload; a confirmed upload deletes the command's log and record. processQueue,
 * currentProcessReply and currentCommandItem are the shared state, and a new request starts only
 * when no reply is in flight. Records on the disk are locked while handled, and the poll timer's
 * scan reports the unlocked ones left over.
 */
#include "remotecommandmanager.h"

#include "commandarchive.h"
#include "commandfiles.h"
#include "commandhistory.h"
#include "commandmanifest.h"
#include "commandqueuerequest.h"
#include "commandreport.h"
#include "commandrun.h"
#include "commandsignature.h"
#include "filemanager.h"
#include "replytimeout.h"
#include "storeaccess.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkReply>

RemoteCommandManager::RemoteCommandManager(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , dataDir(dataDir)
{
    qDebug().noquote() << "RemoteCommandManager::RemoteCommandManager "
                       << QCoreApplication::applicationVersion();
    // Each report path ends in commandExecuted, so each becomes a High-priority upload. When the
    // worker emits, the automatic connection queues the call to this object's thread; when the
    // scan emits, the call is direct.
    connect(this, &RemoteCommandManager::commandExecuted, this, &RemoteCommandManager::postUpdateCommandQueue,
        Qt::UniqueConnection);
    // The timer is single-shot and is restarted only by startNextProcess and processFinished when
    // nothing else is pending.
    pollTimer.setSingleShot(true);
    connect(&pollTimer, &QTimer::timeout, this, &RemoteCommandManager::startNextProcess);
    pollTimer.start(m_pollIntervalMs);

    const QString queueDir = CommandFiles::queueDir(dataDir);
    // Locks held when the program last stopped are released, so those records are reported again
    // by the next scan.
    TransactionLock::unLockAllFiles(queueDir);
    // Folders of unpacks that a stop cut short.
    const QStringList staging
        = QDir(queueDir).entryList({ QStringLiteral("unpack-*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : staging)
        deleteDirectory(queueDir + folder);
}

RemoteCommandManager::~RemoteCommandManager()
{
    qDebug() << "RemoteCommandManager::~RemoteCommandManager";
    // The worker task captures this and emits through it, so the object must wait for all tasks
    // before tearing down the reply.
    pollTimer.stop();
    // A running command uses this object to report; it ends within the tools' time limits.
    m_runs.waitForAll();
    if (currentProcessReply) {
        currentProcessReply->disconnect(this);
        // The reply owns the upload body, which owns the log file, so one delete frees all three.
        delete currentProcessReply; // the body and the log file go with it
        currentProcessReply = nullptr;
        uploadBody = nullptr;
        uploadLogFile = nullptr;
    }
    qDebug() << "RemoteCommandManager::~RemoteCommandManager finished";
}

void RemoteCommandManager::setPollInterval(int ms)
{
    m_pollIntervalMs = ms;
    // An inactive timer keeps its state; the new interval applies the next time it is started.
    if (pollTimer.isActive())
        pollTimer.start(ms);
}

void RemoteCommandManager::setRequestTimeout(int ms)
{
    m_requestTimeoutMs = ms;
}

void RemoteCommandManager::getRemoteCommand()
{
    addProcess(MidHigh, GET_COMMAND_QUEUE, QString(), 0);
}

void RemoteCommandManager::postUpdateCommandQueue(const QString &command_code)
{
    addProcess(High, UPDATE_COMMAND_QUEUE, command_code, 0);
}

void RemoteCommandManager::addProcess(
    const Priority &priority, const APIPROCESS &process, const QString &code, const int &failures)
{
    // Items are taken in the order they were added; the priority travels with the item and appears
    // only in the logs.
    processQueue.append(CommandItem { priority, process, code, failures });
    // While a reply is in flight, processFinished starts the next item instead.
    if (!currentProcessReply)
        startNextProcess();
}

void RemoteCommandManager::startNextProcess()
{
    // The loop lets an upload whose log cannot be sent be dropped and the next item be tried at
    // once.
    for (;;) {
        pollTimer.stop();
        if (processQueue.isEmpty()) {
            // A scan that reports something emits commandExecuted directly on this thread. That
            // reaches addProcess, which starts the first upload from inside the scan. The timer
            // stays stopped, because that reply's finish drives the next step.
            if (!checkForReadyCommandUpdates(false) && !currentProcessReply)
                pollTimer.start(m_pollIntervalMs);
            return;
        }
        if (currentProcessReply) {
            qCritical() << "RemoteCommandManager::startNextProcess one api call is already running";
            return;
        }
        currentCommandItem = processQueue.takeFirst();
        qInfo().noquote() << getTimeStamp() << "RemoteCommandManager: Calling process:"
                          << APIPROCESS_TO_STR.value(currentCommandItem.process)
                          << ", Priority:" << PRIORITY_TO_STR.value(currentCommandItem.priority);

        QNetworkReply *reply = nullptr;
        if (currentCommandItem.process == GET_COMMAND_QUEUE) {
            reply = networkManager.get(CommandQueueRequest::fetch());
        } else {
            const QString code = currentCommandItem.commandCode;
            const QString logPath = CommandFiles::logPath(dataDir, code);
            auto *log = new QFile(logPath);
            // An invalid code or an unreadable log drops the item without any request being sent.
            if (!CommandFiles::isValidCode(code) || !log->open(QIODevice::ReadOnly)) {
                qInfo().noquote() << "failed to open the log file for update command queue" << logPath;
                delete log;
                continue;
            }
            // A record missing this field gives an empty "command_queue_code" in the upload.
            const QString queueCode = FileManager::loadJson(CommandFiles::recordPath(dataDir, code), true)
                                          .object()
                                          .value(QStringLiteral("command_queue_code"))
                                          .toString();
            // Both are kept so that processFinished can close and free them once the reply has
            // finished.
            uploadLogFile = log;
            uploadBody = CommandQueueRequest::logUpload(log, code + QStringLiteral(".log"), queueCode);
            reply = networkManager.post(CommandQueueRequest::upload(), uploadBody);
            // Parenting the body to the reply keeps it alive for as long as the request reads from
            // it.
            uploadBody->setParent(reply);
        }
        // A stalled server must not hold the queue: the request is aborted and handled as failed.
        ReplyTimeout::set(reply, m_requestTimeoutMs, true);
        currentProcessReply = reply;
        connect(reply, &QNetworkReply::finished, this, &RemoteCommandManager::processFinished);
        return;
    }
}

void RemoteCommandManager::processFinished()
{
    QNetworkReply *reply = currentProcessReply;
    // A finished signal from a reply that is no longer the current one is ignored.
    if (!reply || sender() != reply)
        return;
    qInfo().noquote() << getTimeStamp() << "RemoteCommandManager: Receiving response for:"
                      << APIPROCESS_TO_STR.value(currentCommandItem.process)
                      << ", Priority:" << PRIORITY_TO_STR.value(currentCommandItem.priority);
    const bool networkError = reply->error() != QNetworkReply::NoError;
    if (networkError)
        ++currentCommandItem.failures;

    bool uploadFailed = false;
    if (currentCommandItem.process == GET_COMMAND_QUEUE) {
        if (!networkError) {
            const QByteArray body = reply->readAll();
            qDebug().noquote() << "GET_COMMAND_QUEUE reply ::" << QString::fromUtf8(body);
            const QJsonObject envelope = QJsonDocument::fromJson(body).object();
            // The server's "success" must be the string "yes"; any other envelope takes no
            // commands and reports nothing.
            if (envelope.value(QStringLiteral("success")).toString() == QLatin1String("yes")) {
                const QJsonArray commands = envelope.value(QStringLiteral("responseData"))
                                                .toObject()
                                                .value(QStringLiteral("commandData"))
                                                .toArray();
                // Each offered command is checked and saved as a record synchronously, before the
                // next step of the queue.
                for (const QJsonValue &command : commands)
                    takeCommand(command.toObject());
            }
        }
    } else {
        uploadBody->deleteLater();
        uploadLogFile->close();
        uploadLogFile->deleteLater();
        uploadBody = nullptr;
        uploadLogFile = nullptr;
        const QString code = currentCommandItem.commandCode;
        if (networkError) {
            qDebug().noquote() << "the command update request has failed with error"
                               << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(
                                      reply->error());
            uploadFailed = true;
        } else {
            const QByteArray body = reply->readAll();
            qDebug().noquote() << "UPDATE_COMMAND_QUEUE reply ::" << QString::fromUtf8(body);
            if (QJsonDocument::fromJson(body).object().value(QStringLiteral("success")).toString()
                == QLatin1String("yes")) {
                // Only a confirmed upload removes the log and the record, so the command is not
                // scanned again.
                deleteFile(CommandFiles::logPath(dataDir, code));
                deleteFile(CommandFiles::recordPath(dataDir, code));
            } else {
                uploadFailed = true;
            }
        }
        // The record is unlocked whatever the outcome. After a failed upload the next scan finds
        // it again, rewrites its log from the record and offers it once more.
        TransactionLock::tryUnlock(CommandFiles::recordPath(dataDir, code));
    }

    reply->deleteLater();
    // Retrying at once after a failed upload with nothing else waiting would repeat it
    // immediately. Waiting one poll interval spaces the attempts.
    currentProcessReply = nullptr;
    // A failed upload is offered again by a later poll's scan, not at once.
    if (uploadFailed && processQueue.isEmpty())
        pollTimer.start(m_pollIntervalMs);
    else
        startNextProcess();
}

void RemoteCommandManager::takeCommand(const QJsonObject &command)
{
    const QString code = command.value(QStringLiteral("command_code")).toString();
    const QString utility = command.value(QStringLiteral("command_utility")).toString();
    if (!CommandFiles::isValidCode(code)) {
        qWarning() << "command skipped, its command code is not acceptable:" << code;
        return;
    }
    // Strict parsing refuses a URL with invalid characters instead of correcting it.
    const QUrl url(utility, QUrl::StrictMode);
    if (!url.isValid()) {
        qDebug() << "invalid URL, the command script file can not be downloaded";
        return;
    }
    const QString recordPath = CommandFiles::recordPath(dataDir, code);
    // A locked record is still being downloaded, run or uploaded. A record for a code that has run
    // is a report not yet confirmed. In both cases a repeated offer would start a second handling
    // of the same code.
    if (TransactionLock::isLocked(recordPath)
        || (CommandHistory(dataDir).hasRun(code) && QFileInfo::exists(recordPath))) {
        // It is still being handled, or its own report is still on the way: the offer is not
        // answered twice.
        qWarning().noquote() << code << "offered again before its report was taken, ignored";
        return;
    }
    // The archive name is the last segment of the URL's path and also names its unpack folder.
    const QString archive = url.fileName();
    const bool safeName = CommandFiles::isSafeArchiveName(archive);
    // The record is written before anything is downloaded. "command_dir" is set only for an
    // acceptable name, so the scan never deletes a folder derived from any other name.
    QJsonObject record {
        { QStringLiteral("command_name"), command.value(QStringLiteral("command_name")).toString() },
        { QStringLiteral("command_code"), code },
        { QStringLiteral("command_queue_code"),
            command.value(QStringLiteral("command_queue_code")).toString() },
        { QStringLiteral("command_dir"), safeName ? getFileName(archive, false) : QString() },
        { QStringLiteral("command_signature"),
            command.value(QStringLiteral("command_signature")).toString() },
    };

    // Nothing is downloaded before the signed manifest names this command, this device and a
    // time still to come; the archive's hash is checked once it is here.
    QString refusal;
    QString reason;
    QByteArray archiveSha256;
    // The checks run from cheapest to costliest, with the manifest's signature last. The first
    // failure decides the refusal text.
    if (url.scheme() != QLatin1String("https"))
        refusal = QStringLiteral("command refused: its archive is not offered over HTTPS");
    else if (!safeName)
        refusal = QStringLiteral("command refused: its archive's file name is not acceptable");
    else if (CommandHistory(dataDir).hasRun(code))
        refusal = QStringLiteral("command refused: it has run already");
    else if (!CommandManifest::check(record.value(QStringLiteral("command_signature")).toString().toLatin1(),
                 code, setting(MACHINE_NO), QDateTime::currentDateTimeUtc(),
                 CommandSignature::publicKeyPath(), &archiveSha256, &reason))
        refusal = QStringLiteral("the archive failed verification: ") + reason;
    // A refused command's record holds its refusal from the start.
    if (!refusal.isEmpty())
        record = CommandReport::withRefusal(record, refusal);
    // The record stays locked until its upload finishes, so the scan skips it in the meantime.
    // This holds for refused commands too.
    TransactionLock::tryLock(recordPath);
    FileManager::saveJson(
        QJsonDocument(record), getFileName(recordPath, false), true, QStringLiteral(".jbin"));
    if (!refusal.isEmpty()) {
        qWarning().noquote() << code << refusal;
        // A refused command gets its log straight away and is reported without any download.
        FileManager::saveFile(refusal.toUtf8(), CommandFiles::logPath(dataDir, code), false);
        emit commandExecuted(code);
        return;
    }
    // The code is the download's unique key; onFileDownloaded and onFileDownloadedFailed use it to
    // recognise the runner's own downloads.
    emit downloadFile(url, QStringLiteral("../commandQueue/") + archive, code, true);
}

void RemoteCommandManager::onFileDownloaded(QString filePath, QString fileUniqueKey)
{
    // The downloader is shared: the facade's own downloads are none of the runner's business.
    if (!CommandFiles::isRunnerKey(fileUniqueKey))
        return;
    const QString folder = dataDir;
    // The machine number is read here, on this object's thread, and copied into the task along
    // with the other values.
    const QString machineNo = setting(MACHINE_NO);
    // The task blocks while the tools run, which is why it goes to the pool and not to this
    // thread.
    m_runs.run([this, folder, filePath, fileUniqueKey, machineNo] {
        // Runs only through CommandRun's aboutToRun, just before the script starts.
        const auto setCommandName = [this, fileUniqueKey] {
            // The settings store is shared: the change is made on the runner's thread.
            QMetaObject::invokeMethod(
                this, [fileUniqueKey] { setSetting(COMMAND_NAME, fileUniqueKey); }, Qt::QueuedConnection);
        };
        // Emitted from the pool thread; the upload is queued on this object's thread.
        if (CommandRun::execute(folder, filePath, fileUniqueKey, machineNo, setCommandName))
            emit commandExecuted(fileUniqueKey);
    });
}

void RemoteCommandManager::onFileDownloadedFailed(QString filePath, QString fileUniqueKey, QString errorText)
{
    if (!CommandFiles::isRunnerKey(fileUniqueKey))
        return;
    qInfo().noquote() << "Command script file downloading has failed :" << filePath;
    // The downloader's error text becomes both the log and the record's refusal, so a later scan
    // reports the same reason.
    CommandReport::refuse(dataDir, fileUniqueKey, errorText);
    if (QFileInfo::exists(filePath))
        deleteFile(filePath);
    // A failed download is reported like any other outcome, and its upload unlocks the record.
    emit commandExecuted(fileUniqueKey);
}

bool RemoteCommandManager::decompressCommandFile(QString &fileName, QString &error)
{
    return CommandArchive::unpack(fileName, error);
}

// Scans the records that are not locked, in name order. Each is given a log rebuilt from its
// record, its unpacked folder is removed, and it is locked and reported. Returns whether anything
// was reported. For example, "ABC.jbin" gives the code "ABC" after the five-character extension is
// chopped off.
bool RemoteCommandManager::checkForReadyCommandUpdates(bool)
{
    const QString queueDir = CommandFiles::queueDir(dataDir);
    const QStringList records
        = QDir(queueDir).entryList({ QStringLiteral("*.jbin") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    bool reported = false;
    for (const QString &entry : records) {
        const QString recordPath = queueDir + entry;
        const QString code = entry.chopped(5);
        // Locked records are still being handled and are skipped; invalid names are never
        // reported.
        if (!CommandFiles::isValidCode(code) || TransactionLock::isLocked(recordPath))
            continue;
        // The record is read again here, so a refusal saved by refuse or takeCommand shows up in
        // the log.
        const QJsonObject record = FileManager::loadJson(recordPath, true).object();
        // A command that was not run keeps its reason; one that ran may have been cut short.
        const bool mayHaveRun = CommandHistory(dataDir).listing(code) != CommandHistory::NotListed;
        FileManager::saveFile(CommandReport::leftOverText(record, mayHaveRun).toUtf8(),
            CommandFiles::logPath(dataDir, code), false);
        const QString folder = record.value(QStringLiteral("command_dir")).toString();
        // The stored folder name is checked again before it is joined to the queue folder and
        // deleted.
        if (!folder.isEmpty() && CommandFiles::isSafeArchiveName(folder))
            deleteDirectory(queueDir + folder);
        // Locking before the emit keeps a nested scan, or the next one, from reporting the same
        // record twice before its upload ends.
        TransactionLock::tryLock(recordPath);
        emit commandExecuted(code);
        reported = true;
    }
    return reported;
}
