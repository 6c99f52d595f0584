#include "childprocess.h"
#include "logcapture.h"
#include "vardeonipc.h"
#include "vocabulary.h"

#include <QSharedMemory>
#include <QtTest>

#include <signal.h>

namespace {
const QString AppSide = QStringLiteral("Vardeon");
const QString UpdaterSide = QStringLiteral("VardeonUpdater");
} // namespace

class TestIpcChannel : public QObject
{
    Q_OBJECT

private slots:
    void messageBytesInSegment_data();
    void messageBytesInSegment();
    void updaterMessageIsReadOnce_data();
    void updaterMessageIsReadOnce();
    void lastWriteWins();
    void writeWhilePeerHoldsSegmentIsDropped();
    void writeReplacesSegmentOfKilledWriter_data();
    void writeReplacesSegmentOfKilledWriter();
    void readWithoutPeerMessageIsQuiet();
};

void TestIpcChannel::messageBytesInSegment_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("abc") << QStringLiteral("abc") << QByteArray::fromHex("00000006006100620063");
    QTest::newRow("empty") << QString::fromLatin1("") << QByteArray::fromHex("00000000");
    QTest::newRow("non-latin") << QStringLiteral("\u00e9\u20ac") << QByteArray::fromHex("0000000400e920ac");
}

void TestIpcChannel::messageBytesInSegment()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);
    VardeonIPC channel(UpdaterSide, AppSide);
    channel.IPCWrite(message);

    QSharedMemory segment(generateKeyHash(AppSide, QStringLiteral("_ipcMemKey"), QCryptographicHash::Sha1));
    QVERIFY(segment.attach(QSharedMemory::ReadOnly));
    QCOMPARE(segment.size(), bytes.size());
    QCOMPARE(QByteArray(static_cast<const char *>(segment.constData()), segment.size()), bytes);
}

void TestIpcChannel::updaterMessageIsReadOnce_data()
{
    QTest::addColumn<bool>("percentage");
    QTest::newRow("message") << false;
    QTest::newRow("percentage") << true;
}

void TestIpcChannel::updaterMessageIsReadOnce()
{
    QFETCH(bool, percentage);
    LineProcess updater(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(updater.start());
    QCOMPARE(updater.ask(
                 percentage ? QStringLiteral("percent 42") : QStringLiteral("send UPDATE_AVAILABLE 1.0.199")),
        QStringLiteral("sent"));

    VardeonIPC channel(UpdaterSide, AppSide);
    LogCapture log;
    const QString first = percentage ? channel.IPCReadPercentage(false) : channel.IPCRead(false);
    QCOMPARE(first, percentage ? QStringLiteral("42") : QStringLiteral("UPDATE_AVAILABLE 1.0.199"));
    QCOMPARE(log.count(QtInfoMsg,
                 percentage ? QStringLiteral("IPC VardeonPercent Read percentage message:")
                            : QStringLiteral("IPC Vardeon Read message:")),
        1);
    QCOMPARE(percentage ? channel.IPCReadPercentage(false) : channel.IPCRead(false), QString());

    // The other direction: the updater reads what the application wrote, once.
    channel.IPCWrite(QStringLiteral("INSTALL"));
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:INSTALL"));
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:"));
}

void TestIpcChannel::lastWriteWins()
{
    VardeonIPC channel(UpdaterSide, AppSide);
    channel.IPCWrite(QStringLiteral("first"));
    channel.IPCWrite(QStringLiteral("second"));

    LineProcess updater(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(updater.start());
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:second"));

    QCOMPARE(updater.ask(QStringLiteral("send one")), QStringLiteral("sent"));
    QCOMPARE(updater.ask(QStringLiteral("send two")), QStringLiteral("sent"));
    QCOMPARE(channel.IPCRead(true), QStringLiteral("two"));
}

void TestIpcChannel::writeWhilePeerHoldsSegmentIsDropped()
{
    VardeonIPC channel(UpdaterSide, AppSide);
    channel.IPCWrite(QStringLiteral("first"));

    LineProcess updater(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(updater.start());
    QCOMPARE(updater.ask(QStringLiteral("hold")), QStringLiteral("held"));

    LogCapture log;
    channel.IPCWrite(QStringLiteral("second"));
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("IPC Vardeon Unable to create shared memory segment.")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("IPC Vardeon sending message:")), 0);

    // The updater was the last one attached: both messages are gone with the segment.
    QCOMPARE(updater.ask(QStringLiteral("unhold")), QStringLiteral("released"));
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:"));

    // The channel works again once the segment is free.
    channel.IPCWrite(QStringLiteral("third"));
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:third"));
}

void TestIpcChannel::writeReplacesSegmentOfKilledWriter_data()
{
    updaterMessageIsReadOnce_data();
}

void TestIpcChannel::writeReplacesSegmentOfKilledWriter()
{
    QFETCH(bool, percentage);
    // The updater writes and is killed before anyone reads: its segment stays behind with
    // nobody attached. A new updater side (here this test) must still be able to write.
    {
        LineProcess killed(qEnvironmentVariable("FAKE_UPDATER"));
        QVERIFY(killed.start());
        QCOMPARE(killed.ask(percentage ? QStringLiteral("percent 17") : QStringLiteral("send OLD")),
            QStringLiteral("sent"));
        ::kill(pid_t(killed.process().processId()), SIGKILL);
        QVERIFY(killed.process().waitForFinished(10000));
        QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
    }

    VardeonIPC updaterSide(AppSide, UpdaterSide);
    LogCapture log;
    if (percentage)
        updaterSide.IPCWritePercentage(QStringLiteral("18"));
    else
        updaterSide.IPCWrite(QStringLiteral("NEW"));
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Unable to create shared memory segment.")), 0);

    VardeonIPC application(UpdaterSide, AppSide);
    QCOMPARE(percentage ? application.IPCReadPercentage(true) : application.IPCRead(true),
        percentage ? QStringLiteral("18") : QStringLiteral("NEW"));
}

void TestIpcChannel::readWithoutPeerMessageIsQuiet()
{
    VardeonIPC channel(UpdaterSide, AppSide);
    LogCapture log;
    QCOMPARE(channel.IPCRead(false), QString());
    QCOMPARE(channel.IPCReadPercentage(false), QString());
    QVERIFY(log.messages().isEmpty());
}

QTEST_GUILESS_MAIN(TestIpcChannel)
#include "tst_ipcchannel.moc"
