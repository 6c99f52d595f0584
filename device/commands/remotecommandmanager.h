#pragma once

#include "pooltasks.h"
#include "vocabulary.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QFile;
class QJsonObject;
class QHttpMultiPart;
class QNetworkReply;

// One queued command-queue request.
struct CommandItem
{
    Priority priority = MidHigh; // recorded only; the queue is first in first out
    APIPROCESS process = GET_COMMAND_QUEUE;
    QString commandCode; // the command of an upload; empty for the queue fetch
    int failures = 0; // requests of this item that ended with a network error
};

// Runs the maintenance commands that the care server queues for this device.
//
// getRemoteCommand() fetches the server's command queue; every listed command is stored as an
// encrypted record "commandQueue/<code>.jbin"; once its signed manifest names this command,
// this device and a time still to come, and the code has never run here, its script archive is
// fetched by the shared downloader (downloadFile). A downloaded archive is checked against the
// manifest's hash, listed,
// unpacked into a fresh folder and its script run with sh on the global thread pool; the output
// becomes the command log "<code>.log", which is uploaded to the server. Once the server has
// the log, the command's files are deleted. Records left over by a restart are reported by a
// scan that runs whenever the runner is idle.
//
// Lives on the GUI thread; one command-queue request is in flight at a time.
class RemoteCommandManager : public QObject
{
    Q_OBJECT

public:
    explicit RemoteCommandManager(const QString &dataDir, QObject *parent = nullptr);
    // Waits for a command that is still being run (bounded by the tools' time limits).
    ~RemoteCommandManager() override;

    // The idle poll (10000 ms) and the time limit of one command-queue request (30000 ms);
    // tests shorten them.
    void setPollInterval(int ms);
    void setRequestTimeout(int ms);

signals:
    // Asks the shared downloader for a command's archive.
    void downloadFile(QUrl url, QString fileName, QString sourceUniqueKey, bool overwrite);
    // The log of the command is ready for upload.
    void commandExecuted(QString command_code);

public slots:
    // Queues the fetch of the server's command queue.
    void getRemoteCommand();
    // From the downloader: only keys containing "COMAD" (the runner's own) are acted on.
    void onFileDownloaded(QString filePath, QString fileUniqueKey);
    void onFileDownloadedFailed(QString filePath, QString fileUniqueKey, QString errorText);
    // Unpacks the archive at fileName and chooses its script: on return fileName is the
    // script's absolute path (empty when none matched), error the reason of a false result.
    bool decompressCommandFile(QString &fileName, QString &error);

private slots:
    void postUpdateCommandQueue(const QString &command_code);
    void startNextProcess();
    void processFinished();
    bool checkForReadyCommandUpdates(bool);

private:
    void addProcess(
        const Priority &priority, const APIPROCESS &process, const QString &code, const int &failures);
    // One element of a fetched queue: stored as a record and its archive asked for, or refused.
    void takeCommand(const QJsonObject &command);

    QString dataDir;
    QNetworkAccessManager networkManager;
    QNetworkReply *currentProcessReply = nullptr;
    QList<CommandItem> processQueue;
    CommandItem currentCommandItem;
    QFile *uploadLogFile = nullptr;
    QHttpMultiPart *uploadBody = nullptr;
    QTimer pollTimer;

    int m_pollIntervalMs = 10000;
    int m_requestTimeoutMs = 30000;
    PoolTasks m_runs;
};
