/*
 * Counts each task under the mutex before it reaches the global pool, and counts it off once it
 * has ended, so waitForAll() and stop() sleep on one condition until the count is zero. After
 * stop(), a task that was queued but not yet begun skips its work.
 */
#include "pooltasks.h"

#include <QThreadPool>
#include <QtDebug>

PoolTasks::~PoolTasks()
{
    waitForAll();
}

void PoolTasks::run(std::function<void()> task)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_stopped)
            return;
        ++m_running;
    }
    // A task that skips its work still reaches finished(), so the count taken above always drops
    // back.
    QThreadPool::globalInstance()->start([this, task = std::move(task)]() mutable {
        bool stopped = false;
        {
            QMutexLocker locker(&m_mutex);
            stopped = m_stopped;
        }
        if (!stopped)
            task();
        // What the task holds goes before it counts as ended: a waiter may then destroy its owner.
        task = nullptr;
        finished();
    });
}

void PoolTasks::finished()
{
    QMutexLocker locker(&m_mutex);
    if (--m_running == 0)
        m_allDone.wakeAll();
}

void PoolTasks::waitForAll()
{
    QMutexLocker locker(&m_mutex);
    while (m_running > 0)
        m_allDone.wait(&m_mutex);
}

bool PoolTasks::waitForAll(QDeadlineTimer deadline)
{
    QMutexLocker locker(&m_mutex);
    while (m_running > 0) {
        if (!m_allDone.wait(&m_mutex, deadline))
            return m_running == 0;
    }
    return true;
}

bool PoolTasks::stop(int maxMs)
{
    const QDeadlineTimer deadline(maxMs);
    QMutexLocker locker(&m_mutex);
    m_stopped = true;
    while (m_running > 0) {
        // The count is checked again after a timed-out wait, because the last task may have ended
        // just as the deadline passed.
        if (!m_allDone.wait(&m_mutex, deadline) && m_running > 0) {
            qWarning() << m_running << "background task(s) still under way after" << maxMs
                       << "ms, left to end on their own";
            return false;
        }
    }
    return true;
}

int PoolTasks::running() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}
