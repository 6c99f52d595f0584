// Orders survive a power cut: the order manager writes pages on a small ext4 disk, the disk
// is copied right after a page was reported saved (what a power cut leaves: nothing of the
// page cache that was not written back), and the program started on the copy sends every
// page reported saved, with exactly its ink. A page closed unwritten stays closed after a cut.
#include "fakecareserver.h"
#include "filemanager.h"
#include "loopdisk.h"
#include "orderstestenv.h"
#include "pagefilesmade.h"
#include "tempappdir.h"
#include "testseed.h"
#include "transactionmanager.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

using Response = FakeCareServer::Response;

constexpr int Cuts = 20;
constexpr int DiskMegabytes = 32;
// The disk the program writes on is mounted without ext4's guess at programs that replace a
// truncated file without syncing it ("auto_da_alloc" writes such a file's data at its close):
// other file systems make no such guess, and the program must not rely on it.
const QString LiveOptions = QStringLiteral("noauto_da_alloc");

// The pages a run reported saved: the text after the tag of each line ("<code> <ink>" or
// "<book_no> <page_no> <ink>").
QStringList reportedPages(const QByteArray &output, const QByteArray &tag)
{
    QStringList pages;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(tag + ' '))
            pages << QString::fromUtf8(line.mid(tag.size() + 1));
    }
    return pages;
}

// True when the process is stopped (by a signal).
bool isStopped(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses.
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "T";
}

} // namespace

class TestPowerCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each kind of page has a function of its own: QtTest's limit on a function's time counts its
    // rows together (see tst_crashsafety), and the cuts of both kinds in one function came near it
    // on a busy machine.
    void cutRightAfterAPrescriptionSave_data();
    void cutRightAfterAPrescriptionSave();
    void cutRightAfterABookSave_data();
    void cutRightAfterABookSave();
    void closedPageStaysClosedAfterACut();

private:
    // The rows of a function of cuts: one a cut, each on a disk of its own.
    static void addCutRows();
    // A cut right after a save that the program reports: what it prints for each page reported
    // saved, and how many of these lines a save prints. Then the program that is started on the
    // disk after the cut sends the pages it finds.
    void cutRightAfterASave(
        const QString &mode, const QByteArray &tag, int linesPerSave, const QString &checkMode);
    QString childPath() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/orderscrashchild");
    }
    // Runs the writing child on the live disk, with no server address (every page stays on the
    // disk, and nothing that sending makes the program write can put the last save on the
    // disk by chance before the cut). It stops itself right after its `reports`-th line of tag,
    // and the disk image is copied then. The pages it reported are added to saved.
    void cutAfterReports(
        const QString &mode, int run, const QByteArray &tag, int reports, QStringList *saved);
    // Mounts the copy of the disk and starts the program on it, which sends what it finds; the
    // pages of saved that did not reach the server with exactly their ink.
    QSet<QString> lostOnCopy(const QString &mode, const QStringList &saved);
    bool mountFresh(LoopDisk &disk, const QString &image, const QString &mountPoint);

    TempAppDir m_temp;
    QString m_liveImage;
    QString m_copyImage;
    // Where the disk is mounted, and its copy after a cut: the program finds its files where
    // it left them (an admission book names its pages' ink files by their full paths).
    QString m_mount;
    QRandomGenerator m_random;
};

void TestPowerCut::initTestCase()
{
    QVERIFY(QFile::exists(childPath()));
    const QString reason = LoopDisk::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(QStringLiteral("POWER-CUT TEST NOT RUN: %1. Orders are not checked against a "
                                        "power cut on this machine; run the test as root on a machine "
                                        "with loop devices.")
                             .arg(reason)));
    QVERIFY(m_temp.isValid());
    m_liveImage = m_temp.path() + QStringLiteral("/live.img");
    m_copyImage = m_temp.path() + QStringLiteral("/cut.img");
    m_mount = m_temp.path() + QStringLiteral("/disk");
    QVERIFY(QDir().mkpath(m_mount));
    qRegisterMetaType<QProcess::ExitStatus>();
    m_random.seed(testSeed());
}

bool TestPowerCut::mountFresh(LoopDisk &disk, const QString &image, const QString &mountPoint)
{
    QString error;
    if (!LoopDisk::format(image, DiskMegabytes, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    if (!disk.mount(image, mountPoint, LiveOptions)) {
        qWarning().noquote() << disk.error();
        return false;
    }
    return QDir().mkpath(mountPoint + QStringLiteral("/app"));
}

void TestPowerCut::cutAfterReports(
    const QString &mode, int run, const QByteArray &tag, int reports, QStringList *saved)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(childPath(),
        { m_mount + QStringLiteral("/app"), QString(), mode, QString::number(run),
            QString::number(reports) });
    QVERIFY(child.waitForStarted());
    // An instrumented child on a busy machine may take seconds to start.
    QTRY_VERIFY_WITH_TIMEOUT(isStopped(child.processId()) || child.state() == QProcess::NotRunning, 60000);
    QVERIFY2(child.state() == QProcess::Running, "the child ended before it stopped itself");
    // The power goes: the disk stays as it is now.
    QString error;
    const bool copied = LoopDisk::copyImage(m_liveImage, m_copyImage, &error);
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QVERIFY2(copied, qPrintable(error));
    const QStringList reported = reportedPages(child.readAllStandardOutput(), tag);
    QCOMPARE(reported.size(), reports);
    *saved << reported;
}

QSet<QString> TestPowerCut::lostOnCopy(const QString &mode, const QStringList &saved)
{
    const QSet<QString> expected(saved.cbegin(), saved.cend());
    LoopDisk disk;
    if (!disk.mount(m_copyImage, m_mount)) {
        QTest::qFail(qPrintable(disk.error()), __FILE__, __LINE__);
        return expected;
    }
    FakeCareServer server;
    if (!server.start()) {
        QTest::qFail("the care server does not start", __FILE__, __LINE__);
        return expected;
    }
    server.setDefaultResponse(Response::accepted());
    const auto accepted = [&server, &mode] {
        QSet<QString> pages;
        for (const FakeCareServer::Request &request : server.requests()) {
            if (!request.answeredYes())
                continue;
            const QString ink = request.bodyItem(QStringLiteral("file_data"));
            pages.insert(mode == QLatin1String("drain")
                    ? request.bodyItem(QStringLiteral("page_info_code")) + QLatin1Char(' ') + ink
                    : request.bodyItem(QStringLiteral("book_no")) + QLatin1Char(' ')
                        + request.bodyItem(QStringLiteral("page_no")) + QLatin1Char(' ') + ink);
        }
        return pages;
    };
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(childPath(), { m_mount + QStringLiteral("/app"), server.url().toString(), mode });
        if (!program.waitForStarted()) {
            QTest::qFail("the program does not start on the copy", __FILE__, __LINE__);
            return expected;
        }
        // "drain" ends once nothing is left to send; "resume" sends until it is stopped, and is
        // stopped once all is there or nothing more came for a while after its first sends.
        QSignalSpy finished(&program, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer quiet;
        quiet.start();
        int requests = 0;
        while (!(expected - accepted()).isEmpty() && finished.isEmpty() && clock.elapsed() < 60000
            && (requests == 0 || quiet.elapsed() < 3000)) {
            finished.wait(100);
            if (server.requestCount() != requests) {
                requests = server.requestCount();
                quiet.restart();
            }
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
    if (!disk.unmount())
        QTest::qFail(qPrintable(disk.error()), __FILE__, __LINE__);
    return expected - accepted();
}

void TestPowerCut::addCutRows()
{
    QTest::addColumn<int>("run");
    for (int cut = 1; cut <= Cuts; ++cut)
        QTest::addRow("cut %d", cut) << cut;
}

void TestPowerCut::cutRightAfterAPrescriptionSave_data()
{
    addCutRows();
}

// "SAVED <page code> <ink>" once a prescription page's save returned; the program started after
// the cut sends all it finds and ends.
void TestPowerCut::cutRightAfterAPrescriptionSave()
{
    cutRightAfterASave(QStringLiteral("write"), QByteArray("SAVED"), 1, QStringLiteral("drain"));
}

void TestPowerCut::cutRightAfterABookSave_data()
{
    addCutRows();
}

// "BOOK <book_no> <page_no> <ink>" for each of an admission book's three pages once its save
// returned; the program started after the cut sends until it is stopped.
void TestPowerCut::cutRightAfterABookSave()
{
    cutRightAfterASave(QStringLiteral("books"), QByteArray("BOOK"), 3, QStringLiteral("resume"));
}

void TestPowerCut::cutRightAfterASave(
    const QString &mode, const QByteArray &tag, int linesPerSave, const QString &checkMode)
{
    QFETCH(int, run);
    QStringList saved; // every page reported saved before the cut
    {
        // A new disk for each cut.
        LoopDisk live;
        QVERIFY(mountFresh(live, m_liveImage, m_mount));
        // The cut comes right after the first, second or third save of the run.
        const int lines = linesPerSave * (1 + int(m_random.bounded(3)));
        cutAfterReports(mode, run, tag, lines, &saved);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(live.unmount(), qPrintable(live.error()));
    }
    const QSet<QString> lost = lostOnCopy(checkMode, saved);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(lost.isEmpty(),
        qPrintable(QStringLiteral("%1 of %2 pages reported saved were lost:\n%3")
                       .arg(lost.size())
                       .arg(saved.size())
                       .arg(QStringList(lost.values()).join(QLatin1Char('\n')))));
}

// An archived order is opened again, written on and left without saving. Once the order manager
// has done its work and ended, the power goes: on the disk the order is as it was archived, with
// no working ink that would have it taken for a page open for editing (and never sent again).
void TestPowerCut::closedPageStaysClosedAfterACut()
{
    OrdersTestEnv env; // no server address: a sent page is archived
    QVERIFY(env.isValid());
    QString committed;
    QString working;
    {
        LoopDisk live;
        QVERIFY(mountFresh(live, m_liveImage, m_mount));
        const QString data = m_mount + QStringLiteral("/app/data/");
        QVERIFY(QDir().mkpath(data));
        {
            TransactionManager manager(data);
            manager.setImgDimension(0.5f, 0.5f);
            const auto write = [&manager](int y) {
                manager.epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
                manager.imageAreaClicked(QPoint(160, y + 10), QEvent::TabletMove);
                manager.epaper_tablet_event(QPoint(240, y + 20), QEvent::TabletRelease);
            };
            QSignalSpy archived(&manager, &TransactionManager::prescriptionOrderArchived);
            manager.onBlankPrescriptionViewed(
                QStringLiteral("{\"patient_code\":\"P1\"}"), QStringLiteral("PT7"));
            write(100);
            manager.onSendPrescriptionOrder();
            QCOMPARE(archived.size(), 1);
            committed = archived.first().first().toString();
            working = committed.left(committed.size() - 4) + QStringLiteral("swbin");
            manager.onUnsyncPrescriptionViewed(QString(), committed);
            write(300);
            QVERIFY(!FileManager::readFile(working, false, false).isEmpty());
            manager.discardCurrectPrescriptionOrder();
            awaitPageFilesMade();
            QVERIFY(!QFile::exists(working));
        }
        QString error;
        QVERIFY2(LoopDisk::copyImage(m_liveImage, m_copyImage, &error), qPrintable(error));
        QVERIFY2(live.unmount(), qPrintable(live.error()));
    }
    LoopDisk disk;
    QVERIFY2(disk.mount(m_copyImage, m_mount), qPrintable(disk.error()));
    QVERIFY(QFile::exists(committed));
    QVERIFY2(!QFile::exists(working), "the working ink of the closed page came back");
    QVERIFY2(disk.unmount(), qPrintable(disk.error()));
}

QTEST_MAIN(TestPowerCut)
#include "tst_powercut.moc"
