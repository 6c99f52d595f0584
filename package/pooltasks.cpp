#include "pooltasks.h"

#include <QThreadPool>

PoolTasks::PoolTasks(Order order)
    : m_order(order)
{
}

PoolTasks::~PoolTasks()
{
    waitForAll();
}

void PoolTasks::run(std::function<void()> task)
{
    QMutexLocker locker(&m_mutex);
    ++m_running;
    if (m_order == Order::Any) {
        locker.unlock();
        QThreadPool::globalInstance()->start([this, task = std::move(task)]() mutable {
            task();
            task = nullptr;
            finished();
        });
        return;
    }
    m_waiting.push_back(std::move(task));
    if (m_draining)
        return;
    m_draining = true;
    locker.unlock();
    QThreadPool::globalInstance()->start([this] { runWaiting(); });
}

void PoolTasks::runWaiting()
{
    QMutexLocker locker(&m_mutex);
    while (!m_waiting.empty()) {
        std::function<void()> task = std::move(m_waiting.front());
        m_waiting.pop_front();
        locker.unlock();
        task();
        // What the task holds goes before it counts as ended: a waiter may then destroy its owner.
        task = nullptr;
        locker.relock();
        --m_running;
    }
    // Nothing of this object is touched once the lock goes: the last waiter may then destroy it.
    m_draining = false;
    if (m_running == 0)
        m_allDone.wakeAll();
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

int PoolTasks::running() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}
