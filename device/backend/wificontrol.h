#pragma once

#include "backendservices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class StatusChecks;

// The Wi-Fi half of the device back end: switches the radio, scans, joins, leaves and forgets
// networks through the device's scripts, watches the link of "wlan0" and joins a saved
// network again by itself while the link is down. Lives on the back end's thread; every
// command runs in a pool task that hands its outputs back to that thread.
class WifiControl : public QObject
{
    Q_OBJECT

public:
    static constexpr int HOT_RECONNECT_DELAY = 5000;

    WifiControl(const BackEndServices &services, const StatusChecks *status, QObject *parent);

    QString operatingSSID() const { return m_operatingSSID; }

    void checkAvailableSSIDs();
    void checkWFiConnection();
    void connectSSID(const QString &ssid, const QString &pass, int hidden, int setDefault, bool ssidSaved,
        bool ssidEncrypted);
    void disconnectFromSSID(const QString &bannedSsid);
    void forgetSSID(const QString &ssid);
    void enableWifi(bool enable);
    void clearAvailableSSID();
    void loadSavedSSID();
    void reconnectToAvailableSSID();
    void hotReconnectToAvailableSSID();
    // Stops the timer of the hot reconnection; on the back end's thread, before it ends.
    void stopTimers();

signals:
    void setOperatingWiFi(const QJsonObject &wifiInfo);
    void setAvailableSSIDs(const QJsonArray &ssids);
    void wifiEnabled(bool enabled);
    void checkNetworkActivitySignal();

private:
    struct ScanOutcome;
    void scanFinished(const ScanOutcome &outcome);
    // Sets "status" and its "statusStr" in the link record.
    void writeStatus(WifiStatus status);
    void startReconnectTimer();
    void stopReconnectTimer();
    QString savedNetworksDir() const;

    BackEndServices m_services;
    const StatusChecks *m_status;
    QString m_operatingSSID;
    QJsonObject m_operatingWiFi;
    QStringList m_savedWpa;
    QString m_defaultSSID;
    QJsonArray m_availableSSIDs;
    bool m_wifiSwitchedOn = true;
    bool m_refreshAfterConnect = false;
    bool m_scanRunning = false;
    QString m_bannedSSID;
    // Whether the back end last asked the reconnect timer (on the GUI thread) to run.
    bool m_reconnectTimerRunning = false;
    QTimer m_hotReconnect;
};
