#include "remotecommandmanager.h"

RemoteCommandManager::RemoteCommandManager(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , dataDir(dataDir)
{
    pollTimer.setSingleShot(true);
}

RemoteCommandManager::~RemoteCommandManager() = default;

void RemoteCommandManager::setPollInterval(int ms)
{
    m_pollIntervalMs = ms;
}

void RemoteCommandManager::setRequestTimeout(int ms)
{
    m_requestTimeoutMs = ms;
}

void RemoteCommandManager::getRemoteCommand() { }

void RemoteCommandManager::onFileDownloaded(QString, QString) { }

void RemoteCommandManager::onFileDownloadedFailed(QString, QString, QString) { }

bool RemoteCommandManager::decompressCommandFile(QString &, QString &)
{
    return false;
}

void RemoteCommandManager::postUpdateCommandQueue(const QString &) { }

void RemoteCommandManager::startNextProcess() { }

void RemoteCommandManager::processFinished() { }

bool RemoteCommandManager::checkForReadyCommandUpdates(bool)
{
    return false;
}

void RemoteCommandManager::addProcess(const Priority &, const APIPROCESS &, const QString &, const int &) { }

void RemoteCommandManager::takeCommand(const QJsonObject &) { }
