#include "rmbackend.h"

#include <QDebug>
#include <QMetaType>
#include <QThread>

RMBackEnd::RMBackEnd(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<CloudState>("CloudState");
    qRegisterMetaType<ActivitySwitcher>("ActivitySwitcher");
    qInfo() << "RMBackEnd::RMBackEnd()";
    backEndThread = new QThread;
    backEndThread->setObjectName(QStringLiteral("RMBackEnd"));
    moveToThread(backEndThread);
    backEndThread->start(QThread::InheritPriority);
}

RMBackEnd::~RMBackEnd()
{
    qInfo() << "RMBackEnd::~RMBackEnd()";
    backEndThread->quit();
    backEndThread->wait();
    delete backEndThread;
    qInfo() << "RMBackEnd::~RMBackEnd() finished";
}

void RMBackEnd::notifyDeviceIdle() { }

void RMBackEnd::interruptIdle() { }

void RMBackEnd::checkNetworkActivity() { }

void RMBackEnd::checkWFiConnection() { }

void RMBackEnd::checkWifiDriverVersion() { }

void RMBackEnd::checkOSLastUpdate() { }

void RMBackEnd::batteryHealth() { }

void RMBackEnd::checkDeviceHealth() { }

void RMBackEnd::updateDeviceStorage() { }

void RMBackEnd::updateOSVersion() { }

void RMBackEnd::updateFirewallStatus() { }

void RMBackEnd::clearAvailableSSID() { }

void RMBackEnd::connectSSID(
    const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted)
{
    Q_UNUSED(ssid)
    Q_UNUSED(pass)
    Q_UNUSED(hidden)
    Q_UNUSED(setDefault)
    Q_UNUSED(ssidSaved)
    Q_UNUSED(ssidEncrypted)
}

void RMBackEnd::checkPublicIp() { }

void RMBackEnd::checkLocalIp() { }

void RMBackEnd::shutdownDevice() { }

void RMBackEnd::enterSleepMode() { }

void RMBackEnd::loadSavedSSID() { }

void RMBackEnd::checkInternetActivity() { }

void RMBackEnd::checkAvailableSSIDs() { }

void RMBackEnd::connectToSSID(
    const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted)
{
    Q_UNUSED(ssid)
    Q_UNUSED(pass)
    Q_UNUSED(hidden)
    Q_UNUSED(setDefault)
    Q_UNUSED(ssidSaved)
    Q_UNUSED(ssidEncrypted)
}

void RMBackEnd::disconnectFromSSID(const QString &panned_ssid)
{
    Q_UNUSED(panned_ssid)
}

void RMBackEnd::enableWifi(bool enable)
{
    Q_UNUSED(enable)
}

void RMBackEnd::sendIPCMessage(const QString &msg)
{
    Q_UNUSED(msg)
}

void RMBackEnd::checkCurrentDateTime() { }

void RMBackEnd::checkLocalNetwork() { }

void RMBackEnd::ipToggleTimeout() { }

void RMBackEnd::switchActivityCheckInterval(bool busy, ActivitySwitcher switcher)
{
    Q_UNUSED(busy)
    Q_UNUSED(switcher)
}

void RMBackEnd::holdThread(int ms)
{
    Q_UNUSED(ms)
}

void RMBackEnd::onIPCWatchDogTimeout() { }

void RMBackEnd::rebootDevice() { }

void RMBackEnd::turnOffDevice() { }

void RMBackEnd::forgetSSID(const QString &ssid)
{
    Q_UNUSED(ssid)
}

void RMBackEnd::reconnectToAvailableSSID() { }

void RMBackEnd::hotReconnectToAvailableSSID() { }

void RMBackEnd::deviceRestarting(const QString &message)
{
    Q_UNUSED(message)
}

void RMBackEnd::setTimeZoneName(const QString &time_zone_name)
{
    Q_UNUSED(time_zone_name)
}

void RMBackEnd::finishPendingTransactionsThenSleep(bool status)
{
    Q_UNUSED(status)
}

void RMBackEnd::pendingOrdersFinished(bool finished)
{
    Q_UNUSED(finished)
}

void RMBackEnd::pendingApiCallsFinished(bool finished)
{
    Q_UNUSED(finished)
}

void RMBackEnd::processIPCMessage() { }

void RMBackEnd::processIPCProgress() { }
