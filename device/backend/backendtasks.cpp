/*
 * Keeps a mutex-guarded count of running tasks; end() wakes every waiter when the count drops to
 * zero.
 */
#include "backendtasks.h"

#include <QMutexLocker>

void BackEndTasks::waitForAll()
{
    QMutexLocker locker(&m_mutex);
    // The loop re-checks the count, because a wait can wake spuriously or another task can begin
    // first.
    while (m_running > 0)
        m_idle.wait(&m_mutex);
}

int BackEndTasks::running() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}

void BackEndTasks::begin()
{
    QMutexLocker locker(&m_mutex);
    ++m_running;
}

void BackEndTasks::end()
{
    QMutexLocker locker(&m_mutex);
    if (--m_running == 0)
        m_idle.wakeAll();
}
