// Background tasks of one owner: side by side, the owner's wait for all of them (also with a
// deadline), and the stop that drops what has not begun.
#include "pooltasks.h"

#include <QAtomicInt>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <memory>

class TstPoolTasks : public QObject
{
    Q_OBJECT

private slots:
    // Side by side, a held task does not hold the others back.
    void runsBesideAHeldTask()
    {
        QSemaphore release;
        PoolTasks tasks;
        // The held task ends however the test ends, so the owner's wait does too.
        const auto releaseHeld = qScopeGuard([&release] { release.release(); });
        tasks.run([&release] { release.acquire(); });
        for (int i = 0; i < 3; ++i)
            tasks.run([] {});
        QTRY_COMPARE(tasks.running(), 1);
        release.release();
        tasks.waitForAll();
        QCOMPARE(tasks.running(), 0);
    }

    // An owner destroyed right after asking: its destructor waits for every task, queued ones
    // included, and nothing of it is touched afterwards (the sanitizer build checks the latter).
    void ownerGoesRightAfterItsTasks()
    {
        QAtomicInt done;
        for (int round = 0; round < 200; ++round) {
            auto tasks = std::make_unique<PoolTasks>();
            for (int i = 0; i < 3; ++i)
                tasks->run([&done] { done.fetchAndAddOrdered(1); });
            tasks.reset();
            QCOMPARE(done.loadAcquire(), 3 * (round + 1));
        }
    }

    // A stop while a task runs: the stop waits no longer than its bound and says so; tasks asked
    // for afterwards never run.
    void stopIsBoundedAndRefusesLaterTasks()
    {
        QSemaphore release;
        QSemaphore begun;
        QAtomicInt later;
        PoolTasks tasks;
        const auto releaseHeld = qScopeGuard([&release] { release.release(); });
        tasks.run([&] {
            begun.release();
            release.acquire();
        });
        begun.acquire();
        QVERIFY(!tasks.stop(50));
        tasks.run([&later] { later.fetchAndAddOrdered(1); });
        release.release();
        tasks.waitForAll();
        QCOMPARE(later.loadAcquire(), 0);
        QVERIFY(tasks.stop(50));
    }

    // A wait with a deadline gives up on a held task at the deadline, drops nothing, and
    // answers true once every task has ended.
    void waitWithADeadlineGivesUp()
    {
        QSemaphore release;
        QSemaphore begun;
        QAtomicInt ran;
        PoolTasks tasks;
        const auto releaseHeld = qScopeGuard([&release] { release.release(); });
        tasks.run([&] {
            begun.release();
            release.acquire();
            ran.fetchAndAddOrdered(1);
        });
        begun.acquire();
        QVERIFY(!tasks.waitForAll(QDeadlineTimer(50)));
        QCOMPARE(tasks.running(), 1);
        tasks.run([&ran] { ran.fetchAndAddOrdered(1); });
        release.release();
        QVERIFY(tasks.waitForAll(QDeadlineTimer(60000)));
        QCOMPARE(ran.loadAcquire(), 2);
    }
};

QTEST_GUILESS_MAIN(TstPoolTasks)
#include "tst_pooltasks.moc"
