// The admission book open in the editor: navigation, rebuilding, discarding, and what a
// crash leaves behind.
#include "admissionbook.h"
#include "filebytes.h"
#include "filemanager.h"
#include "logcapture.h"
#include "orderstestenv.h"
#include "queuedspy.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

namespace {

// Page object at a position in the open book's page list; callers pass only positions they have
// already created or counted.
QJsonObject pageAt(const TransactionManager &manager, int index)
{
    return manager.admissionBookPages().at(index).toObject();
}

// The pen's target file for that page, from its "operating_ink_File" field.
QString workingInk(const TransactionManager &manager, int index)
{
    return pageAt(manager, index).value(QStringLiteral("operating_ink_File")).toString();
}

// page_no of each page, or -1 when it is not a JSON number, so a page number kept as text shows up
// as -1 instead of passing.
QList<int> pageNumbers(const QJsonArray &pages)
{
    QList<int> numbers;
    for (const QJsonValue &page : pages)
        numbers << (page.toObject().value(QStringLiteral("page_no")).isDouble()
                ? page.toObject().value(QStringLiteral("page_no")).toInt()
                : -1);
    return numbers;
}

// Indexes of the rendered pages, in the order the renders were asked for, and their notify flags.
// Waits until the expected number arrived; the bound only matters when one is missing, and is
// generous because the renders run on pool threads, which take seconds in an instrumented build.
QList<QPair<int, bool>> renders(QueuedSpy &spy, int expected)
{
    // Each entry pairs argument 0, the page index, with argument 3, the notify flag, of
    // admissionRendered.
    QList<QPair<int, bool>> seen;
    QElapsedTimer timer;
    timer.start();
    // Polls in 50 ms steps for at most 30 s.
    while (spy.size() < expected && timer.elapsed() < 30000)
        spy.wait(50);
    for (const QList<QVariant> &render : spy)
        seen << qMakePair(render.at(0).toInt(), render.at(3).toBool());
    // Sorted, because pool threads may finish in any order; callers sort their expectation too.
    std::sort(seen.begin(), seen.end());
    return seen;
}

} // namespace

using Steps = QList<QPoint>; // x: page left, y: page to write on
using Renders = QList<QPair<int, bool>>;
// Lets Renders be a column of test data.
Q_DECLARE_METATYPE(Renders)

class TestAdmissionBooks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after every test and every data row, so each gets a
    // fresh environment and manager.
    void init();
    void cleanup();
    void newBookFirstPage();
    void navigation_data();
    void navigation();
    void returningToAPageKeepsItsInk();
    void pageImageIsNeverSeenHalfWritten();
    void navigationRefusesUnsafeCodes();
    void rebuild_data();
    void rebuild();
    void rebuildKeepsNamedInkFiles();
    void numericBookNumbers_data();
    void numericBookNumbers();
    void rebuildRefusesUnsafeBookNumbers_data();
    void rebuildRefusesUnsafeBookNumbers();
    void rebuildReplacesInkFilesOutsideFolder();
    void discard_data();
    void discard();
    void discardKeepsInkOfAWaitingBook();
    void finishedBookLeavesOpenBookAlone();
    void pagesOfTwoBooksNeverShareInkFiles();
    void startupRemovesWhatACrashLeft();

private:
    // dataDir is joined without a separator, and paths inside the folder add their own "/".
    QString folder() const { return m_env->dataDir() + QStringLiteral("admissionOrders"); }
    // One stroke: pen down at (100, y) and up at (300, y + 40), with no move events in between.
    void write(int y);
    // A three-page book with ink on every page, working and committed, and its page images.
    void threePagesWithInk();

    // Both are created in init and deleted in cleanup.
    OrdersTestEnv *m_env = nullptr;
    TransactionManager *m_manager = nullptr;
};

void TestAdmissionBooks::init()
{
    m_env = new OrdersTestEnv;
    QVERIFY(m_env->isValid());
    // The user code is set before the manager exists; new pages record it as user_code.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(USER_CODE), QStringLiteral("U42"));
    m_manager = new TransactionManager(m_env->dataDir());
    m_manager->setImgDimension(0.51282054f, 0.49786323f);
}

void TestAdmissionBooks::cleanup()
{
    // The manager is deleted before the environment it was built on.
    delete m_manager;
    m_manager = nullptr;
    delete m_env;
    m_env = nullptr;
}

void TestAdmissionBooks::write(int y)
{
    m_manager->epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
    m_manager->epaper_tablet_event(QPoint(300, y + 40), QEvent::TabletRelease);
}

void TestAdmissionBooks::newBookFirstPage()
{
    QueuedSpy rendered(m_manager, &TransactionManager::admissionRendered);
    // One second of slack, so the check below does not hinge on how finely the book number records
    // time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Arguments: paper version, paper type, page left, page to open, and whether a new book
    // starts.
    m_manager->admissionBookNavigate(QStringLiteral("V12"), QStringLiteral("PT3"), 0, 0, true);

    const QString bookNo = m_manager->admissionBookCover().value(QStringLiteral("book_no")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{17}$")).match(bookNo).hasMatch(), qPrintable(bookNo));
    QVERIFY(QDateTime::fromString(bookNo, ORDER_TIME_STAMP_FORMAT) >= before);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{17}$")).match(getOrderTimeStamp()).hasMatch());

    QCOMPARE(m_manager->admissionBookPages().size(), 1);
    const QJsonObject page = pageAt(*m_manager, 0);
    const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
    // Working ink name: version, paper, position, then date and time joined by underscores, ending
    // in ".swbin".
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(folder())
                 + QStringLiteral("/V12_PT3_0_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.swbin$"))
                 .match(working)
                 .hasMatch(),
        qPrintable(working));
    // The committed name swaps the six characters ".swbin" for ".sbin":
    // ".../V12_PT3_0_<time>.swbin" gives ".../V12_PT3_0_<time>.sbin".
    QCOMPARE(page.value(QStringLiteral("ink_File")).toString(),
        working.left(working.size() - 6) + QStringLiteral(".sbin"));
    QCOMPARE(page.value(QStringLiteral("paper_type_code")).toString(), QStringLiteral("PT3"));
    QCOMPARE(page.value(QStringLiteral("paper_type_version_code")).toString(), QStringLiteral("V12"));
    QCOMPARE(page.value(QStringLiteral("book_no")).toString(), bookNo);
    QVERIFY(page.value(QStringLiteral("page_no")).isDouble());
    QCOMPARE(page.value(QStringLiteral("page_no")).toInt(), 0);
    QVERIFY(QDateTime::fromString(page.value(QStringLiteral("page_trn_dt")).toString(), TIME_STAMP_FORMAT)
                .isValid());
    // A new page's last-used time equals its creation time.
    QCOMPARE(page.value(QStringLiteral("dt_last_used")), page.value(QStringLiteral("page_trn_dt")));
    QCOMPARE(page.value(QStringLiteral("user_code")).toString(), QStringLiteral("U42"));

    // The working ink file is there, empty, and the pen writes into it.
    QVERIFY(QFile::exists(working));
    QVERIFY(readFileBytes(working).isEmpty());
    write(100);
    QVERIFY(!readFileBytes(working).isEmpty());
    // The first stroke draws page 0 once with notify set; argument 1 names the image, argument 2
    // is false.
    QCOMPARE(renders(rendered, 1), (Renders { { 0, true } }));
    QCOMPARE(rendered.first().at(1).toString(), QStringLiteral("/admissionBook_0.png"));
    QCOMPARE(rendered.first().at(2).toBool(), false);
}

void TestAdmissionBooks::navigation_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QList<int>>("pageNumbers");
    QTest::addColumn<Renders>("rendered");
    QTest::addColumn<int>("writtenPage"); // page whose working file the pen writes into; -1 none

    QTest::newRow("new book") << Steps { { 0, 0 } } << QList<int> { 0 } << Renders { { 0, true } } << 0;
    // Moving right draws the page left, 0, again without notify, and the pen moves to page 1.
    QTest::newRow("right from page 0")
        << Steps { { 0, 0 }, { 0, 1 } } << QList<int> { 0, 1 } << Renders { { 0, true }, { 0, false } } << 1;
    QTest::newRow("right twice, then back")
        << Steps { { 0, 0 }, { 0, 1 }, { 1, 2 }, { 2, 1 } } << QList<int> { 0, 1, 2 }
        << Renders { { 0, true }, { 0, false }, { 1, false }, { 2, false } } << 1;
    // Asking for page 5 of a one-page book appends a single page numbered 5, draws nothing more
    // and leaves the pen on no page.
    QTest::newRow("far past the end appends one page")
        << Steps { { 0, 0 }, { 0, 5 } } << QList<int> { 0, 5 } << Renders { { 0, true } } << -1;
    // Page left -1 appends page 0 without making its working file or drawing it.
    QTest::newRow("no page left appends without opening")
        << Steps { { -1, 0 } } << QList<int> { 0 } << Renders {} << -1;
    // Page 1 is added, but the pen stays on page 0.
    QTest::newRow("no page left keeps the open page")
        << Steps { { 0, 0 }, { -1, 1 } } << QList<int> { 0, 1 } << Renders { { 0, true } } << 0;
    // Each move draws the page it leaves without notify, so page 0, left twice, appears twice.
    QTest::newRow("last of three pages")
        << Steps { { 0, 0 }, { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 2 } } << QList<int> { 0, 1, 2 }
        << Renders { { 0, true }, { 0, false }, { 0, false }, { 1, false }, { 2, false } } << 2;
}

void TestAdmissionBooks::navigation()
{
    QFETCH(Steps, steps);
    QFETCH(QList<int>, pageNumbers);
    QFETCH(Renders, rendered);
    QFETCH(int, writtenPage);

    QueuedSpy renderSpy(m_manager, &TransactionManager::admissionRendered);
    for (const QPoint &step : steps) {
        // Only the first step starts a new book.
        const bool first = step == steps.first();
        // Page 0 uses paper V1/P1 and every other page V2/P2, which the loop below checks by
        // position.
        m_manager->admissionBookNavigate(step.y() == 0 ? QStringLiteral("V1") : QStringLiteral("V2"),
            step.y() == 0 ? QStringLiteral("P1") : QStringLiteral("P2"), step.x(), step.y(), first);
    }
    QCOMPARE(::pageNumbers(m_manager->admissionBookPages()), pageNumbers);
    for (int i = 0; i < pageNumbers.size(); ++i) {
        QCOMPARE(pageAt(*m_manager, i).value(QStringLiteral("paper_type_code")).toString(),
            i == 0 ? QStringLiteral("P1") : QStringLiteral("P2"));
    }
    // renders() returns a sorted list, so the expectation is sorted the same way.
    std::sort(rendered.begin(), rendered.end());
    QCOMPARE(renders(renderSpy, rendered.size()), rendered);

    // One stroke after the last step shows which page the pen points at.
    write(300);
    for (int i = 0; i < pageNumbers.size(); ++i)
        QCOMPARE(!readFileBytes(workingInk(*m_manager, i)).isEmpty(), i == writtenPage);
    // A page that nobody navigated to has no working ink file yet.
    if (steps == Steps { { -1, 0 } })
        QVERIFY(!QFile::exists(workingInk(*m_manager, 0)));
}

void TestAdmissionBooks::returningToAPageKeepsItsInk()
{
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    write(100);
    const QByteArray first = readFileBytes(workingInk(*m_manager, 0));
    // Moving to page 1 gives it a working file of its own, still empty.
    m_manager->admissionBookNavigate(QStringLiteral("V2"), QStringLiteral("P2"), 0, 1, false);
    QVERIFY(readFileBytes(workingInk(*m_manager, 1)).isEmpty());
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 1, 0, false);
    // Coming back from page 1 leaves page 0's ink as it was.
    QCOMPARE(readFileBytes(workingInk(*m_manager, 0)), first);
    write(500);
    const QByteArray both = readFileBytes(workingInk(*m_manager, 0));
    // The next stroke is appended after the earlier ink.
    QVERIFY(both.startsWith(first) && both.size() > first.size());
}

// The editor loads the page image whenever it likes, also while the page is drawn again:
// every read finds a whole image, never one in the middle of being written.
void TestAdmissionBooks::pageImageIsNeverSeenHalfWritten()
{
    QueuedSpy firstRender(m_manager, &TransactionManager::admissionRendered);
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    // Waits for the first draw, so it is not counted among the ten below.
    QVERIFY(firstRender.wait(30000));
    // 34 strokes, to give every draw more to write.
    for (int y = 100; y < 1800; y += 50)
        write(y);
    const QString image = m_env->dataDir() + QStringLiteral("admissionBook_0.png");

    const int renders = 10;
    std::atomic<int> done { 0 };
    // Draws finish on pool threads while this thread spins below without an event loop, so a
    // queued slot would never run; a direct connection and an atomic counter are used instead.
    connect(
        m_manager, &TransactionManager::admissionRendered, this, [&done]() { ++done; }, Qt::DirectConnection);
    for (int i = 0; i < renders; ++i)
        m_manager->keepCurrentInkPage(0);
    int whole = 0;
    int broken = 0;
    QByteArray firstBroken;
    QElapsedTimer timer;
    timer.start();
    // Reads the image as fast as it can until all ten draws reported or 60 s passed.
    while (done.load() < renders && timer.elapsed() < 60000) {
        const QByteArray bytes = readFileBytes(image);
        if (!QImage::fromData(bytes, "PNG").isNull()) {
            ++whole;
        } else if (broken++ == 0) {
            firstBroken = QByteArray::number(bytes.size()) + " bytes";
        }
    }
    QCOMPARE(done.load(), renders);
    const QByteArray report
        = QByteArray::number(broken) + " reads found no whole image, the first: " + firstBroken;
    QVERIFY2(broken == 0, report.constData());
    // At least one read must have happened and decoded.
    QVERIFY(whole > 0);
    const QImage last(image, "PNG");
    QCOMPARE(last.size(), QSize(1404, 1872));
    // Nothing of the renders stays behind beside the image.
    QCOMPARE(QDir(m_env->dataDir()).entryList({ QStringLiteral("admissionBook_0*") }, QDir::Files),
        QStringList { QStringLiteral("admissionBook_0.png") });
}

void TestAdmissionBooks::navigationRefusesUnsafeCodes()
{
    LogCapture log;
    // A paper version with ".." and a paper type with "/" are both refused.
    m_manager->admissionBookNavigate(QStringLiteral("../V1"), QStringLiteral("P1"), 0, 0, true);
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("a/b"), 0, 0, true);
    QVERIFY(m_manager->admissionBookPages().isEmpty());
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("cannot be used in a file name")), 2);
    // No directory of the would-be name appears in the data folder.
    QVERIFY(!QDir(m_env->dataDir()).exists(QStringLiteral("V1_P1_0")));
}

void TestAdmissionBooks::rebuild_data()
{
    // Text page numbers are converted; out-of-order numbers keep their positions; texts that are
    // no number, and a missing one, become 0.
    QTest::addColumn<QJsonArray>("pageNos");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("numbers") << QJsonArray { 0, 1, 2 } << QList<int> { 0, 1, 2 };
    QTest::newRow("texts") << QJsonArray { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2") }
                           << QList<int> { 0, 1, 2 };
    QTest::newRow("mixed, out of order")
        << QJsonArray { QStringLiteral("2"), 0, 1 } << QList<int> { 2, 0, 1 };
    QTest::newRow("not numbers") << QJsonArray { QStringLiteral("x"), QJsonValue(), QStringLiteral("1a") }
                                 << QList<int> { 0, 0, 0 };
}

void TestAdmissionBooks::rebuild()
{
    QFETCH(QJsonArray, pageNos);
    QFETCH(QList<int>, expected);
    // A book open before is emptied first.
    QueuedSpy firstRender(m_manager, &TransactionManager::admissionRendered);
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    QVERIFY(firstRender.wait(5000));
    const QString earlier = workingInk(*m_manager, 0);

    QJsonArray pages;
    for (int j = 0; j < pageNos.size(); ++j) {
        QJsonObject page { { QStringLiteral("book_no"), QStringLiteral("B77") },
            { QStringLiteral("page_info_code"), QStringLiteral("PIC%1").arg(j) },
            { QStringLiteral("page_address"), QStringLiteral("ADDR %1").arg(j) } };
        // A null entry leaves page_no out of the page altogether.
        if (!pageNos.at(j).isUndefined() && !pageNos.at(j).isNull())
            page[QStringLiteral("page_no")] = pageNos.at(j);
        // Only the second page brings its own date and user.
        if (j == 1) {
            page[QStringLiteral("page_trn_dt")] = QStringLiteral("2021-02-04 03:14:14");
            page[QStringLiteral("user_code")] = QStringLiteral("U7");
        }
        pages.append(page);
    }
    QueuedSpy rendered(m_manager, &TransactionManager::admissionRendered);
    // Paper versions and types for position 0 and for later positions, then the book id.
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("VA"), QStringLiteral("VB"), QStringLiteral("PA"),
        QStringLiteral("PB"), QStringLiteral("ID9"), pages);

    // Rebuilding removed the working file of the book open before.
    QVERIFY(!QFile::exists(earlier));
    QCOMPARE(m_manager->admissionBookCover(),
        (QJsonObject { { QStringLiteral("book_no"), QStringLiteral("B77") },
            { QStringLiteral("book_id"), QStringLiteral("ID9") } }));
    QCOMPARE(::pageNumbers(m_manager->admissionBookPages()), expected);
    for (int j = 0; j < pages.size(); ++j) {
        const QJsonObject page = pageAt(*m_manager, j);
        const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
        // New ink file names carry the position and the paper of the position.
        QVERIFY2(working.startsWith(
                     folder() + (j == 0 ? QStringLiteral("/VA_PA_0_") : QStringLiteral("/VB_PB_%1_").arg(j))),
            qPrintable(working));
        QCOMPARE(page.value(QStringLiteral("ink_File")).toString(),
            working.left(working.size() - 6) + QStringLiteral(".sbin"));
        // The paper follows page_no instead, so that same page carries PB.
        QCOMPARE(page.value(QStringLiteral("paper_type_code")).toString(),
            expected.at(j) == 0 ? QStringLiteral("PA") : QStringLiteral("PB"));
        QCOMPARE(page.value(QStringLiteral("book_no")).toString(), QStringLiteral("B77"));
        QCOMPARE(page.value(QStringLiteral("page_info_code")).toString(), QStringLiteral("PIC%1").arg(j));
        QCOMPARE(page.value(QStringLiteral("page_address")).toString(), QStringLiteral("ADDR %1").arg(j));
        // Pages sent without a date get one.
        QCOMPARE(page.value(QStringLiteral("page_trn_dt")).toString().isEmpty(), false);
        QCOMPARE(page.value(QStringLiteral("dt_last_used")), page.value(QStringLiteral("page_trn_dt")));
        // Pages sent without a user get the current one, U42.
        QCOMPARE(page.value(QStringLiteral("user_code")).toString(),
            j == 1 ? QStringLiteral("U7") : QStringLiteral("U42"));
        QVERIFY(!QFile::exists(working)); // navigation creates it
    }
    QCOMPARE(pageAt(*m_manager, 1).value(QStringLiteral("page_trn_dt")).toString(),
        QStringLiteral("2021-02-04 03:14:14"));
    // Pages 1 and 2 are drawn at once; page 0 by the navigation that opens the book.
    QCOMPARE(renders(rendered, 2), (Renders { { 1, false }, { 2, false } }));
    m_manager->admissionBookNavigate(QStringLiteral("VA"), QStringLiteral("PA"), 0, 0, true);
    // Opening position 0 adds no page and creates its working file.
    QCOMPARE(m_manager->admissionBookPages().size(), pages.size());
    QVERIFY(QFile::exists(workingInk(*m_manager, 0)));
}

void TestAdmissionBooks::rebuildKeepsNamedInkFiles()
{
    QDir().mkpath(folder());
    // A working file already in the folder, with a name of its own.
    const QString named = folder() + QStringLiteral("/V9_P9_1_2021_02_04_03_14_14.swbin");
    QVERIFY(writeFileBytes(named, ",5 5,6 6"));
    const QJsonArray pages { QJsonObject { { QStringLiteral("book_no"), QStringLiteral("B1") },
                                 { QStringLiteral("page_no"), 0 } },
        QJsonObject { { QStringLiteral("book_no"), QStringLiteral("B1") }, { QStringLiteral("page_no"), 1 },
            { QStringLiteral("operating_ink_File"), named },
            { QStringLiteral("ink_File"), QStringLiteral("/elsewhere/x.sbin") } } };
    // The given ink_File points elsewhere and is not kept.
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("VA"), QStringLiteral("VB"), QStringLiteral("PA"),
        QStringLiteral("PB"), QString(), pages);
    QCOMPARE(workingInk(*m_manager, 1), named);
    // The committed name is derived beside the kept working file.
    QCOMPARE(pageAt(*m_manager, 1).value(QStringLiteral("ink_File")).toString(),
        folder() + QStringLiteral("/V9_P9_1_2021_02_04_03_14_14.sbin"));
    // Opening the page appends to its ink.
    m_manager->admissionBookNavigate(QStringLiteral("VB"), QStringLiteral("PB"), 0, 1, false);
    // Opening the page keeps the earlier ink instead of emptying the file.
    QCOMPARE(readFileBytes(named), QByteArray(",5 5,6 6"));
}

void TestAdmissionBooks::numericBookNumbers_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 4711.0 << QStringLiteral("4711");
    QTest::newRow("negative") << -12.0 << QStringLiteral("-12");
    QTest::newRow("fraction") << 47.5 << QStringLiteral("47.5");
    // 1e19 lies beyond the largest 64-bit signed integer, about 9.2e18.
    QTest::newRow("beyond 64 bits") << 1e19 << QStringLiteral("1e+19");
    QTest::newRow("huge") << 1e300 << QStringLiteral("1e+300");
    QTest::newRow("huge negative") << -1e300 << QStringLiteral("-1e+300");
}

// A book number the server sends as a JSON number is taken as its text; one beyond any integer
// type is never converted to one.
void TestAdmissionBooks::numericBookNumbers()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("VA"), QStringLiteral("VB"), QStringLiteral("PA"),
        QStringLiteral("PB"), QString(),
        QJsonArray {
            QJsonObject { { QStringLiteral("book_no"), number }, { QStringLiteral("page_no"), 0 } } });
    // Cover and page get the same text.
    QCOMPARE(m_manager->admissionBookCover().value(QStringLiteral("book_no")).toString(), text);
    QCOMPARE(pageAt(*m_manager, 0).value(QStringLiteral("book_no")).toString(), text);
}

void TestAdmissionBooks::rebuildRefusesUnsafeBookNumbers_data()
{
    QTest::addColumn<QString>("bookNo");
    // Parent references, separators, a leading dot and an embedded NUL are each refused.
    QTest::newRow("parent") << QStringLiteral("../B1");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("hidden") << QStringLiteral(".B1");
    QTest::newRow("NUL") << QStringLiteral("B1") + QChar(0) + QStringLiteral("x");
}

void TestAdmissionBooks::rebuildRefusesUnsafeBookNumbers()
{
    QFETCH(QString, bookNo);
    LogCapture log;
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("VA"), QStringLiteral("VB"), QStringLiteral("PA"),
        QStringLiteral("PB"), QString(),
        QJsonArray { QJsonObject { { QStringLiteral("book_no"), bookNo } } });
    // A refused book leaves neither cover nor pages.
    QVERIFY(m_manager->admissionBookPages().isEmpty());
    QVERIFY(m_manager->admissionBookCover().isEmpty());
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("book number cannot be used as a file name")), 1);
}

void TestAdmissionBooks::rebuildReplacesInkFilesOutsideFolder()
{
    // A file in the data folder, outside admissionOrders.
    const QString outside = m_env->dataDir() + QStringLiteral("precious.swbin");
    QVERIFY(writeFileBytes(outside, "keep"));
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("VA"), QStringLiteral("VB"), QStringLiteral("PA"),
        QStringLiteral("PB"), QString(),
        QJsonArray { QJsonObject { { QStringLiteral("book_no"), QStringLiteral("B2") },
            { QStringLiteral("operating_ink_File"), outside } } });
    // Rebuilding swaps a working path outside the folder for a new name inside it, so the discard
    // below cannot reach the outside file.
    QVERIFY(workingInk(*m_manager, 0).startsWith(folder() + QStringLiteral("/VA_PA_0_")));
    m_manager->discardAdmissionOrder(true);
    QCOMPARE(readFileBytes(outside), QByteArray("keep"));
}

void TestAdmissionBooks::threePagesWithInk()
{
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    write(100);
    m_manager->admissionBookNavigate(QStringLiteral("V2"), QStringLiteral("P2"), 0, 1, false);
    write(200);
    m_manager->admissionBookNavigate(QStringLiteral("V2"), QStringLiteral("P2"), 1, 2, false);
    write(300);
    for (int i = 0; i < 3; ++i) {
        // Placeholder committed ink and page images; only their existence matters to the discard
        // tests.
        QVERIFY(
            writeFileBytes(pageAt(*m_manager, i).value(QStringLiteral("ink_File")).toString(), ",1 1,2 2"));
        QVERIFY(writeFileBytes(m_env->dataDir() + QStringLiteral("admissionBook_%1.png").arg(i), "png"));
    }
}

void TestAdmissionBooks::discard_data()
{
    QTest::addColumn<bool>("inSync");
    QTest::newRow("book known to the server") << true;
    QTest::newRow("archived, unsent book") << false;
}

void TestAdmissionBooks::discard()
{
    QFETCH(bool, inSync);
    threePagesWithInk();
    const QJsonArray pages = m_manager->admissionBookPages();
    QSignalSpy discarded(m_manager, &TransactionManager::discardTransactionsRelates);
    LogCapture log;
    m_manager->discardAdmissionOrder(inSync);

    QVERIFY(m_manager->admissionBookCover().isEmpty());
    QVERIFY(m_manager->admissionBookPages().isEmpty());
    QCOMPARE(discarded.size(), 1);
    // The signal's argument is an empty string.
    QCOMPARE(discarded.first().first().toString(), QString());
    QStringList removed;
    // Removed files come from log lines "file removed: <path>", whose third space-separated field
    // is the path.
    for (const QString &line : log.messages()) {
        if (line.startsWith(QLatin1String("file removed:")))
            removed << QFileInfo(line.section(QLatin1Char(' '), 2, 2)).fileName();
    }
    QStringList expected;
    // Expected removal order: pages from last to first, each with its working ink, its committed
    // ink only when in sync, then its image.
    for (int i = 2; i >= 0; --i) {
        const QJsonObject page = pages.at(i).toObject();
        expected << QFileInfo(page.value(QStringLiteral("operating_ink_File")).toString()).fileName();
        if (inSync)
            expected << QFileInfo(page.value(QStringLiteral("ink_File")).toString()).fileName();
        expected << QStringLiteral("admissionBook_%1.png").arg(i);
    }
    QCOMPARE(removed, expected);
    // Committed ink stays exactly when the book is not in sync.
    for (const QJsonValue &page : pages)
        QCOMPARE(QFile::exists(page.toObject().value(QStringLiteral("ink_File")).toString()), !inSync);
    // The pen no longer writes into a discarded page.
    write(700);
    // After a stroke no working file exists, so the pen writes nowhere.
    QVERIFY(QDir(folder()).entryList({ QStringLiteral("*.swbin") }).isEmpty());
}

void TestAdmissionBooks::discardKeepsInkOfAWaitingBook()
{
    threePagesWithInk();
    const QJsonArray pages = m_manager->admissionBookPages();
    const QString bookNo = m_manager->admissionBookCover().value(QStringLiteral("book_no")).toString();
    // The book was saved before and still waits to be sent: its committed ink is its only copy.
    QVERIFY(AdmissionBook::save(
        folder() + QLatin1Char('/') + bookNo + QStringLiteral(".ajbin"), QJsonObject(), pages));
    // Even in sync, the waiting book's committed ink is kept while its working ink goes.
    m_manager->discardAdmissionOrder(true);
    for (const QJsonValue &page : pages) {
        QVERIFY(!QFile::exists(page.toObject().value(QStringLiteral("operating_ink_File")).toString()));
        QVERIFY(QFile::exists(page.toObject().value(QStringLiteral("ink_File")).toString()));
    }
}

void TestAdmissionBooks::finishedBookLeavesOpenBookAlone()
{
    // A book whose sending ended, with ink files of its own.
    QDir().mkpath(folder());
    const QString doneWorking = folder() + QStringLiteral("/VX_PX_0_2021_01_01_00_00_00.swbin");
    const QString doneCommitted = folder() + QStringLiteral("/VX_PX_0_2021_01_01_00_00_00.sbin");
    QVERIFY(writeFileBytes(doneWorking, ",1 1"));
    QVERIFY(writeFileBytes(doneCommitted, ",2 2"));

    // Another book is open in the editor, and shares nothing with it but one page.
    threePagesWithInk();
    const QJsonObject cover = m_manager->admissionBookCover();
    const QJsonArray open = m_manager->admissionBookPages();
    QJsonObject shared = open.at(1).toObject();

    QSignalSpy discarded(m_manager, &TransactionManager::discardTransactionsRelates);
    // Discards a finished book given by its pages: both of its files go, while the listed page it
    // shares with the open book is left alone.
    m_manager->discardAdmissionOrder(
        QJsonArray { QJsonObject { { QStringLiteral("operating_ink_File"), doneWorking },
                         { QStringLiteral("ink_File"), doneCommitted } },
            shared },
        true);
    QVERIFY(discarded.isEmpty()); // the editor's record that it was written on stays
    QVERIFY(!QFile::exists(doneWorking));
    QVERIFY(!QFile::exists(doneCommitted));
    // Cover, pages and every page's working ink of the open book are unchanged.
    QCOMPARE(m_manager->admissionBookCover(), cover);
    QCOMPARE(m_manager->admissionBookPages(), open);
    for (const QJsonValue &page : open)
        QVERIFY(
            !readFileBytes(page.toObject().value(QStringLiteral("operating_ink_File")).toString()).isEmpty());

    // Out of sync nothing committed is touched.
    QVERIFY(writeFileBytes(doneCommitted, ",2 2"));
    m_manager->discardAdmissionOrder(
        QJsonArray { QJsonObject { { QStringLiteral("ink_File"), doneCommitted } } }, false);
    QVERIFY(QFile::exists(doneCommitted));

    // With nothing open the editor hears of the discard.
    m_manager->discardAdmissionOrder(false);
    discarded.clear();
    // With no book open, the page-list discard now emits once, with an empty string.
    m_manager->discardAdmissionOrder(
        QJsonArray { QJsonObject { { QStringLiteral("ink_File"), doneCommitted } } }, false);
    QCOMPARE(discarded.size(), 1);
    QCOMPARE(discarded.first().first().toString(), QString());
}

void TestAdmissionBooks::pagesOfTwoBooksNeverShareInkFiles()
{
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    const QString firstCommitted = pageAt(*m_manager, 0).value(QStringLiteral("ink_File")).toString();
    // Committed ink that the first book leaves behind.
    QVERIFY(writeFileBytes(firstCommitted, ",1 1,2 2"));
    m_manager->discardAdmissionOrder(false); // the first book keeps its committed ink
    // A second book in the same second, on the same paper.
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    const QString second = pageAt(*m_manager, 0).value(QStringLiteral("ink_File")).toString();
    // The new book, in the same second on the same paper, gets a different committed name, still
    // starting with V1_P1_0_, and no file yet.
    QVERIFY(second != firstCommitted);
    QVERIFY(second.startsWith(folder() + QStringLiteral("/V1_P1_0_")));
    QVERIFY(!QFile::exists(second));
}

void TestAdmissionBooks::startupRemovesWhatACrashLeft()
{
    // The manager is deleted so a new one can be constructed over the files laid out below.
    delete m_manager;
    m_manager = nullptr;
    QDir().mkpath(folder());
    const QString base = folder() + QStringLiteral("/V1_P1_");
    // Committed, but the working file was not deleted yet.
    QVERIFY(writeFileBytes(base + QStringLiteral("0.sbin"), ",1 1,2 2,3 3,4 4"));
    QVERIFY(writeFileBytes(base + QStringLiteral("0.swbin"), ",3 3,4 4"));
    // Ink that never reached the committed file stays.
    QVERIFY(writeFileBytes(base + QStringLiteral("1.sbin"), ",1 1,2 2"));
    // Page 1's working ink ",7 7,8 8" is not in its committed file, so both stay.
    QVERIFY(writeFileBytes(base + QStringLiteral("1.swbin"), ",7 7,8 8"));
    // A working file without a committed one stays too.
    QVERIFY(writeFileBytes(base + QStringLiteral("2.swbin"), ",9 9,8 8"));
    // Empty working files, temporary files and print ink copies go.
    QVERIFY(writeFileBytes(base + QStringLiteral("3.swbin"), ""));
    QVERIFY(writeFileBytes(base + QStringLiteral("4.sbin.part"), ",1"));
    QVERIFY(writeFileBytes(folder() + QStringLiteral("/PrintNewAdmission_x_0.png.inkcopy"), ",1 1"));
    QVERIFY(writeFileBytes(folder() + QStringLiteral("/B1.ajbin.lock"), ""));

    // Constructing the manager does the cleanup; the four files below are all that remain.
    m_manager = new TransactionManager(m_env->dataDir());
    QCOMPARE(QDir(folder()).entryList(QDir::Files),
        (QStringList { QStringLiteral("V1_P1_0.sbin"), QStringLiteral("V1_P1_1.sbin"),
            QStringLiteral("V1_P1_1.swbin"), QStringLiteral("V1_P1_2.swbin") }));
}

QTEST_MAIN(TestAdmissionBooks)
#include "tst_admissionbooks.moc"
