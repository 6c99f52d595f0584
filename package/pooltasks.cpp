#include "pooltasks.h"

#include <QThreadPool>

PoolTasks::~PoolTasks()
{
    waitForAll();
}

void PoolTasks::run(std::function<void()> task)
{
    {
        QMutexLocker locker(&m_mutex);
        ++m_running;
    }
    QThreadPool::globalInstance()->start([this, task = std::move(task)] {
        task();
        QMutexLocker locker(&m_mutex);
        if (--m_running == 0)
            m_allDone.wakeAll();
    });
}

void PoolTasks::waitForAll()
{
    QMutexLocker locker(&m_mutex);
    while (m_running > 0)
        m_allDone.wait(&m_mutex);
}

int PoolTasks::running() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}
