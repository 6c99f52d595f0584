#pragma once

#include "backendservices.h"
#include "cannedrunner.h"
#include "epaperstats.h"
#include "fakedevice.h"
#include "orderstestenv.h"

#include <QObject>

#include <memory>

// The services the parts of the back end share, on the test's own thread: a part made with
// parent() lives there, so its pool tasks hand their results back through the test's event
// loop, one part at a time and without the back end's timers and first calls.
class PartsFixture
{
public:
    PartsFixture();
    // Waits for the tasks still running before the parts go.
    ~PartsFixture();

    BackEndServices services();
    QObject *parent() { return &m_parts; }
    // Runs the tasks to their end and delivers their results (and those of the tasks these
    // started), so that everything asked so far has happened.
    void settle();

    CannedRunner &runner() const { return *m_runner; }
    const FakeDevice &device() const { return m_device; }
    const OrdersTestEnv &env() const { return m_env; }
    BackEndTimers &timers() { return m_timers; }
    bool blockOperations = false;

private:
    OrdersTestEnv m_env;
    FakeDevice m_device;
    std::shared_ptr<CannedRunner> m_runner;
    PoolTasks m_tasks;
    BackEndTimers m_timers;
    QObject m_parts;
};
