#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

// Holds the global thread pool: each of its threads waits until release() (or the destructor),
// so nothing handed to the pool meanwhile runs. The moment between a call on the GUI thread and
// its work on the pool (a file written there), made to last for code that takes the pool as it is.
class HeldPool
{
public:
    HeldPool()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            // The waiting threads share the semaphores: they may still be leaving them when the
            // holder is gone.
            QThreadPool::globalInstance()->start([gates = m_gates] {
                gates->started.release();
                gates->open.acquire();
            });
        }
        m_gates->started.acquire(m_threads);
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;

    // Lets the pool run what it was given meanwhile.
    void release()
    {
        if (m_held) {
            m_held = false;
            m_gates->open.release(m_threads);
        }
    }

private:
    struct Gates
    {
        QSemaphore started;
        QSemaphore open;
    };
    const int m_threads;
    const std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    bool m_held = true;
};
