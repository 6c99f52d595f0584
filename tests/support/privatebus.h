#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private dbus-daemon set up like the system bus (default-deny policy, EXTERNAL
// authentication) that also reads the policy files of the device root's
// etc/dbus-1/system.d/. While it lives, DBUS_SYSTEM_BUS_ADDRESS points at it. What the daemon
// says (its standard error stream) goes to a file of its own that messages() reads.
class PrivateBus
{
public:
    explicit PrivateBus(const QString &deviceRoot);
    ~PrivateBus();

    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isValid() const { return m_valid; }
    // Connect test clients with QDBusConnection::connectToBus(address(), name): libdbus reads
    // DBUS_SYSTEM_BUS_ADDRESS only once per process.
    QString address() const { return m_address; }
    QString errorString() const { return m_error; }
    // The folder whose policy files the bus reads.
    QString policyFolder() const { return m_policyFolder; }
    // What the daemon said so far, e.g. "[system] Reloaded configuration" for each reading of
    // its configuration after the first; it says it before it answers the call that asked for it.
    QString messages() const;

private:
    QString messagesPath() const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_policyFolder;
    QString m_error;
    QByteArray m_previousAddress;
    bool m_hadAddress = false;
    bool m_valid = false;
};
