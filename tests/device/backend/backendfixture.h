#pragma once

#include "cannedrunner.h"
#include "epaperstats.h"
#include "fakedevice.h"
#include "localaddresses.h"
#include "orderstestenv.h"
#include "vocabulary.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class RMBackEnd;

// One device back end in a temporary application folder with its own settings and
// statistics stores and device root. Its commands go to a CannedRunner, which records them;
// with realCommands the runner passes every command it has no answer for to the real
// process runner, so the fake device's tools and scripts run.
class BackEndFixture
{
public:
    struct Options
    {
        bool realCommands = false;
        int shutdownPauseMs = 0;
        int sleepPauseMs = 0;
        int endWaitMs = 15000;
    };

    BackEndFixture();
    ~BackEndFixture();

    RMBackEnd *start();
    RMBackEnd *start(const Options &options);
    // Deletes the back end (the destructor waits for its tasks and its thread).
    void stop();
    RMBackEnd *backEnd() const { return m_backEnd; }

    // Runs f on the back end's thread, after everything queued there before, and returns
    // once it has run.
    void onBackEndThread(const std::function<void()> &f) const;
    // Returns once everything queued on the back end's thread so far has run.
    void drain() const
    {
        onBackEndThread([] {});
    }

    // The network interfaces the back end sees (none unless set).
    void setInterfaces(const QList<LocalAddresses::Interface> &interfaces);

    QString deviceRoot() const { return m_env.app().deviceRoot(); }
    const OrdersTestEnv &env() const { return m_env; }
    CannedRunner &runner() const { return *m_runner; }
    const FakeDevice &device() const { return m_device; }

    // Every program the back end started, if any, outside the device root's bin/ folder.
    QStringList programsOutsideBin() const;

private:
    OrdersTestEnv m_env;
    FakeDevice m_device;
    std::shared_ptr<CannedRunner> m_runner;
    RMBackEnd *m_backEnd = nullptr;
    std::shared_ptr<QMutex> m_interfacesMutex;
    std::shared_ptr<QList<LocalAddresses::Interface>> m_interfaces;
};
