#pragma once

#include "backendoptions.h"
#include "pooltasks.h"
#include "vocabulary.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class BackEndTimers;
class PowerControl;
class QThread;
class StatusChecks;
class UpdaterRelay;
class WifiControl;

// The device back end: Wi-Fi, the local and public addresses and the internet check, clock,
// battery, storage, system versions, time zone, the idle timer, the sleep handshake, reboot
// and power-off, and the relay to the updater process.
//
// The object lives on a thread of its own (backEndThread) and is reached only through queued
// signals and queued slot calls; nobody ever waits for it. Every connection to its slots made
// from another thread is queued, and its signals reach their receivers queued. Its timers
// belong to the constructing (GUI) thread. Once deviceRestarting() has arrived, the slots that
// can be blocked return at once for the rest of the object's life; rebootDevice() and
// turnOffDevice() still act.
//
// Create it with no parent (it moves itself to its own thread); delete it on the thread that
// created it: the destructor stops the timers, waits for the device commands still running
// and joins the thread. It waits at most BackEndOptions::endWaitMs for them: what has not
// ended by then is logged and left to end on its own (the thread, its parts and its timers
// are not deleted then).
class RMBackEnd : public QObject
{
    Q_OBJECT

public:
    explicit RMBackEnd(QObject *parent = nullptr);
    // A back end built from other parts than the application's (tests).
    explicit RMBackEnd(const BackEndOptions &options, QObject *parent = nullptr);
    ~RMBackEnd() override;

    // The seven timers, for inspection on the thread that made the back end.
    const BackEndTimers &timers() const { return *m_timers; }

    RMBackEnd(const RMBackEnd &) = delete;
    RMBackEnd &operator=(const RMBackEnd &) = delete;

signals:
    void enterIdleMode();
    void changeInternetState(const CloudState &state, const bool &forceState = false);
    void setOperatingWiFi(const QJsonObject &wifiInfo);
    void setAvailableSSIDs(const QJsonArray &ssids);
    void wifiEnabled(bool enabled);
    void toggleText(const QString &text);
    void changeBatteryHealth(int health, const QString &status);
    void setCurrentDateTime(const QJsonObject &clock);
    void storageInfoChanged(const QJsonObject &info);
    void newVerDownloadStarted(bool success);
    void newVerInstalled(const QString &version);
    void checkNetworkActivitySignal();
    void deviceEnteringSleepMode();
    void newVersionProgress(double percent);

public slots:
    void notifyDeviceIdle();
    void interruptIdle();
    void checkNetworkActivity();
    void checkWFiConnection();
    void checkWifiDriverVersion();
    void checkOSLastUpdate();
    void batteryHealth();
    void checkDeviceHealth();
    void updateDeviceStorage();
    void updateOSVersion();
    void updateFirewallStatus();
    void clearAvailableSSID();
    void connectSSID(const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved,
        bool ssidEncrypted);
    void checkPublicIp();
    void checkLocalIp();
    void shutdownDevice();
    void enterSleepMode();
    void loadSavedSSID();
    void checkInternetActivity();
    void checkAvailableSSIDs();
    void connectToSSID(const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved,
        bool ssidEncrypted);
    void disconnectFromSSID(const QString &panned_ssid);
    void enableWifi(bool enable);
    void sendIPCMessage(const QString &msg);
    void checkCurrentDateTime();
    void checkLocalNetwork();
    void ipToggleTimeout();
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void holdThread(int ms);
    void onIPCWatchDogTimeout();
    void rebootDevice();
    void turnOffDevice();
    void forgetSSID(const QString &ssid);
    void reconnectToAvailableSSID();
    void hotReconnectToAvailableSSID();
    void deviceRestarting(const QString &message);
    void setTimeZoneName(const QString &time_zone_name);
    void finishPendingTransactionsThenSleep(bool status);
    void pendingOrdersFinished(bool finished);
    void pendingApiCallsFinished(bool finished);
    void processIPCMessage();
    void processIPCProgress();

private:
    void quitThread();
    void leaveRunning();

    QThread *backEndThread = nullptr;
    std::unique_ptr<BackEndTimers> m_timers;
    int networkInterval;
    bool transactionBusy = false;
    bool adapterBusy = false;
    bool blockOperations = false;
    int m_shutdownPauseMs;
    int m_endWaitMs;
    std::unique_ptr<PoolTasks> m_tasks;
    StatusChecks *m_status = nullptr;
    PowerControl *m_power = nullptr;
    WifiControl *m_wifi = nullptr;
    UpdaterRelay *m_updater = nullptr;
};
