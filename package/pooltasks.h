#pragma once

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <functional>
#include <type_traits>
#include <utility>

// The background work of one object on the global thread pool, side by side. The object holds a
// PoolTasks member and calls waitForAll() in its destructor, before anything the tasks use is
// gone (the member's own destructor waits as well). Writes into the data folder do not come here:
// they go to the folder's writes (FileWrites), which keep each file's order and whose stop() before
// the folder is removed keeps them all off it (a new page's files too, see PageFileSync). The order
// manager's page renders (PageRenderer) write their images from here; their own stopWriting() is
// called in the same step.
class PoolTasks
{
public:
    PoolTasks() = default;
    ~PoolTasks();
    PoolTasks(const PoolTasks &) = delete;
    PoolTasks &operator=(const PoolTasks &) = delete;

    // Runs task on the pool; dropped after stop().
    void run(std::function<void()> task);

    // Runs work on the pool, then done with its result (if any) queued on context's thread, so
    // only that thread ever sees it. done is dropped when context is destroyed first: context
    // waits for its tasks before it goes.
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
    // The same, giving up at deadline: false when some still run.
    bool waitForAll(QDeadlineTimer deadline);
    // From now on tasks asked for are dropped, and those that have not begun yet are too; waits
    // at most maxMs for those under way. False (logged) when some still run.
    bool stop(int maxMs);
    // The tasks started and not yet ended.
    int running() const;

private:
    void finished();

    mutable QMutex m_mutex;
    QWaitCondition m_allDone;
    int m_running = 0;
    bool m_stopped = false;
};
