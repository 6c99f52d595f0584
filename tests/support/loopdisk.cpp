#include "loopdisk.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace {

QString tool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
    return path;
}

// Runs a system tool; its standard output, or the reason it failed in *error.
bool run(const QString &name, const QStringList &arguments, QString *output, QString *error)
{
    const QString program = tool(name);
    if (program.isEmpty()) {
        *error = name + QStringLiteral(" is not installed");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        *error = name + QStringLiteral(" did not finish");
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed: %3")
                     .arg(name, arguments.join(QLatin1Char(' ')),
                         QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace

LoopDisk::~LoopDisk()
{
    unmount();
}

QString LoopDisk::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("the test does not run as root, and only root may attach loop devices");
    if (!QFile::exists(QStringLiteral("/dev/loop-control")))
        return QStringLiteral("this machine has no /dev/loop-control, so no loop device can be attached");
    return QString();
}

bool LoopDisk::format(const QString &image, int megabytes, QString *error)
{
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(qint64(megabytes) << 20)) {
        *error = QStringLiteral("the image %1 cannot be made: %2").arg(image, file.errorString());
        return false;
    }
    file.close();
    // Default options, as on the tablet: ordered data, delayed allocation, 5 s journal commits.
    return run(
        QStringLiteral("mkfs.ext4"), { QStringLiteral("-q"), QStringLiteral("-F"), image }, nullptr, error);
}

bool LoopDisk::copyImage(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("the image cannot be copied to %1").arg(to);
        return false;
    }
    // Read at once and in one go: the copy is the disk at one moment.
    const QByteArray bytes = source.readAll();
    if (bytes.size() != source.size()) {
        *error = QStringLiteral("the image %1 could not be read whole").arg(from);
        return false;
    }
    constexpr int Block = 64 * 1024;
    const QByteArray zeros(Block, '\0');
    for (int offset = 0; offset < bytes.size(); offset += Block) {
        const int length = qMin(Block, bytes.size() - offset);
        if (length == Block && std::equal(zeros.cbegin(), zeros.cend(), bytes.cbegin() + offset))
            continue;
        if (!target.seek(offset) || target.write(bytes.constData() + offset, length) != length) {
            *error = QStringLiteral("the copy %1 cannot be written").arg(to);
            return false;
        }
    }
    if (!target.resize(bytes.size())) {
        *error = QStringLiteral("the copy %1 cannot be written").arg(to);
        return false;
    }
    return true;
}

bool LoopDisk::mount(const QString &image, const QString &mountPoint, const QString &options)
{
    unmount();
    QString device;
    if (!run(QStringLiteral("losetup"), { QStringLiteral("--find"), QStringLiteral("--show"), image },
            &device, &m_error))
        return false;
    m_device = device;
    QStringList arguments { QStringLiteral("-t"), QStringLiteral("ext4") };
    if (!options.isEmpty())
        arguments << QStringLiteral("-o") << options;
    if (!run(QStringLiteral("mount"), arguments << m_device << mountPoint, nullptr, &m_error)) {
        unmount();
        return false;
    }
    m_mountPoint = mountPoint;
    m_mounted = true;
    return true;
}

bool LoopDisk::unmount()
{
    bool ok = true;
    QString error;
    if (m_mounted) {
        // A process still using the disk holds it: it is let go lazily rather than left mounted.
        if (!run(QStringLiteral("umount"), { m_mountPoint }, nullptr, &error)
            && !run(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint }, nullptr, &error)) {
            m_error = error;
            ok = false;
        }
        m_mounted = false;
        m_mountPoint.clear();
    }
    if (!m_device.isEmpty()) {
        if (!run(QStringLiteral("losetup"), { QStringLiteral("-d"), m_device }, nullptr, &error)) {
            m_error = error;
            ok = false;
        }
        m_device.clear();
    }
    return ok;
}
