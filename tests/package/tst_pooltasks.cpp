// Background tasks of one owner: side by side, or one after another in the order asked, and the
// owner's wait for all of them.
#include "pooltasks.h"

#include <QAtomicInt>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QVector>
#include <QtTest>

#include <memory>

class TstPoolTasks : public QObject
{
    Q_OBJECT

private slots:
    // The first task holds until every other one is asked for: none of them overtakes it, none
    // runs beside another, and their results reach the owner's thread in the same order.
    void oneAfterAnotherKeepsTheOrderAsked()
    {
        PoolTasks tasks(PoolTasks::Order::OneAfterAnother);
        QSemaphore allAsked;
        QMutex mutex;
        QVector<int> ran;
        QVector<int> delivered;
        QAtomicInt running;
        int mostAtOnce = 0;
        QObject context;
        constexpr int kTasks = 20;
        for (int i = 0; i < kTasks; ++i) {
            tasks.post(
                &context,
                [&, i] {
                    const int now = running.fetchAndAddOrdered(1) + 1;
                    if (i == 0)
                        allAsked.acquire();
                    {
                        QMutexLocker locker(&mutex);
                        ran << i;
                        mostAtOnce = qMax(mostAtOnce, now);
                    }
                    running.fetchAndAddOrdered(-1);
                    return i;
                },
                [&delivered](int i) { delivered << i; });
        }
        QCOMPARE(tasks.running(), kTasks);
        allAsked.release();
        tasks.waitForAll();
        QCOMPARE(tasks.running(), 0);
        QVector<int> expected;
        for (int i = 0; i < kTasks; ++i)
            expected << i;
        QCOMPARE(ran, expected);
        QCOMPARE(mostAtOnce, 1);
        QTRY_COMPARE(delivered, expected);
    }

    // Side by side, a held task does not hold the others back.
    void anyOrderRunsBesideAHeldTask()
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
        QFETCH(bool, oneAfterAnother);
        const auto order = oneAfterAnother ? PoolTasks::Order::OneAfterAnother : PoolTasks::Order::Any;
        QAtomicInt done;
        for (int round = 0; round < 200; ++round) {
            auto tasks = std::make_unique<PoolTasks>(order);
            for (int i = 0; i < 3; ++i)
                tasks->run([&done] { done.fetchAndAddOrdered(1); });
            tasks.reset();
            QCOMPARE(done.loadAcquire(), 3 * (round + 1));
        }
    }
    void ownerGoesRightAfterItsTasks_data()
    {
        QTest::addColumn<bool>("oneAfterAnother");
        QTest::newRow("side by side") << false;
        QTest::newRow("one after another") << true;
    }
};

QTEST_GUILESS_MAIN(TstPoolTasks)
#include "tst_pooltasks.moc"
