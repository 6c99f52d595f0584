#pragma once

#include "vardeonipc.h"

#include <QObject>
#include <QString>

// The application's end of the channel to the updater process: passes the update offers on,
// and turns the updater's messages and download percentages into signals. Each poll reads
// (and so consumes) what the updater wrote since the last one, and sends again an offer that
// the channel kept back for want of its lock. Lives on the back end's thread.
class UpdaterRelay : public QObject
{
    Q_OBJECT

public:
    explicit UpdaterRelay(QObject *parent);

    void sendIPCMessage(const QString &msg);
    void processIPCMessage();
    void processIPCProgress();

signals:
    void newVerDownloadStarted(bool success);
    void newVerInstalled(const QString &version);
    void newVersionProgress(double percent);

private:
    VardeonIPC m_ipc;
};
