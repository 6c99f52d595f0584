#include "childprocess.h"
#include "filebytes.h"
#include "heldchannellocks.h"
#include "privatebus.h"
#include "tabletservice.h"
#include "tempappdir.h"
#include "vardeonipc.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// How many processes are attached to the segment that Qt makes for key; 0 when there is none.
int attachCount(const QString &key)
{
    const key_t nativeKey
        = ::ftok(QFile::encodeName(qtKeyFile(QStringLiteral("qipc_sharedmemory_"), key)).constData(), 'Q');
    const int id = nativeKey == key_t(-1) ? -1 : ::shmget(nativeKey, 0, 0);
    shmid_ds info {};
    return id != -1 && ::shmctl(id, IPC_STAT, &info) == 0 ? int(info.shm_nattch) : 0;
}

} // namespace

// The built program started as the tablet starts it, beside the updater, while the locks of the
// updater channel stay taken (an updater stopped while it held them, or semaphores left at 0).
class TestHeldUpdaterLocks : public QObject
{
    Q_OBJECT

private slots:
    void quitEndsTheProgram();
};

// The updater has written a message and a percentage, and every lock of the channel is held:
// the program keeps running, says so in its log, and a quit over D-Bus still ends it within a
// few seconds.
void TestHeldUpdaterLocks::quitEndsTheProgram()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    const QString program = installTabletProgram(app);
    QVERIFY(!program.isEmpty());
    QVERIFY(QDir().mkpath(app.deviceRoot() + QStringLiteral("/tmp")));
    QVERIFY(QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev")));
    QVERIFY(writeFileBytes(app.deviceRoot() + QStringLiteral("/dev/fb0"), QByteArray()));
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    const QString clientName = QStringLiteral("held-updater-locks");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), clientName);
    const auto disconnect = qScopeGuard([&clientName] { QDBusConnection::disconnectFromBus(clientName); });
    QVERIFY(client.isConnected());
    const QString service = QStringLiteral("com.olvenra.vardeon");

    LineProcess updater(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(updater.start());
    QCOMPARE(
        updater.ask(QStringLiteral(R"(send {"command":1,"message":"downloading"})")), QStringLiteral("sent"));
    QCOMPARE(updater.ask(QStringLiteral(R"(percent {"command":1,"message":12})")), QStringLiteral("sent"));
    HeldChannelLocks held({ QStringLiteral("VardeonUpdater"), QStringLiteral("VardeonUpdaterPercent"),
        QStringLiteral("Vardeon"), QStringLiteral("VardeonPercent") });
    QVERIFY(held.isHeld());

    QProcess tablet;
    QProcessEnvironment environment = tabletServiceEnvironment(app, bus.address());
    // The tablet has no TMPDIR (the channel's keys lie in /tmp); here they lie in the test's own
    // temporary folder, which the updater and the held locks use as well.
    environment.insert(QStringLiteral("TMPDIR"), QDir::tempPath());
    tablet.setProcessEnvironment(environment);
    tablet.start(program, QStringList());
    QVERIFY(tablet.waitForStarted());
    const auto endTablet = qScopeGuard([&tablet] {
        if (tablet.state() != QProcess::NotRunning) {
            tablet.kill();
            tablet.waitForFinished(10000);
        }
    });
    // Running, and its back end reads the updater's message: attached to its segment beside
    // the updater, it waits for the lock.
    const QString updaterSegment = generateKeyHash(
        QStringLiteral("VardeonUpdater"), QStringLiteral("_ipcMemKey"), QCryptographicHash::Sha1);
    QCOMPARE(attachCount(updaterSegment), 1);
    QTRY_VERIFY2_WITH_TIMEOUT(attachCount(updaterSegment) == 2 || tablet.state() == QProcess::NotRunning,
        qPrintable(app.logText()), 60000);
    QVERIFY2(tablet.state() == QProcess::Running,
        qPrintable(QString::fromLocal8Bit(tablet.readAllStandardError()) + app.logText()));
    QTRY_VERIFY_WITH_TIMEOUT(client.interface()->isServiceRegistered(service).value(), 30000);

    QElapsedTimer sinceQuit;
    sinceQuit.start();
    QCOMPARE(client
                 .call(QDBusMessage::createMethodCall(
                           service, QStringLiteral("/"), service, QStringLiteral("quit")),
                     QDBus::Block, 10000)
                 .type(),
        QDBusMessage::ReplyMessage);
    if (!tablet.waitForFinished(10000))
        QFAIL(qPrintable(QStringLiteral("still running 10 s after the quit; its log ends with:\n")
            + app.logText().right(1500)));
    qInfo() << "ended" << sinceQuit.elapsed() << "ms after the quit";
    QCOMPARE(tablet.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tablet.exitCode(), 0);
    const QString log = app.logText();
    QVERIFY2(log.contains(QStringLiteral("IPC Vardeon the lock of VardeonUpdater was not had within")),
        qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("RMBackEnd::~RMBackEnd() finished")), qPrintable(log));

    // The message the locks held back is still there for the next start.
    held.release();
    VardeonIPC channel(QStringLiteral("VardeonUpdater"), QStringLiteral("Vardeon"));
    QCOMPARE(channel.IPCRead(true), QStringLiteral(R"({"command":1,"message":"downloading"})"));
}

QTEST_GUILESS_MAIN(TestHeldUpdaterLocks)
#include "tst_heldupdaterlocks.moc"
