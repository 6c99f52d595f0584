// Pen capture into the working ink file and the joining of a page's ink sources.
#include "filebytes.h"
#include "filemanager.h"
#include "inkfileappender.h"
#include "orderstestenv.h"
#include "pagefilesmade.h"
#include "transactionmanager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtTest>

#include <cstdio>

namespace {

struct PenEvent
{
    QEvent::Type type;
    QPoint pos;
};

using PenEvents = QList<PenEvent>;

PenEvent press(int x, int y)
{
    return { QEvent::TabletPress, QPoint(x, y) };
}
PenEvent move(int x, int y)
{
    return { QEvent::TabletMove, QPoint(x, y) };
}
PenEvent release(int x, int y)
{
    return { QEvent::TabletRelease, QPoint(x, y) };
}

// How many descriptors of this process are open on path (also on path once it is removed,
// which the kernel then names "<path> (deleted)").
// The descriptors the pen holds on path: a page's new files are synced on the pool, which holds
// them for a moment, so the pool's work is let end first.
int descriptorsOn(const QString &path)
{
    QThreadPool::globalInstance()->waitForDone();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        if (target == path || target == path + QStringLiteral(" (deleted)"))
            ++count;
    }
    return count;
}

// What becomes of the open page's working file between two strokes.
enum class FileFate { Removed, Replaced, MovedAway, Discarded, DiscardedAndReopened };

const char *const FirstStroke = ",51.2821 49.7863,53.3333 49.7863";
const char *const SecondStroke = ",102.564 149.359,107.692 149.359";

} // namespace

Q_DECLARE_METATYPE(PenEvents)
Q_DECLARE_METATYPE(FileFate)

class TestInkCapture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void capture_data();
    void capture();
    void noPageOpenWritesNothing();
    void strokesNeverJoin();
    void inkGoesToTheFileOfTheOpenPage_data();
    void inkGoesToTheFileOfTheOpenPage();
    void workingFileStaysOpenWithItsPage();
    void prepareJoinsLegacyCommittedWorking();
    void prepareWithoutFilesIsEmpty();

private:
    // The pen as the main window delivers it: press and release through the tablet
    // event slot, moves through the image area slot.
    void feed(const PenEvents &events);
    QString openBlankPage();

    OrdersTestEnv *m_env = nullptr;
    TransactionManager *m_manager = nullptr;
};

void TestInkCapture::init()
{
    m_env = new OrdersTestEnv;
    QVERIFY(m_env->isValid());
    m_manager = new TransactionManager(m_env->dataDir());
    m_manager->setImgDimension(0.51282054f, 0.49786323f);
}

void TestInkCapture::cleanup()
{
    delete m_manager;
    m_manager = nullptr;
    delete m_env;
    m_env = nullptr;
}

void TestInkCapture::feed(const PenEvents &events)
{
    for (const PenEvent &event : events) {
        if (event.type == QEvent::TabletMove)
            m_manager->imageAreaClicked(event.pos, event.type);
        else
            m_manager->epaper_tablet_event(event.pos, event.type);
    }
}

QString TestInkCapture::openBlankPage()
{
    m_manager->onBlankPrescriptionViewed(
        QStringLiteral("{\"patient_code\":\"P123\"}"), QStringLiteral("PT7"));
    awaitPageFilesMade();
    const QStringList working = QDir(m_env->prescriptionDir()).entryList({ QStringLiteral("*.swbin") });
    return working.size() == 1 ? m_env->prescriptionDir() + QLatin1Char('/') + working.first() : QString();
}

void TestInkCapture::capture_data()
{
    QTest::addColumn<PenEvents>("events");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("short moves dropped, release on last point") << PenEvents { press(100, 100),
        move(101, 101), move(104, 100), release(104, 100) } << QByteArray(",51.2821 49.7863,53.3333 49.7863");
    QTest::newRow("interior points twice")
        << PenEvents { press(100, 100), move(104, 100), move(200, 300), release(210, 300) }
        << QByteArray(",51.2821 49.7863,53.3333 49.7863,53.3333 49.7863,102.564 149.359,102.564 "
                      "149.359,107.692 149.359");
    QTest::newRow("release one pixel away")
        << PenEvents { press(100, 100), release(101, 100) } << QByteArray(",51.2821 49.7863,51.7949 49.7863");
    QTest::newRow("release on the press pixel")
        << PenEvents { press(100, 100), release(100, 100) } << QByteArray();
    QTest::newRow("press near (-1,-1) dropped")
        << PenEvents { press(0, 0), move(50, 60) } << QByteArray(",25.641 29.8718,25.641 29.8718");
    QTest::newRow("panel corner and outside the area")
        << PenEvents { press(-5, 10), release(1404, 1872) } << QByteArray(",-2.5641 4.97863,720 932");
    QTest::newRow("two strokes") << PenEvents { press(100, 100), release(104, 100), press(200, 300),
        release(210, 300) } << QByteArray(",51.2821 49.7863,53.3333 49.7863,102.564 149.359,107.692 149.359");
}

void TestInkCapture::capture()
{
    QFETCH(PenEvents, events);
    QFETCH(QByteArray, bytes);
    const QString working = openBlankPage();
    QVERIFY(!working.isEmpty());
    feed(events);
    QCOMPARE(readFileBytes(working), bytes);
}

void TestInkCapture::noPageOpenWritesNothing()
{
    feed({ press(100, 100), move(150, 150), release(200, 200) });
    QVERIFY(QDir(m_env->prescriptionDir()).entryList(QDir::Files).isEmpty());

    // The moves without a page did not move the last position: the first move after the
    // page opens is measured from the press, as always.
    const QString working = openBlankPage();
    feed({ move(101, 100), release(101, 100) });
    QCOMPARE(readFileBytes(working), QByteArray(",51.7949 49.7863,51.7949 49.7863"));
}

void TestInkCapture::strokesNeverJoin()
{
    const QString working = openBlankPage();
    feed({ press(100, 100), move(110, 100), release(120, 100) });
    // A move arriving after the release (no press) starts from nothing, not from the
    // last stroke's end.
    feed({ move(300, 300), move(310, 300) });
    const QList<QByteArray> elements = readFileBytes(working).split(',');
    // Stroke 1: A,B,B,C. Stroke 2 (no press): D,D,D,E.
    QCOMPARE(elements.size(), 1 + 4 + 4);
    QCOMPARE(elements.at(5), elements.at(6));
    QVERIFY(elements.at(4) != elements.at(5));
}

// The working file is held open between segments; ink written after the file was removed,
// replaced or moved away, by the program or another one, still lands in the file of the open
// page. What another program does is learnt of from the kernel's notice, which is awaited.
void TestInkCapture::inkGoesToTheFileOfTheOpenPage_data()
{
    QTest::addColumn<FileFate>("fate");
    QTest::newRow("file removed while the page is open") << FileFate::Removed;
    QTest::newRow("file replaced while the page is open") << FileFate::Replaced;
    QTest::newRow("file moved away while the page is open") << FileFate::MovedAway;
    QTest::newRow("page discarded, written on again") << FileFate::Discarded;
    QTest::newRow("page discarded and opened again") << FileFate::DiscardedAndReopened;
}

void TestInkCapture::inkGoesToTheFileOfTheOpenPage()
{
    QFETCH(FileFate, fate);
    const QString meta = QStringLiteral("{\"patient_code\":\"P123\"}");
    m_manager->onSyncPrescriptionViewed(meta, QStringLiteral("PIC1"), QJsonObject());
    awaitPageFilesMade();
    const QString working = m_env->prescriptionDir() + QStringLiteral("/PIC1.swbin");
    feed({ press(100, 100), release(104, 100) });
    QCOMPARE(readFileBytes(working), QByteArray(FirstStroke));
    auto *appender = m_manager->findChild<InkFileAppender *>();
    QVERIFY(appender);
    QSignalSpy lost(appender, &InkFileAppender::fileLost);
    const QString aside = m_env->prescriptionDir() + QStringLiteral("/aside");
    switch (fate) {
    case FileFate::Removed:
        QVERIFY(QFile::remove(working));
        break;
    case FileFate::Replaced:
        QVERIFY(writeFileBytes(aside, QByteArray()));
        QVERIFY(
            std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(working).constData()) == 0);
        break;
    case FileFate::MovedAway:
        QVERIFY(QFile::rename(working, aside));
        break;
    case FileFate::Discarded:
        m_manager->discardCurrectPrescriptionOrder();
        awaitPageFilesMade();
        QVERIFY(!QFile::exists(working));
        break;
    case FileFate::DiscardedAndReopened:
        // Opened again while the pool may still be removing the files: the new ones are made
        // after that.
        m_manager->discardCurrectPrescriptionOrder();
        m_manager->onSyncPrescriptionViewed(meta, QStringLiteral("PIC1"), QJsonObject());
        awaitPageFilesMade();
        break;
    }
    const bool outside
        = fate == FileFate::Removed || fate == FileFate::Replaced || fate == FileFate::MovedAway;
    if (outside) {
        QVERIFY(lost.wait());
        QCOMPARE(lost.first().first().toString(), working);
    }
    feed({ press(200, 300), release(210, 300) });
    QCOMPARE(readFileBytes(working), QByteArray(SecondStroke));
    if (fate == FileFate::MovedAway)
        QCOMPARE(readFileBytes(aside), QByteArray(FirstStroke));
    QCOMPARE(descriptorsOn(working), 1);
}

void TestInkCapture::workingFileStaysOpenWithItsPage()
{
    const QString first = openBlankPage();
    feed({ press(100, 100), release(104, 100) });
    QCOMPARE(descriptorsOn(first), 1);
    QVERIFY(QFile::remove(first));
    const QString meta = QStringLiteral("{\"patient_code\":\"P123\"}");
    m_manager->onSyncPrescriptionViewed(meta, QStringLiteral("PIC2"), QJsonObject());
    awaitPageFilesMade();
    const QString second = m_env->prescriptionDir() + QStringLiteral("/PIC2.swbin");
    feed({ press(200, 300), release(210, 300) });
    // One descriptor, on the page open now; the first page's file is let go.
    QCOMPARE(descriptorsOn(second), 1);
    QCOMPARE(descriptorsOn(first), 0);
    QCOMPARE(readFileBytes(second), QByteArray(SecondStroke));
    // Closing the page lets go of its file.
    m_manager->closeOpenPrescriptionPage();
    QCOMPARE(descriptorsOn(second), 0);
}

void TestInkCapture::prepareJoinsLegacyCommittedWorking()
{
    const QString dir = m_env->prescriptionDir();
    QDir().mkpath(dir);
    QDir().mkpath(m_env->dataDir() + QStringLiteral("forms"));
    QVERIFY(writeFileBytes(dir + QStringLiteral("/X.sbin"), ",1 2,3 4"));
    QVERIFY(writeFileBytes(dir + QStringLiteral("/X.swbin"), ",5 6,7 8"));
    const QJsonObject reply { { QStringLiteral("responseData"),
        QJsonObject { { QStringLiteral("patientMetadata"),
            QJsonArray { QJsonObject { { QStringLiteral("file_data"), QStringLiteral("0 1,0 2") } },
                QJsonObject { { QStringLiteral("file_data"), QStringLiteral("9 10,11 12") } } } } } } };
    QVERIFY(FileManager::saveJson(
        QJsonDocument(reply), m_env->dataDir() + QStringLiteral("forms/CODE7.jbin"), true));

    const QString ink = m_manager->prepareInkPoints(
        dir + QStringLiteral("/X.swbin"), dir + QStringLiteral("/X.sbin"), QStringLiteral("CODE7"));
    QCOMPARE(ink, QStringLiteral("9 10,11 12,,1 2,3 4,,5 6,7 8"));
    QCOMPARE(ink.split(QLatin1Char(',')).size(), 8);

    QCOMPARE(m_manager->prepareInkPoints(
                 dir + QStringLiteral("/X.swbin"), dir + QStringLiteral("/none.sbin"), QString()),
        QStringLiteral(",5 6,7 8"));
    // A code that is no plain file name never reaches the file system.
    QCOMPARE(m_manager->prepareInkPoints(QString(), QString(), QStringLiteral("../forms/CODE7")), QString());
}

void TestInkCapture::prepareWithoutFilesIsEmpty()
{
    const QString dir = m_env->prescriptionDir();
    QCOMPARE(m_manager->prepareInkPoints(dir + QStringLiteral("/a.swbin"), dir + QStringLiteral("/a.sbin"),
                 QStringLiteral("MISSING")),
        QString());
}

QTEST_MAIN(TestInkCapture)
#include "tst_inkcapture.moc"
