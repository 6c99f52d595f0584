#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

// Occupies every thread of a pool until release() (or its own end): what is started on the pool
// meanwhile waits, as behind a disk that stopped answering.
class HeldPool
{
public:
    explicit HeldPool(QThreadPool *pool = QThreadPool::globalInstance())
        : m_threads(pool->maxThreadCount())
        , m_gates(std::make_shared<Gates>())
    {
        for (int i = 0; i < m_threads; ++i) {
            // The gates belong to the holders as well: they may still be leaving them when this
            // object has gone.
            pool->start([gates = m_gates] {
                gates->holding.release();
                gates->released.acquire();
            });
        }
        m_gates->holding.acquire(m_threads);
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;

    // Lets every held thread go, or only count of them.
    void release(int count = -1)
    {
        const int going = count < 0 ? m_threads - m_released : qMin(count, m_threads - m_released);
        m_gates->released.release(going);
        m_released += going;
    }

private:
    struct Gates
    {
        QSemaphore holding;
        QSemaphore released;
    };
    const int m_threads;
    std::shared_ptr<Gates> m_gates;
    int m_released = 0;
};
