/*
 * Tests the shared-memory message channel between the application side and the updater side. A
 * channel is built as (peer side, own side): it writes into the segment keyed by its own side and
 * reads from the peer's. The tests talk to a separate updater process through LineProcess, which
 * answers text commands such as send, percent, read and hold. LogCapture counts the log lines each
 * step leaves. HeldChannelLocks keeps a side's lock taken, so the bounded waits can be seen.
 * Segments are found by the SHA-1 key hash of a side name plus "_ipcMemKey", the same key the
 * channel uses.
 */
#include "childprocess.h"
#include "heldchannellocks.h"
#include "logcapture.h"
#include "vardeonipc.h"
#include "vocabulary.h"

#include <QSharedMemory>
#include <QtTest>

#include <signal.h>

namespace {
// Side names key each segment, each lock and each log prefix. The percentage messages use the same
// names with "Percent" appended, as readGivesUpWhileTheLockIsHeld builds them.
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
    void readGivesUpWhileTheLockIsHeld_data();
    void readGivesUpWhileTheLockIsHeld();
    void writeIsKeptWhileTheLockIsHeld();
};

// The rows pin the exact bytes a write leaves in the segment, for a plain, an empty and a
// non-Latin-1 message. Even the empty message yields a four-byte segment rather than none.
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
    // Built as (UpdaterSide, AppSide), so the write lands in the segment keyed by AppSide, which
    // the test then opens itself.
    VardeonIPC channel(UpdaterSide, AppSide);
    channel.IPCWrite(message);

    QSharedMemory segment(generateKeyHash(AppSide, QStringLiteral("_ipcMemKey"), QCryptographicHash::Sha1));
    // The segment is attached read-only, so the check cannot change it. The size is compared
    // first, so a segment longer than the message fails even when its prefix matches.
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

// A read consumes the message: the first read returns it and logs exactly one info line, and the
// second read finds nothing. Both are checked for the plain and the percentage message.
void TestIpcChannel::updaterMessageIsReadOnce()
{
    QFETCH(bool, percentage);
    LineProcess updater(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(updater.start());
    QCOMPARE(updater.ask(
                 percentage ? QStringLiteral("percent 42") : QStringLiteral("send UPDATE_AVAILABLE 1.0.199")),
        QStringLiteral("sent"));

    // The updater has already sent before this channel exists, so the message waited in the
    // segment for a reader.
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
    // The updater's second read returns an empty text, so the message is consumed in this
    // direction too.
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:INSTALL"));
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:"));
}

// A second write before any read replaces the first instead of queueing behind it. This holds in
// both directions. The updater is started only after both writes, so the segment keeps the last
// message until a reader comes.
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

// While the updater stays attached to the segment, a new write cannot recreate it. The write is
// dropped: one creation failure is logged and no sending line appears.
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
    // The segment is destroyed when its last attacher detaches, so "first" is lost as well as
    // "second".
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:"));

    // The channel works again once the segment is free.
    channel.IPCWrite(QStringLiteral("third"));
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:third"));
}

void TestIpcChannel::writeReplacesSegmentOfKilledWriter_data()
{
    updaterMessageIsReadOnce_data();
}

// The updater is killed with SIGKILL, which gives it no chance to clean up. Its segment stays with
// nobody attached, and a new writer on the same side must replace it.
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
        // CrashExit confirms the process really died from the signal and did not exit normally.
        QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
    }

    // The arguments are reversed so that this object writes as the updater side.
    VardeonIPC updaterSide(AppSide, UpdaterSide);
    LogCapture log;
    if (percentage)
        updaterSide.IPCWritePercentage(QStringLiteral("18"));
    else
        updaterSide.IPCWrite(QStringLiteral("NEW"));
    // No creation failure may be logged, whatever prefix the line carries.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Unable to create shared memory segment.")), 0);

    VardeonIPC application(UpdaterSide, AppSide);
    QCOMPARE(percentage ? application.IPCReadPercentage(true) : application.IPCRead(true),
        percentage ? QStringLiteral("18") : QStringLiteral("NEW"));
}

// With no message from the peer, both reads return an empty text and log nothing at all. An absent
// segment is therefore not reported as an error.
void TestIpcChannel::readWithoutPeerMessageIsQuiet()
{
    VardeonIPC channel(UpdaterSide, AppSide);
    LogCapture log;
    QCOMPARE(channel.IPCRead(false), QString());
    QCOMPARE(channel.IPCReadPercentage(false), QString());
    QVERIFY(log.messages().isEmpty());
}

void TestIpcChannel::readGivesUpWhileTheLockIsHeld_data()
{
    updaterMessageIsReadOnce_data();
}

// The updater's lock stays taken (an updater stopped while it held it, or a semaphore left at
// 0): each read gives up after a bounded wait and leaves the message where it is; the first
// give-up is logged. Once the lock is free the message is read.
void TestIpcChannel::readGivesUpWhileTheLockIsHeld()
{
    QFETCH(bool, percentage);
    LineProcess updater(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(updater.start());
    QCOMPARE(updater.ask(percentage ? QStringLiteral("percent 42") : QStringLiteral("send DOWNLOAD_STARTED")),
        QStringLiteral("sent"));
    // The lock belongs to the writer, and the log lines name the reader. Both names take the
    // "Percent" suffix for the percentage message.
    const QString writer = percentage ? UpdaterSide + QStringLiteral("Percent") : UpdaterSide;
    const QString reader = percentage ? AppSide + QStringLiteral("Percent") : AppSide;

    VardeonIPC channel(UpdaterSide, AppSide);
    const auto read = [&] { return percentage ? channel.IPCReadPercentage(false) : channel.IPCRead(false); };
    LogCapture log;
    HeldChannelLocks held({ writer });
    QVERIFY(held.isHeld());
    // Two reads give up, but only one warning is expected, so only the first give-up of a run is
    // logged.
    QCOMPARE(read(), QString());
    QCOMPARE(read(), QString());
    QCOMPARE(log.count(QtWarningMsg,
                 QStringLiteral(
                     "IPC %1 the lock of %2 was not had within %3 ms: the message is left for a later read.")
                     .arg(reader, writer)
                     .arg(VardeonIPC::LockWaitMs)),
        1);

    held.release();
    // Once the lock is released, the waiting message is still there and is read. The recovery is
    // logged once.
    QCOMPARE(read(), percentage ? QStringLiteral("42") : QStringLiteral("DOWNLOAD_STARTED"));
    QCOMPARE(
        log.count(QtInfoMsg, QStringLiteral("IPC %1 the lock of %2 is free again.").arg(reader, writer)), 1);
    // The message was consumed by the read before, so this read finds nothing.
    QCOMPARE(read(), QString());
}

// The application's own lock stays taken: a write gives up after a bounded wait and keeps the
// message (the updater finds none), every resend while the lock is held keeps it again, and
// the first resend after the lock is free delivers it.
void TestIpcChannel::writeIsKeptWhileTheLockIsHeld()
{
    VardeonIPC channel(UpdaterSide, AppSide);
    LineProcess updater(qEnvironmentVariable("FAKE_UPDATER"));
    QVERIFY(updater.start());
    LogCapture log;
    HeldChannelLocks held({ AppSide });
    QVERIFY(held.isHeld());
    // The write and the following resend both give up while the lock is held. Only one warning is
    // logged across the two attempts.
    channel.IPCWrite(QStringLiteral("INSTALL"));
    channel.IPCResend();
    QCOMPARE(log.count(QtWarningMsg,
                 QStringLiteral(
                     "IPC Vardeon the lock of Vardeon was not had within %1 ms: the message is kept for a "
                     "later pass.")
                     .arg(VardeonIPC::LockWaitMs)),
        1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("IPC Vardeon sending message:")), 0);
    // The updater sees no message, because the kept message never reached the segment.
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:"));

    held.release();
    // The lock is free again, so this resend delivers the kept message. It logs the sending line
    // once.
    channel.IPCResend();
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("IPC Vardeon sending message: INSTALL")), 1);
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:INSTALL"));
    // Sent once: nothing is kept any more.
    channel.IPCResend();
    QCOMPARE(updater.ask(QStringLiteral("read")), QStringLiteral("read:"));
}

QTEST_GUILESS_MAIN(TestIpcChannel)
#include "tst_ipcchannel.moc"
