#pragma once

#include "filebytes.h"
#include "tempappdir.h"

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <functional>

// What the benchmarks that start the program through a driver share: the device of a first start,
// the driver's environment and its output read line by line.
namespace Bench {

// The device of a first start: the panel's frame buffer, a ping that gets through, the care
// server's address alone in the settings (the configuration page comes first).
inline bool prepareFirstStart(const TempAppDir &app, const QUrl &server)
{
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev"));
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/tmp"));
    QDir().mkpath(app.filePath(QStringLiteral("conf")));
    return writeFileBytes(app.deviceRoot() + QStringLiteral("/dev/fb0"), QByteArray())
        && app.installSwitchablePing()
        && writeFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin")),
            "MOBILE_URL::" + server.toString().toUtf8() + '\n');
}

// Hands each whole line the driver prints to onLine as it arrives.
class DriverLineReader
{
public:
    DriverLineReader(QProcess &driver, std::function<void(const QByteArray &)> onLine)
        : m_driver(driver)
        , m_onLine(std::move(onLine))
    {
        QObject::connect(&driver, &QProcess::readyReadStandardOutput, [this] {
            m_pending += m_driver.readAllStandardOutput();
            int end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                m_onLine(m_pending.left(end));
                m_pending.remove(0, end + 1);
            }
        });
    }
    DriverLineReader(const DriverLineReader &) = delete;
    DriverLineReader &operator=(const DriverLineReader &) = delete;

    // Runs an event loop until the driver ends (or did not start).
    void waitForEnd()
    {
        QEventLoop loop;
        QObject::connect(&m_driver, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        QObject::connect(&m_driver, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
            &QEventLoop::quit);
        if (m_driver.state() != QProcess::NotRunning)
            loop.exec();
    }

private:
    QProcess &m_driver;
    std::function<void(const QByteArray &)> m_onLine;
    QByteArray m_pending;
};

} // namespace Bench
