/*
 * Checks how RMBackEnd relays messages to and from an updater process, using a fake updater run as
 * a LineProcess that answers one text command per line. Each test gets a fresh BackEndFixture and
 * fake updater from init(), and cleanup() stops both. Messages are placed on the channel with the
 * fake's "send" and "percent" commands. The back end reads them only when its watchdog slot runs,
 * which poll() triggers. Offers go the other way through the sendIPCMessage slot, and the fake's
 * "read" command returns whatever it has received after a "read:" prefix.
 */
#include "backendfixture.h"
#include "childprocess.h"
#include "heldchannellocks.h"
#include "logcapture.h"
#include "rmbackend.h"

#include <QtTest>

// The relay to the updater process, against the fake updater in a process of its own.
class TestBackEndUpdater : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messageIsActedOnOnce_data();
    void messageIsActedOnOnce();
    void percentage_data();
    void percentage();
    void offerReachesTheUpdater();
    void offerWaitsForTheLockUntilALaterPoll();
    void afterDeviceRestartingTheRelayStops();

private:
    // One poll of the channel, as the 1000 ms watchdog makes it, run to its end.
    void poll();

    std::unique_ptr<BackEndFixture> m_fixture;
    std::unique_ptr<LineProcess> m_updater;
    RMBackEnd *m_backEnd = nullptr;
};

// The back end is started before the fake updater. The updater's program path comes from the
// FAKE_UPDATER environment variable, and a failed start fails the test before it runs.
void TestBackEndUpdater::init()
{
    m_fixture = std::make_unique<BackEndFixture>();
    m_backEnd = m_fixture->start();
    m_updater = std::make_unique<LineProcess>(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(m_updater->start());
}

// The updater is dropped before the back end stops. The check for programs run outside bin comes
// after stop(), so it covers everything the back end ran during the test.
void TestBackEndUpdater::cleanup()
{
    m_updater.reset();
    m_fixture->stop();
    QCOMPARE(m_fixture->programsOutsideBin(), QStringList());
    m_fixture.reset();
}

// invokeMethod names the slot as a string, so it returns false, and QVERIFY fails, if the back end
// has no invokable of that name. The call is queued, so it runs only when drain() processes
// events, together with whatever it queues in turn. A failing QVERIFY here returns only from
// poll(), but the failure is still recorded.
void TestBackEndUpdater::poll()
{
    QVERIFY(QMetaObject::invokeMethod(m_backEnd, "onIPCWatchDogTimeout", Qt::QueuedConnection));
    m_fixture->drain();
}

// Each row gives the raw channel text and the command name expected in the log. "started" lists
// the boolean of each expected newVerDownloadStarted emission, and an empty "installed" means
// newVerInstalled must not fire. For example, command 1 gives one emission of true, command 2 one
// of false, and command 3 no download emission but the installed version. Command 1.5 and non-JSON
// text are both logged as MESSAGE_ONLY.
void TestBackEndUpdater::messageIsActedOnOnce_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("started");
    QTest::addColumn<QString>("installed");
    QTest::newRow("download started")
        << QStringLiteral(R"({"command":1,"message":"downloading 1.0.199"})")
        << QStringLiteral("DOWNLOAD_STARTED") << QVariantList { true } << QString();
    QTest::newRow("download failed") << QStringLiteral(R"({"command":2,"message":"no space"})")
                                     << QStringLiteral("DOWNLOAD_ERROR") << QVariantList { false }
                                     << QString();
    QTest::newRow("installed") << QStringLiteral(R"({"command":3,"message":"done","version":"1.0.199 MVP"})")
                               << QStringLiteral("UPDATE_INSTALLED") << QVariantList()
                               << QStringLiteral("1.0.199 MVP");
    QTest::newRow("update again: logged only")
        << QStringLiteral(R"({"command":4,"message":"retry later"})") << QStringLiteral("UPDATE_AGAIN")
        << QVariantList() << QString();
    QTest::newRow("command outside the table")
        << QStringLiteral(R"({"command":9,"message":"?"})") << QString() << QVariantList() << QString();
    QTest::newRow("command not a whole number")
        << QStringLiteral(R"({"command":1.5,"message":"?"})") << QStringLiteral("MESSAGE_ONLY")
        << QVariantList() << QString();
    QTest::newRow("not JSON") << QStringLiteral("UPDATE_AVAILABLE 1.0.199") << QStringLiteral("MESSAGE_ONLY")
                              << QVariantList() << QString();
}

// One message is sent and then three polls are run. The exact counts of 1 below show that the
// message is consumed on its first poll and not acted on again by the next two.
void TestBackEndUpdater::messageIsActedOnOnce()
{
    QFETCH(QString, message);
    QFETCH(QString, name);
    QFETCH(QVariantList, started);
    QFETCH(QString, installed);
    QSignalSpy startedSpy(m_backEnd, &RMBackEnd::newVerDownloadStarted);
    QSignalSpy installedSpy(m_backEnd, &RMBackEnd::newVerInstalled);
    LogCapture log;
    QCOMPARE(m_updater->ask(QStringLiteral("send ") + message), QStringLiteral("sent"));
    poll();
    poll();
    poll();

    QVariantList startedValues;
    // Collects the first argument of every emission in order, so both the number of emissions and
    // their values are compared at once.
    for (const QList<QVariant> &emission : startedSpy)
        startedValues << emission.at(0);
    QCOMPARE(startedValues, started);
    QCOMPARE(installedSpy.count(), installed.isEmpty() ? 0 : 1);
    if (!installed.isEmpty())
        QCOMPARE(installedSpy.at(0).at(0).toString(), installed);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("RMBackEnd::IPC command received:")), 1);
    // The name of the command, empty for a number outside the table.
    QVERIFY(log.messages().contains(QStringLiteral("RMBackEnd::IPC command received: ") + name));
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("RMBackEnd::IPC message received:")), 1);
}

// Progress messages carry a number in "message". In the string row, "42.5" is emitted and logged
// as 0 rather than parsed. Command 0 is only logged, and newVersionProgress stays silent.
void TestBackEndUpdater::percentage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariantList>("progress");
    QTest::addColumn<QString>("logged");
    QTest::newRow("download percentage")
        << QStringLiteral(R"({"command":1,"message":42.5})") << QVariantList { 42.5 }
        << QStringLiteral("DOWNLOAD_PERCENTAGE = 42.5");
    QTest::newRow("percentage written as a string")
        << QStringLiteral(R"({"command":1,"message":"42.5"})") << QVariantList { 0.0 }
        << QStringLiteral("DOWNLOAD_PERCENTAGE = 0");
    QTest::newRow("upload percentage: logged only")
        << QStringLiteral(R"({"command":0,"message":17})") << QVariantList()
        << QStringLiteral("UPLOAD_PERCENTAGE = 17");
}

// Two polls are run, so the log count of 1 also shows that a progress message is not handled
// twice.
void TestBackEndUpdater::percentage()
{
    QFETCH(QString, message);
    QFETCH(QVariantList, progress);
    QFETCH(QString, logged);
    QSignalSpy spy(m_backEnd, &RMBackEnd::newVersionProgress);
    LogCapture log;
    QCOMPARE(m_updater->ask(QStringLiteral("percent ") + message), QStringLiteral("sent"));
    poll();
    poll();
    QVariantList values;
    for (const QList<QVariant> &emission : spy)
        values << emission.at(0);
    QCOMPARE(values, progress);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("RMBackEnd::IPC progress message received: ") + logged), 1);
}

// The queued sendIPCMessage runs during drain(). The fake updater then reports exactly the offer
// text, with nothing added.
void TestBackEndUpdater::offerReachesTheUpdater()
{
    const QString offer = QStringLiteral(R"({"version":"1.0.199 MVP","action":1})");
    QVERIFY(
        QMetaObject::invokeMethod(m_backEnd, "sendIPCMessage", Qt::QueuedConnection, Q_ARG(QString, offer)));
    m_fixture->drain();
    QCOMPARE(m_updater->ask(QStringLiteral("read")), QStringLiteral("read:") + offer);
}

// The channel's lock is held by someone else when the offer is sent: the offer is kept, not
// lost, and the first poll after the lock is free delivers it.
void TestBackEndUpdater::offerWaitsForTheLockUntilALaterPoll()
{
    const QString offer = QStringLiteral(R"({"version":"1.0.199 MVP","action":1})");
    // The test itself takes the channel's lock. isHeld() makes sure the premise holds before the
    // offer is sent.
    HeldChannelLocks held({ QStringLiteral("Vardeon") });
    QVERIFY(held.isHeld());
    QVERIFY(
        QMetaObject::invokeMethod(m_backEnd, "sendIPCMessage", Qt::QueuedConnection, Q_ARG(QString, offer)));
    // The poll while the lock is held delivers nothing, so "read" returns only its prefix.
    poll();
    QCOMPARE(m_updater->ask(QStringLiteral("read")), QStringLiteral("read:"));

    held.release();
    poll();
    QCOMPARE(m_updater->ask(QStringLiteral("read")), QStringLiteral("read:") + offer);
}

// Queued calls run in order, so deviceRestarting runs before the watchdog slot that poll() queues.
// The spy is created before any events are processed, so it sees every emission. After that,
// neither the incoming command 1 nor the outgoing offer gets through.
void TestBackEndUpdater::afterDeviceRestartingTheRelayStops()
{
    QVERIFY(QMetaObject::invokeMethod(m_backEnd, "deviceRestarting", Qt::QueuedConnection,
        Q_ARG(QString, QStringLiteral("is restarting..."))));
    QSignalSpy startedSpy(m_backEnd, &RMBackEnd::newVerDownloadStarted);
    QCOMPARE(m_updater->ask(QStringLiteral(R"(send {"command":1})")), QStringLiteral("sent"));
    poll();
    QCOMPARE(startedSpy.count(), 0);
    QVERIFY(QMetaObject::invokeMethod(
        m_backEnd, "sendIPCMessage", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("offer"))));
    m_fixture->drain();
    QCOMPARE(m_updater->ask(QStringLiteral("read")), QStringLiteral("read:"));
}

QTEST_GUILESS_MAIN(TestBackEndUpdater)
#include "tst_backend_updater.moc"
