/*
 * Gives back end parts their shared services on the test thread: the fixture owns the task pool,
 * timers and blockOperations flag, and shares the runner.
 */
#include "partsfixture.h"

#include "epaperstats.h"
#include "rmusersettings.h"

#include <QCoreApplication>

PartsFixture::PartsFixture()
    : m_device(m_env.app())
    , m_runner(std::make_shared<CannedRunner>())
{
    if (!m_device.install())
        qFatal("the fake device tools could not be installed");
}

PartsFixture::~PartsFixture()
{
    m_tasks.waitForAll();
}

BackEndServices PartsFixture::services()
{
    BackEndServices services;
    services.runner = m_runner;
    services.tasks = &m_tasks;
    services.timers = &m_timers;
    // Points at the public flag, so a test can change it after the parts are built.
    services.blockOperations = &blockOperations;
    return services;
}

void PartsFixture::settle()
{
    // Delivering results can start new tasks, so the loop repeats until none are running.
    do {
        m_tasks.waitForAll();
        QCoreApplication::sendPostedEvents();
    } while (m_tasks.running() > 0);
}
