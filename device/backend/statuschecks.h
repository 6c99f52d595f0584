#pragma once

#include "backendservices.h"
#include "localaddresses.h"
#include "vocabulary.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// The device status checks of the back end: local and public addresses, the internet ping,
// battery, storage, system and driver versions, firewall values, the clock, the rotating
// status-bar text and the time zone. Lives on the back end's thread; each check that needs a
// command posts one pool task and takes its result back on that thread, where alone the
// members, the stores and the signals are touched.
class StatusChecks : public QObject
{
    Q_OBJECT

public:
    // Used while the settings name no outside host of their own.
    static const QString DefaultPublicIpService;
    static const QString DefaultPingHost;

    StatusChecks(const BackEndServices &services, LocalAddresses::Source interfaces, QObject *parent);

    bool internetActive() const { return m_internetActive; }
    int batteryHealthPercent() const { return m_batteryHealthPercent; }
    QString batteryStatus() const { return m_batteryStatus; }

    void checkLocalIp();
    void checkPublicIp();
    void checkInternetActivity();
    void batteryHealth();
    void updateDeviceStorage();
    void updateOSVersion();
    void checkOSLastUpdate();
    void updateFirewallStatus();
    void checkWifiDriverVersion();
    void checkCurrentDateTime();
    // Emits the next status-bar text; the rotation goes on across back ends of one process.
    void ipToggleTimeout(const QString &operatingSSID);
    void setTimeZoneName(const QString &name);

signals:
    void changeInternetState(const CloudState &state, const bool &forceState);
    void changeBatteryHealth(int health, const QString &status);
    void storageInfoChanged(const QJsonObject &info);
    void setCurrentDateTime(const QJsonObject &clock);
    void toggleText(const QString &text);

private:
    BackEndServices m_services;
    LocalAddresses::Source m_interfaces;
    bool m_internetActive = false;
    int m_batteryHealthPercent = 100;
    QString m_batteryStatus = INITIAL_BATTERY_STATUS;
};
