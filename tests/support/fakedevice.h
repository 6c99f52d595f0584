#pragma once

#include "tempappdir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The device tools and scripts of a test's device root, played by the small shell scripts of
// tests/support/fake-device. Every tool records its call in "<device root>/calls.log" as one
// line "name|argument|argument..." (paths inside the device root written as device paths) and
// answers what the test set with answer(). The device's sh really runs the (fake) scripts.
class FakeDevice
{
public:
    static const QStringList Tools; // played by bin/tool
    static const QStringList Scripts; // played by scripts/script.sh

    explicit FakeDevice(const TempAppDir &dir);

    // Copies the fake tools into "<device root>/bin" and the fake scripts into
    // "<device root>/home/olvenra/scripts".
    bool install() const;

    // What the tool or script (e.g. "iwconfig", "getssid.sh") prints on standard output and
    // standard error from now on, and how many seconds it then waits before it ends.
    void answer(const QString &name, const QByteArray &out, const QByteArray &err = QByteArray(),
        double delaySeconds = 0) const;
    // The scan file that getssid.sh writes to /tmp/ssid.lst.
    void setScanFile(const QByteArray &contents) const;

    // Recorded calls in order, and the same for one tool only (without its name).
    QStringList calls() const;
    QStringList calls(const QString &name) const;
    void clearCalls() const;

    // A device path ("/etc/localtime") inside the device root.
    QString path(const QString &devicePath) const;

private:
    bool copy(const QString &source, const QString &target) const;
    void write(const QString &name, const QByteArray &contents) const;

    QString m_root;
};
