/*
 * Sets up and drives a fake device under a temporary root. install() copies one shared tool
 * executable under every name in Tools and one shared script under every name in Scripts, plus sh
 * and ln, all made executable by the owner. Tests then place canned replies as answers/<name>.out,
 * .err and .delay, and read back calls.log, where each line is a bare name or name|arguments.
 * install() creates the answers folder that answer() and write() write into.
 */
#include "fakedevice.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// The fake tools in the source tree (a path given by the build: __FILE__ may be relative).
QString sourceDir()
{
    return QStringLiteral(VARDEON_FAKE_DEVICE_DIR);
}

} // namespace

const QStringList FakeDevice::Tools = {
    QStringLiteral("rfkill"),
    QStringLiteral("ifconfig"),
    QStringLiteral("iwconfig"),
    QStringLiteral("ping"),
    QStringLiteral("wget"),
    QStringLiteral("lshw"),
    QStringLiteral("reboot"),
    QStringLiteral("shutdown"),
    QStringLiteral("systemctl"),
    QStringLiteral("rmmod"),
};

const QStringList FakeDevice::Scripts = {
    QStringLiteral("getssid.sh"),
    QStringLiteral("getdefaultssid.sh"),
    QStringLiteral("connectwifi.sh"),
    QStringLiteral("connectStoreWifi.sh"),
    QStringLiteral("disconnectwifi.sh"),
    QStringLiteral("getBatteryHealth.sh"),
};

FakeDevice::FakeDevice(const TempAppDir &dir)
    : m_root(dir.deviceRoot())
{
}

bool FakeDevice::install() const
{
    const QString bin = m_root + QStringLiteral("/bin/");
    const QString scripts = path(QStringLiteral("/home/olvenra/scripts/"));
    if (!QDir().mkpath(bin) || !QDir().mkpath(scripts) || !QDir().mkpath(m_root + QStringLiteral("/answers")))
        return false;
    // ok short-circuits: after the first failed copy no further files are copied, and the result
    // stays false.
    bool ok = copy(sourceDir() + QStringLiteral("/bin/sh"), bin + QStringLiteral("sh"))
        && copy(sourceDir() + QStringLiteral("/bin/ln"), bin + QStringLiteral("ln"));
    for (const QString &tool : Tools)
        ok = ok && copy(sourceDir() + QStringLiteral("/bin/tool"), bin + tool);
    for (const QString &script : Scripts)
        ok = ok && copy(sourceDir() + QStringLiteral("/scripts/script.sh"), scripts + script);
    return ok;
}

void FakeDevice::answer(
    const QString &name, const QByteArray &out, const QByteArray &err, double delaySeconds) const
{
    write(name + QStringLiteral(".out"), out);
    write(name + QStringLiteral(".err"), err);
    const QString delay = m_root + QStringLiteral("/answers/") + name + QStringLiteral(".delay");
    // A non-positive delay removes any earlier delay file, so the tool answers at once.
    if (delaySeconds > 0)
        write(name + QStringLiteral(".delay"), QByteArray::number(delaySeconds));
    else
        QFile::remove(delay);
}

void FakeDevice::setScanFile(const QByteArray &contents) const
{
    write(QStringLiteral("ssid.lst"), contents);
}

QStringList FakeDevice::calls() const
{
    QFile log(m_root + QStringLiteral("/calls.log"));
    if (!log.open(QIODevice::ReadOnly))
        return QStringList();
    // SkipEmptyParts drops the empty entry after the final newline.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FakeDevice::calls(const QString &name) const
{
    QStringList result;
    const QString prefix = name + QLatin1Char('|');
    for (const QString &call : calls()) {
        // A call with no arguments is logged as the bare name and returned as an empty string. For
        // name ping, "ping|-c 1 x" yields "-c 1 x", while "pinger|x" does not match because the
        // prefix includes the bar.
        if (call == name)
            result.append(QString());
        else if (call.startsWith(prefix))
            result.append(call.mid(prefix.size()));
    }
    return result;
}

void FakeDevice::clearCalls() const
{
    QFile::remove(m_root + QStringLiteral("/calls.log"));
}

QString FakeDevice::path(const QString &devicePath) const
{
    return m_root + devicePath;
}

bool FakeDevice::copy(const QString &source, const QString &target) const
{
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    QFile::remove(target);
    return QFile::copy(source, target)
        && QFile::setPermissions(
            target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void FakeDevice::write(const QString &name, const QByteArray &contents) const
{
    const QString file = m_root + QStringLiteral("/answers/") + name;
    // Empty contents remove the answer file instead of writing an empty one.
    if (contents.isEmpty()) {
        QFile::remove(file);
        return;
    }
    // Replaced in one step: a tool started meanwhile reads the old answer or the new one.
    QSaveFile out(file);
    // Without commit the temporary file is discarded and the old answer stays in place.
    if (out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size())
        out.commit();
}
