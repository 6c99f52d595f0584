#include "childprocess.h"
#include "vardeonguard.h"

#include <QProcess>
#include <QtTest>

#include <signal.h>

namespace {
const QString GuardKey = QStringLiteral("VardeonApplication");
} // namespace

class TestGuard : public QObject
{
    Q_OBJECT

private slots:
    void secondGuardIsRefused();
    void secondApplicationExitsZero();
    void guardOfKilledProcessIsCleared();
};

void TestGuard::secondGuardIsRefused()
{
    VardeonGuard first(GuardKey);
    QVERIFY(first.tryToRun());
    VardeonGuard second(GuardKey);
    QVERIFY(second.isAnotherRunning());
    QVERIFY(!second.tryToRun());
    // The refused guard leaves the running one's claim in place.
    QVERIFY(VardeonGuard(GuardKey).isAnotherRunning());
    first.release();
    QVERIFY(!VardeonGuard(GuardKey).isAnotherRunning());
}

void TestGuard::secondApplicationExitsZero()
{
    LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
    QVERIFY(holder.start());
    QCOMPARE(holder.readLine(), QStringLiteral("claimed"));

    QProcess second;
    second.start(qEnvironmentVariable("VARDEON_BINARY"), QStringList());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains(
        "another instance of application is running, make sure it is closed"));

    // The first instance still holds the guard.
    QVERIFY(VardeonGuard(GuardKey).isAnotherRunning());
}

void TestGuard::guardOfKilledProcessIsCleared()
{
    {
        LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
        QVERIFY(holder.start());
        QCOMPARE(holder.readLine(), QStringLiteral("claimed"));
        ::kill(pid_t(holder.process().processId()), SIGKILL);
        QVERIFY(holder.process().waitForFinished(10000));
        QCOMPARE(holder.process().exitStatus(), QProcess::CrashExit);
    }
    VardeonGuard next(GuardKey);
    QVERIFY(next.tryToRun());
}

QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
