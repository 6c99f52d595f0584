#include "updaterrelay.h"

#include "vocabulary.h"

#include <QDebug>
#include <QJsonObject>

UpdaterRelay::UpdaterRelay(QObject *parent)
    : QObject(parent)
    , m_ipc(QStringLiteral("VardeonUpdater"), QStringLiteral("Vardeon"))
{
}

void UpdaterRelay::sendIPCMessage(const QString &msg)
{
    m_ipc.IPCWrite(msg);
}

void UpdaterRelay::processIPCMessage()
{
    // An offer kept back because the updater's lock was busy goes out on this pass.
    m_ipc.IPCResend();
    const QString text = m_ipc.IPCRead(true);
    if (text.isEmpty())
        return;
    const QJsonObject message = jsonObjectFromString(text);
    const int command = message.value(QStringLiteral("command")).toInt(MESSAGE_ONLY);
    // A number outside the enumeration is no UpdateCommands value at all: it is never converted.
    const bool known = command >= MESSAGE_ONLY && command <= UPDATE_AGAIN;
    qInfo().noquote() << "RMBackEnd::IPC command received:"
                      << (known ? UPDATE_COMMANDS_TO_STR.value(UpdateCommands(command)) : QString());
    qInfo().noquote() << "RMBackEnd::IPC message received:"
                      << message.value(QStringLiteral("message")).toString();
    switch (command) {
    case DOWNLOAD_ERROR:
        emit newVerDownloadStarted(false);
        break;
    case UPDATE_INSTALLED:
        emit newVerInstalled(message.value(QStringLiteral("version")).toString());
        break;
    case DOWNLOAD_STARTED:
        emit newVerDownloadStarted(true);
        break;
    default:
        break;
    }
}

void UpdaterRelay::processIPCProgress()
{
    const QString text = m_ipc.IPCReadPercentage(true);
    if (text.isEmpty())
        return;
    const QJsonObject progress = jsonObjectFromString(text);
    const int tag = progress.value(QStringLiteral("command")).toInt(UPLOAD_PERCENTAGE);
    // A percentage written as anything but a JSON number counts as 0.
    const double percent = progress.value(QStringLiteral("message")).toDouble(0);
    qInfo().noquote() << "RMBackEnd::IPC progress message received:"
                      << PERCENTAGE_TAGS_TO_STR.value(PercentageTags(tag)) << "=" << percent;
    if (tag == DOWNLOAD_PERCENTAGE)
        emit newVersionProgress(percent);
}
