#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>
#include <type_traits>
#include <utility>

// The back end's pool tasks: each one runs on Qt's global thread pool and hands its result
// back by a queued call on the thread of a context object, so only that thread ever sees it.
// The tasks are counted, so that their owner can wait until none is left running.
class BackEndTasks
{
public:
    BackEndTasks() = default;
    BackEndTasks(const BackEndTasks &) = delete;
    BackEndTasks &operator=(const BackEndTasks &) = delete;

    // Runs work() on the pool, then done(result) queued on context's thread.
    template<typename Work, typename Done> void post(QObject *context, Work work, Done done)
    {
        using Result = std::invoke_result_t<Work>;
        begin();
        QThreadPool::globalInstance()->start([this, context, work = std::move(work),
                                                 done = std::move(done)]() mutable {
            Result result = work();
            QMetaObject::invokeMethod(
                context,
                [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
                Qt::QueuedConnection);
            end();
        });
    }

    // Blocks until every posted task has ended (those posted meanwhile included).
    void waitForAll();
    int running() const;

private:
    void begin();
    void end();

    mutable QMutex m_mutex;
    QWaitCondition m_idle;
    int m_running = 0;
};
