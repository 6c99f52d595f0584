#include "childprocess.h"
#include "vardeonguard.h"
#include "vocabulary.h"

#include <QProcess>
#include <QSharedMemory>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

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
    void leftoverNamedByNewKeyFileIsCleared();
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

void TestGuard::leftoverNamedByNewKeyFileIsCleared()
{
    // Qt names a segment after its key file's inode. A killed holder's segment stays; once its
    // key file is gone (a temporary folder cleared), the next key file given the same inode,
    // which file systems readily hand out again, names that segment.
    const QString keyFile
        = QSharedMemory(generateKeyHash(GuardKey, QStringLiteral("_sharedMemKey"), QCryptographicHash::Sha1))
              .nativeKey();
    {
        LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
        QVERIFY(holder.start());
        QCOMPARE(holder.readLine(), QStringLiteral("claimed"));
        ::kill(pid_t(holder.process().processId()), SIGKILL);
        QVERIFY(holder.process().waitForFinished(10000));
    }
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &before), 0);
    QVERIFY(QFile::remove(keyFile));

    VardeonGuard next(GuardKey);
    QVERIFY(next.tryToRun());
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &after), 0);
    if ((after.st_ino & 0xffff) != (before.st_ino & 0xffff))
        qInfo() << "the new key file got another inode: the leftover segment was not named again";
}

QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
