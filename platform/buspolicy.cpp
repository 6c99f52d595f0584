/*
 * Finds the folder of the device's system-bus policies and makes the bus daemon reread its
 * configuration. On the device, systemctl reloads the dbus service; elsewhere, a private named
 * connection calls the daemon's ReloadConfig.
 */
#include "buspolicy.h"

#include "platformpaths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QProcess>
#include <QStringList>

namespace BusPolicy {

QString policyFolder()
{
    return PlatformPaths::devicePath(QStringLiteral("/etc/dbus-1/system.d/"));
}

void reloadSystemBus()
{
#ifdef VARDEON_DEVICE_BUILD
    QProcess::execute(PlatformPaths::deviceTool(QStringLiteral("systemctl")),
        { QStringLiteral("reload"), QStringLiteral("dbus") });
#else
    const QString name = QStringLiteral("vardeon-policy-reload");
    {
        // The connection gets a name of its own so the disconnect below drops only this one.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
        if (!bus.isConnected()) {
            qWarning() << "Unable to reload the system bus:" << bus.lastError().message();
        } else {
            const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("ReloadConfig"));
            // This call blocks until the daemon answers; a failure is only logged and never
            // reported to the caller.
            const QDBusMessage reply = bus.call(call);
            if (reply.type() == QDBusMessage::ErrorMessage)
                qWarning() << "Unable to reload the system bus:" << reply.errorMessage();
        }
    }
    // This runs after the block closes, so the local copy of the connection is already gone.
    QDBusConnection::disconnectFromBus(name);
#endif
}

} // namespace BusPolicy
