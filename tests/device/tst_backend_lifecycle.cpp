/*
 * Checks that an RMBackEnd gets its own running thread, that queued calls run there, and that
 * deleting it destroys that thread.
 */
#include "rmbackend.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

class TestBackEndLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void livesOnItsOwnThreadUntilDestroyed();
};

void TestBackEndLifecycle::livesOnItsOwnThreadUntilDestroyed()
{
    auto *backEnd = new RMBackEnd(nullptr);
    QThread *thread = backEnd->thread();
    QVERIFY(thread != QThread::currentThread());
    QVERIFY(thread->isRunning());

    // A queued call runs on the back end's thread.
    QThread *ranOn = nullptr;
    // The blocking connection waits for the lambda, so ranOn is set before the comparison.
    QMetaObject::invokeMethod(
        backEnd, [&ranOn] { ranOn = QThread::currentThread(); }, Qt::BlockingQueuedConnection);
    QCOMPARE(ranOn, thread);

    // QPointer becomes null once the thread is destroyed, so no dangling pointer is read.
    QPointer<QThread> watched(thread);
    delete backEnd;
    QVERIFY(watched.isNull());
}

QTEST_GUILESS_MAIN(TestBackEndLifecycle)
#include "tst_backend_lifecycle.moc"
