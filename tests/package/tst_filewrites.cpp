// The writes of one folder: per file the newest asked for lands last and never beside or before an
// older one; different files side by side; the stop before a removal drops what has not begun,
// refuses what comes later and waits a bounded time for what runs; the report of a group of writes.
#include "filewrites.h"
#include "heldpool.h"
#include "heldtasks.h"

#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

class TstFileWrites : public QObject
{
    Q_OBJECT

private slots:
    // Writes held at the runner (each one under way from the writes' side until the test runs
    // it): a second write of a file waits behind the first, a third replaces the second, another
    // file's write goes at once; what ran is the first, the other file's and the newest.
    void newestOfAFileLandsLastOthersGoBeside()
    {
        HeldTasks held;
        const FileWrites writes(held.runner());
        QStringList ran;
        const auto write = [&ran](const QString &what) { return [&ran, what] { ran << what; }; };
        QVERIFY(writes.put(QStringLiteral("a"), write(QStringLiteral("a1"))));
        QVERIFY(writes.put(QStringLiteral("a"), write(QStringLiteral("a2"))));
        QVERIFY(writes.put(QStringLiteral("a"), write(QStringLiteral("a3"))));
        QCOMPARE(held.tasks.size(), 1); // nothing of "a" beside its first write
        QVERIFY(writes.put(QStringLiteral("b"), write(QStringLiteral("b1"))));
        QCOMPARE(held.tasks.size(), 2); // another file's write is not held back
        QVERIFY(writes.busy(QStringLiteral("a")));

        held.tasks.takeFirst()(); // a1 ends: a3 is handed on
        QCOMPARE(ran, QStringList { QStringLiteral("a1") });
        QCOMPARE(held.tasks.size(), 2);
        held.runAll();
        QCOMPARE(ran, (QStringList { QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a3") }));
        QVERIFY(writes.pending().isEmpty());
        QVERIFY(writes.waitForAll());
    }

    // On the writes' own threads: a write that has begun and is held does not hold another file's
    // back; a newer write of its file asked for meanwhile runs once it has ended, not beside it.
    void aHeldWriteHoldsOnlyItsFile()
    {
        const FileWrites writes;
        QSemaphore begun;
        QSemaphore release;
        const auto releaseHeld = qScopeGuard([&release] { release.release(); });
        QMutex mutex;
        QStringList ran;
        writes.put(QStringLiteral("held"), [&] {
            begun.release();
            release.acquire();
            QMutexLocker locker(&mutex);
            ran << QStringLiteral("older");
        });
        begun.acquire();
        writes.put(QStringLiteral("held"), [&] {
            QMutexLocker locker(&mutex);
            ran << QStringLiteral("newer");
        });
        QAtomicInt others;
        for (int i = 0; i < 3; ++i)
            writes.put(QStringLiteral("other%1").arg(i), [&others] { others.fetchAndAddOrdered(1); });
        QTRY_COMPARE(others.loadAcquire(), 3);
        QCOMPARE(writes.pending(), QStringList { QStringLiteral("held") });
        {
            QMutexLocker locker(&mutex);
            QVERIFY(ran.isEmpty());
        }
        release.release();
        QVERIFY(writes.waitForAll());
        QCOMPARE(ran, (QStringList { QStringLiteral("older"), QStringLiteral("newer") }));
    }

    // A file that the next step waits for is not queued behind a bulk of other files: with the
    // threads busy, it is the first write to begin once one thread is free.
    void bulkWritesGiveTheirTurnToOthers()
    {
        const FileWrites writes;
        QMutex mutex;
        QStringList begun;
        const auto write = [&](const QString &what) {
            return [&, what] {
                QMutexLocker locker(&mutex);
                begun << what;
            };
        };
        HeldPool held(FileWrites::threads());
        for (int i = 0; i < 100; ++i)
            writes.put(
                QStringLiteral("bulk%1").arg(i), write(QStringLiteral("bulk")), FileWrites::Turn::Bulk);
        writes.put(QStringLiteral("next"), write(QStringLiteral("next")));
        held.release(1);
        QTRY_VERIFY(!writes.busy(QStringLiteral("next")));
        held.release();
        QVERIFY(writes.waitForAll());
        QCOMPARE(begun.size(), 101);
        QCOMPARE(begun.first(), QStringLiteral("next"));
    }

    // The stop before a removal, with one write running, one waiting behind it and one handed to
    // the runner but not begun: the running one is awaited no longer than the bound (and the stop
    // says so), the others never run, and nothing asked for afterwards does.
    void stopDropsWhatHasNotBegun()
    {
        QList<std::function<void()>> queued; // handed to the threads, not begun
        const FileWrites writes([&queued](std::function<void()> task) { queued << std::move(task); });
        QStringList ran;
        QMutex mutex;
        const auto write = [&](const QString &what) {
            return [&, what] {
                QMutexLocker locker(&mutex);
                ran << what;
            };
        };
        QSemaphore begun;
        QSemaphore release;
        const auto releaseHeld = qScopeGuard([&release] { release.release(); });
        writes.put(QStringLiteral("running"), [&] {
            begun.release();
            release.acquire();
            QMutexLocker locker(&mutex);
            ran << QStringLiteral("running");
        });
        writes.put(QStringLiteral("running"), write(QStringLiteral("waiting")));
        writes.put(QStringLiteral("queued"), write(QStringLiteral("queued")));
        QCOMPARE(queued.size(), 2);
        QThread *thread = QThread::create(queued.takeFirst());
        thread->start();
        begun.acquire();

        QVERIFY(!writes.stop(50)); // the running write is still held
        QVERIFY(!writes.put(QStringLiteral("later"), write(QStringLiteral("later"))));
        release.release();
        thread->wait();
        delete thread;
        while (!queued.isEmpty())
            queued.takeFirst()();
        QVERIFY(writes.stop(50));
        QVERIFY(writes.pending().isEmpty());
        QCOMPARE(ran, QStringList { QStringLiteral("running") });
    }

    // A ticket reports once on its context's thread when the last write holding it has gone,
    // whether it ran or was replaced by a newer write; never after its context was forgotten.
    void ticketReportsWhenItsWritesHaveGone()
    {
        HeldTasks held;
        const FileWrites writes(held.runner());
        QObject context;
        int reports = 0;
        {
            const FileWrites::Ticket ticket = writes.ticket(&context, [&reports] { ++reports; });
            writes.put(QStringLiteral("a"), [ticket] {});
            writes.put(QStringLiteral("a"), [ticket] {}); // waits behind the first
            writes.put(QStringLiteral("a"), [] {}); // replaces the second: its share goes
            writes.put(QStringLiteral("b"), [ticket] {});
        }
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);
        held.tasks.takeFirst()(); // the first of "a"
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0); // "b" still holds a share
        held.runAll();
        QCOMPARE(reports, 0); // queued on the context's thread, not run on the writer's
        QTRY_COMPARE(reports, 1);

        {
            const FileWrites::Ticket ticket = writes.ticket(&context, [&reports] { ++reports; });
            writes.put(QStringLiteral("c"), [ticket] {});
        }
        writes.forget(&context);
        held.runAll();
        QCoreApplication::processEvents();
        QCOMPARE(reports, 1);
    }

    // A batch is worked out on the runner, not by the caller, and its writes rank as asked for
    // when it was handed over: it replaces a write of a file waiting from before, gives way to a
    // write asked for or a file settled after it, and a write "only when idle" gives way to any
    // write of its file on its way.
    void batchRanksAsHandedOver()
    {
        HeldTasks held;
        const FileWrites writes(held.runner());
        QStringList ran;
        const auto write = [&ran](const QString &what) { return [&ran, what] { ran << what; }; };
        writes.put(QStringLiteral("busy"), write(QStringLiteral("busy")));
        writes.put(QStringLiteral("before"), write(QStringLiteral("before-1")));
        writes.put(QStringLiteral("before"), write(QStringLiteral("before-2"))); // waits
        bool listed = false;
        QVERIFY(writes.putBatch([&] {
            listed = true;
            const auto item = [&](const QString &file, bool onlyWhenIdle = false) {
                return FileWrites::Item { file, write(QStringLiteral("batch-") + file), onlyWhenIdle };
            };
            return FileWrites::Items { item(QStringLiteral("before")), item(QStringLiteral("after")),
                item(QStringLiteral("settled")), item(QStringLiteral("busy"), true),
                item(QStringLiteral("new")) };
        }));
        const int batchTask = held.tasks.size() - 1;
        writes.put(QStringLiteral("after"), write(QStringLiteral("after")));
        QVERIFY(writes.settle(QStringLiteral("settled")));
        QVERIFY(!listed);
        QVERIFY(!writes.waitForAll(0));

        held.runFrom(batchTask); // the batch, then what it and the later writes hand on
        QVERIFY(listed);
        QCOMPARE(ran, (QStringList { QStringLiteral("after"), QStringLiteral("batch-new") }));
        held.runAll();
        QCOMPARE(ran,
            (QStringList { QStringLiteral("after"), QStringLiteral("batch-new"), QStringLiteral("busy"),
                QStringLiteral("before-1"), QStringLiteral("batch-before") }));
        QVERIFY(writes.waitForAll(0));
    }

    // A batch not worked out by the stop is dropped whole (its ticket still reports); one handed
    // over after the stop is refused and never worked out.
    void stopDropsABatchNotListedYet()
    {
        HeldTasks held;
        const FileWrites writes(held.runner());
        QObject context;
        int reports = 0;
        bool ran = false;
        {
            const FileWrites::Ticket ticket = writes.ticket(&context, [&reports] { ++reports; });
            QVERIFY(writes.putBatch([&ran, ticket] {
                return FileWrites::Items { { QStringLiteral("a"), [&ran, ticket] { ran = true; } } };
            }));
        }
        QVERIFY(writes.stop(0));
        bool listed = false;
        QVERIFY(!writes.putBatch([&listed] {
            listed = true;
            return FileWrites::Items();
        }));
        held.runAll();
        QVERIFY(!ran);
        QVERIFY(!listed);
        QVERIFY(writes.pending().isEmpty());
        QTRY_COMPARE(reports, 1);
    }

    // A runner that drops a batch unrun (a pool going away) leaves nothing to wait for.
    void batchDroppedByItsRunnerIsNotAwaited()
    {
        const FileWrites writes([](std::function<void()>) {});
        QVERIFY(writes.putBatch([] { return FileWrites::Items(); }));
        QVERIFY(writes.waitForAll(0));
        QVERIFY(writes.put(QStringLiteral("a"), [] {}));
    }
};

QTEST_GUILESS_MAIN(TstFileWrites)
#include "tst_filewrites.moc"
