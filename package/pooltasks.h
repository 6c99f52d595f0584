#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <type_traits>
#include <utility>

// The background work of one object on the global thread pool. The object holds a PoolTasks
// member and calls waitForAll() in its destructor, before anything the tasks use is gone (the
// member's own destructor waits as well).
class PoolTasks
{
public:
    // Any: tasks run at once, side by side. OneAfterAnother: each task starts when the one asked
    // for before it has ended, so tasks that write the same files land in the order asked.
    enum class Order { Any, OneAfterAnother };

    explicit PoolTasks(Order order = Order::Any);
    ~PoolTasks();
    PoolTasks(const PoolTasks &) = delete;
    PoolTasks &operator=(const PoolTasks &) = delete;

    // Runs task on the pool.
    void run(std::function<void()> task);

    // Runs work on the pool, then done with its result (if any) queued on context's thread, so
    // only that thread ever sees it (one after another: in the order asked). done is dropped when
    // context is destroyed first: context waits for its tasks before it goes.
    template<typename Work, typename Done> void post(QObject *context, Work work, Done done)
    {
        run([context, work = std::move(work), done = std::move(done)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Work &>>) {
                work();
                QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(
                    context, [done = std::move(done), result = work()]() mutable { done(std::move(result)); },
                    Qt::QueuedConnection);
            }
        });
    }

    // Returns once every task started so far has ended.
    void waitForAll();
    // The tasks started and not yet ended.
    int running() const;

private:
    void finished();
    // One after another: runs the waiting tasks until none is left.
    void runWaiting();

    const Order m_order;
    mutable QMutex m_mutex;
    QWaitCondition m_allDone;
    int m_running = 0;
    std::deque<std::function<void()>> m_waiting;
    bool m_draining = false;
};
