/*
 * Starts a dbus-daemon from a configuration that is filled in from the source tree's template,
 * with its socket in a new /tmp folder and the device root's policy folder. The constructor stops
 * at the first failure, setting m_error and leaving m_valid false. Only a complete start sets
 * DBUS_SYSTEM_BUS_ADDRESS. The destructor restores or unsets that variable only in that case, and
 * then stops whatever daemon is running.
 */
#include "privatebus.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// Under /tmp, not the test's own temp folder: Unix socket paths are limited to about 100
// bytes, and programs of other users (policy tests) must be able to reach the socket.
QString busFolderTemplate()
{
    // QTemporaryDir replaces the trailing XXXXXX with a unique name.
    return QStringLiteral("/tmp/vardeon-bus-XXXXXX");
}

// The bus configuration shared with scripts/run.sh.
QString configTemplatePath()
{
    return qEnvironmentVariable("VARDEON_TEST_SOURCE_DIR")
        + QStringLiteral("/tests/support/system-bus.conf.in");
}

} // namespace

PrivateBus::PrivateBus(const QString &deviceRoot)
    : m_dir(busFolderTemplate())
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the bus");
        return;
    }
    // 0755 lets other users enter the folder so they can reach the socket inside it.
    chmod(QFile::encodeName(m_dir.path()).constData(), 0755);

    m_policyFolder = deviceRoot + QStringLiteral("/etc/dbus-1/system.d");
    QDir().mkpath(m_policyFolder);

    const QString socket = m_dir.path() + QStringLiteral("/system_bus_socket");
    const QString configPath = m_dir.path() + QStringLiteral("/system.conf");
    QFile source(configTemplatePath());
    if (!source.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + source.fileName();
        return;
    }
    QByteArray text = source.readAll();
    text.replace("@SOCKET@", QFile::encodeName(socket))
        .replace("@POLICY_DIR@", QFile::encodeName(m_policyFolder));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size()) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    config.close();

    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({ QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1") });
    m_daemon.setStandardErrorFile(messagesPath());
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    // The daemon prints its address once it listens.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000)) {
            m_error = QStringLiteral("dbus-daemon printed no address");
            return;
        }
    }
    // canReadLine ensured that a whole line had arrived, so readLine returns the complete address,
    // and trimming drops its line end.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();

    // Whether the variable was set is kept apart from its value, so a previously empty address is
    // restored rather than unset.
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
    m_previousAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    m_valid = true;
}

QString PrivateBus::messagesPath() const
{
    return m_dir.path() + QStringLiteral("/messages.txt");
}

QString PrivateBus::messages() const
{
    QFile file(messagesPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

PrivateBus::~PrivateBus()
{
    if (m_valid) {
        if (m_hadAddress)
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousAddress);
        else
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // terminate sends SIGTERM. kill follows only if the daemon is still running after 5 s.
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}
