#pragma once

// A facade on a temporary application folder, with an order manager of its own and a recorder in
// place of the process control, torn down the way the start-up code does it.

#include "epaperstats.h"
#include "processcontrol.h"
#include "rmusersettings.h"
#include "tabletadapter.h"
#include "tempappdir.h"
#include "transactionmanager.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThreadPool>

#include <memory>

// Records what would end the event loop, reboot or power off, and when (ms after construction).
class RecordingProcessControl : public ProcessControl
{
public:
    RecordingProcessControl() { m_clock.start(); }

    void exitEventLoop(int exitCode) override { note(QStringLiteral("exit %1").arg(exitCode)); }
    void rebootDevice() override { note(QStringLiteral("reboot")); }
    void powerOffDevice() override { note(QStringLiteral("power off")); }
    void pauseGuiThread(int ms) override { note(QStringLiteral("pause %1").arg(ms)); }

    QStringList calls;
    QList<qint64> at;
    void restartClock() { m_clock.restart(); }

private:
    void note(const QString &call)
    {
        calls << call;
        at << m_clock.elapsed();
    }
    QElapsedTimer m_clock;
};

class FacadeFixture
{
public:
    FacadeFixture() { m_orders = std::make_unique<TransactionManager>(dataDir()); }
    ~FacadeFixture() { stop(); }

    QString dataDir() const { return app.appDir() + QStringLiteral("/data/"); }

    // Builds the facade (again, after stop(): an in-process restart keeps the order manager).
    TabletAdapter *start()
    {
        facade = std::make_unique<TabletAdapter>(nullptr, m_orders.get(), &control, loginClock);
        return facade.get();
    }
    // What the start-up code does after the event loop: the facade, then the stores.
    void stop()
    {
        facade.reset();
        QThreadPool::globalInstance()->waitForDone();
        delete epaper_stats;
        epaper_stats = nullptr;
        delete epaper_settings;
        epaper_settings = nullptr;
    }

    static QString setting(SettingsKeys key) { return (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)]; }
    static void setSetting(SettingsKeys key, const QString &value)
    {
        (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)] = value;
    }
    static QString statistic(StatisticsKeys key)
    {
        return epaper_stats->value(STATISTICS_KEYS_TO_STR.value(key)).toString();
    }

    TransactionManager *orders() const { return m_orders.get(); }

    TempAppDir app;
    RecordingProcessControl control;
    // The clock of the login and unlock waits of the facades start() builds (the device's when
    // null); it outlives them.
    const LoginClock *loginClock = nullptr;
    std::unique_ptr<TabletAdapter> facade;

private:
    std::unique_ptr<TransactionManager> m_orders;
};
