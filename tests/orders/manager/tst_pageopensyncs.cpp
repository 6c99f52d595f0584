// Opening a page for writing never waits for the disk: its new files are synced on the pool, and
// Save & Send has them on the disk before the page is saved. Closing a page unwritten does not
// wait for the disk either: the pool removes its files and syncs the removal.
// A new page, and a server page opened here the first time, open at once even on a disk that does
// not answer: their folder and files are made on the pool, and the ink written meanwhile reaches
// the working file. A page is closed unsaved on such a disk at once as well.
#include "filebytes.h"
#include "filemanager.h"
#include "freezableappdir.h"
#include "heldpool.h"
#include "orderstestenv.h"
#include "pagefilesmade.h"
#include "syncrecord.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kMeta = QStringLiteral("{\"patient_code\":\"P123\",\"patient_name\":\"Ada\"}");

QStringList pathsOf(const QList<SyncRecord::Sync> &syncs)
{
    QStringList paths;
    for (const SyncRecord::Sync &sync : syncs)
        paths << sync.path + QLatin1String(sync.onMainThread ? " (main thread)" : "");
    return paths;
}

// The application folder on a disk of its own that a test can freeze, with an order manager on its
// data folder; no manager when there is no such disk (app.skip() says why, app.error() what failed).
struct OwnDisk
{
    OwnDisk()
    {
        if (app.skip().isEmpty() && app.error().isEmpty() && QDir().mkpath(dataDir)) {
            manager = std::make_unique<TransactionManager>(dataDir);
            manager->setImgDimension(0.51282054f, 0.49786323f);
        }
    }

    // Takes steps with the disk frozen; false when it did not freeze, or when the guard thawed it
    // before the steps ended (the GUI thread waited for it).
    bool tookWhileFrozen(const std::function<void()> &steps) const
    {
        FrozenDisk frozen(app.appDir());
        if (!frozen.isFrozen())
            return false;
        ThawGuard guard(frozen, 15000);
        steps();
        return !guard.thawed();
    }

    FreezableAppDir app;
    const QString dataDir = app.appDir() + QStringLiteral("/data/");
    std::unique_ptr<TransactionManager> manager;
};

} // namespace

class TestPageOpenSyncs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingSyncsNothingOnTheGuiThread_data();
    void openingSyncsNothingOnTheGuiThread();
    void savedPageHasItsFilesOnTheDisk_data();
    void savedPageHasItsFilesOnTheDisk();
    void closingSyncsNothingOnTheGuiThread_data();
    void closingSyncsNothingOnTheGuiThread();
    void pageOpensOnAFrozenDisk_data();
    void pageOpensOnAFrozenDisk();
    void pageClosesOnAFrozenDisk_data();
    void pageClosesOnAFrozenDisk();
    void reopenedPageWaitsForItsOwnFiles();
    void newPagesOfOneSecondOnAFrozenDisk();

private:
    void open(int page);
    void write(TransactionManager &manager);
    void write() { write(*m_manager); }
    QString folder() const { return QDir(m_env->prescriptionDir()).canonicalPath(); }
    // The page's files synced, in the order of their syncs, with the folder as "/".
    QStringList pageSyncs(bool mainThread) const;

    OrdersTestEnv *m_env = nullptr;
    TransactionManager *m_manager = nullptr;
};

void TestPageOpenSyncs::init()
{
    m_env = new OrdersTestEnv;
    QVERIFY(m_env->isValid());
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(USER_CODE), QStringLiteral("U42"));
    m_manager = new TransactionManager(m_env->dataDir());
    m_manager->setImgDimension(0.51282054f, 0.49786323f);
    SyncRecord::watch(m_env->dataDir());
}

void TestPageOpenSyncs::cleanup()
{
    delete m_manager;
    m_manager = nullptr;
    delete m_env;
    m_env = nullptr;
}

void TestPageOpenSyncs::open(int page)
{
    if (page == 0)
        m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    else
        m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC1"), QJsonObject());
}

void TestPageOpenSyncs::write(TransactionManager &manager)
{
    manager.epaper_tablet_event(QPoint(100, 100), QEvent::TabletPress);
    manager.imageAreaClicked(QPoint(110, 100), QEvent::TabletMove);
    manager.epaper_tablet_event(QPoint(120, 105), QEvent::TabletRelease);
}

QStringList TestPageOpenSyncs::pageSyncs(bool mainThread) const
{
    QStringList names;
    for (const SyncRecord::Sync &sync : SyncRecord::syncs()) {
        if (sync.onMainThread != mainThread)
            continue;
        if (sync.path == folder())
            names << QStringLiteral("/");
        else if (QFileInfo(sync.path).absolutePath() == folder())
            names << QFileInfo(sync.path).suffix();
    }
    return names;
}

void TestPageOpenSyncs::openingSyncsNothingOnTheGuiThread_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("new page") << 0;
    QTest::newRow("server page") << 1;
}

// With the pool held, nothing of the opening reaches the disk's syncs; the pen writes at once and
// Save & Send syncs the page's files itself before it saves.
void TestPageOpenSyncs::openingSyncsNothingOnTheGuiThread()
{
    QFETCH(int, page);
    HeldPool pool;
    open(page);
    write();
    QVERIFY2(SyncRecord::syncs().isEmpty(), qPrintable(pathsOf(SyncRecord::syncs()).join(QLatin1Char('\n'))));

    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(archived.size(), 1);
    const QStringList synced = pageSyncs(true);
    const int committed = synced.indexOf(QStringLiteral("part"));
    QVERIFY2(committed > 0, qPrintable(synced.join(QLatin1Char(' '))));
    for (const QString &file : { QStringLiteral("bbin"), QStringLiteral("mbin"), QStringLiteral("/") })
        QVERIFY2(synced.indexOf(file) >= 0 && synced.indexOf(file) < committed,
            qPrintable(
                file + QStringLiteral(" not synced before the ink: ") + synced.join(QLatin1Char(' '))));
    const QString sbin = archived.first().first().toString();
    const QJsonObject info
        = FileManager::loadJson(sbin.left(sbin.size() - 4) + QStringLiteral("bbin"), true).object();
    QCOMPARE(info.value(QStringLiteral("user_code")).toString(), QStringLiteral("U42"));
    QCOMPARE(FileManager::readFile(sbin.left(sbin.size() - 4) + QStringLiteral("mbin"), true), kMeta);
}

void TestPageOpenSyncs::savedPageHasItsFilesOnTheDisk_data()
{
    openingSyncsNothingOnTheGuiThread_data();
}

// The pool syncs the opened page's files and their folder; Save & Send then syncs only what the
// save itself writes.
void TestPageOpenSyncs::savedPageHasItsFilesOnTheDisk()
{
    QFETCH(int, page);
    open(page);
    QTRY_VERIFY2_WITH_TIMEOUT(
        pageSyncs(false).size() == 4, qPrintable(pathsOf(SyncRecord::syncs()).join(QLatin1Char(' '))), 20000);
    QCOMPARE(pageSyncs(false).mid(3), QStringList { QStringLiteral("/") });
    QCOMPARE(pageSyncs(true), QStringList());
    write();
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(archived.size(), 1);
    const QStringList synced = pageSyncs(true);
    QVERIFY2(!synced.contains(QStringLiteral("bbin")) && !synced.contains(QStringLiteral("mbin")),
        qPrintable(synced.join(QLatin1Char(' '))));
}

void TestPageOpenSyncs::closingSyncsNothingOnTheGuiThread_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("close");
    QTest::newRow("new page, editor left") << "new"
                                           << "leave";
    QTest::newRow("server page, editor left") << "server"
                                              << "leave";
    QTest::newRow("archived page, editor left") << "archived"
                                                << "leave";
    QTest::newRow("archived page, another page opened") << "archived"
                                                        << "new page";
    QTest::newRow("server page, its order details failed") << "server"
                                                           << "discard";
}

// A page written on and closed without saving: with the pool held, the GUI thread syncs nothing;
// the pool then removes the working ink (and of a page without saved ink its other files: the page
// is no longer open for editing) and syncs the folder, which makes the removal durable.
void TestPageOpenSyncs::closingSyncsNothingOnTheGuiThread()
{
    QFETCH(QString, page);
    QFETCH(QString, close);
    QString base;
    if (page == QLatin1String("archived")) {
        open(0);
        write();
        QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
        m_manager->onSendPrescriptionOrder();
        QCOMPARE(archived.size(), 1);
        const QString sbin = archived.first().first().toString();
        base = sbin.left(sbin.size() - 5);
        m_manager->onUnsyncPrescriptionViewed(QString(), sbin);
    } else {
        open(page == QLatin1String("new") ? 0 : 1);
        awaitPageFilesMade();
        const QStringList working
            = QDir(m_env->prescriptionDir()).entryList({ QStringLiteral("*.swbin") }, QDir::Files);
        QCOMPARE(working.size(), 1);
        base = m_env->prescriptionDir() + QLatin1Char('/') + working.first().chopped(6);
    }
    write();
    const QString working = base + QStringLiteral(".swbin");
    QVERIFY(!FileManager::readFile(working, false, false).isEmpty());
    // The opening's own syncs are done before the close is watched.
    QTRY_VERIFY(pageSyncs(false).contains(QStringLiteral("/")) || page == QLatin1String("archived"));
    SyncRecord::watch(m_env->dataDir());

    {
        HeldPool pool;
        if (close == QLatin1String("leave"))
            m_manager->discardCurrectPrescriptionOrder();
        else if (close == QLatin1String("new page"))
            m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT8"));
        else
            m_manager->discardPrescriptionOrder(QFileInfo(base).fileName() + QStringLiteral(".vdf"));
        QVERIFY2(pageSyncs(true).isEmpty(), qPrintable(pathsOf(SyncRecord::syncs()).join(QLatin1Char('\n'))));
    }
    awaitPageFilesMade();
    QTRY_VERIFY2_WITH_TIMEOUT(pageSyncs(false).contains(QStringLiteral("/")),
        qPrintable(pathsOf(SyncRecord::syncs()).join(QLatin1Char(' '))), 20000);
    QCOMPARE(pageSyncs(true), QStringList());
    QVERIFY(!QFile::exists(working));
    const bool archived = page == QLatin1String("archived");
    for (const char *ending : { ".sbin", ".bbin", ".mbin" })
        QCOMPARE(QFile::exists(base + QLatin1String(ending)), archived);
}

void TestPageOpenSyncs::pageOpensOnAFrozenDisk_data()
{
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("discard");
    QTest::newRow("server page written on while the disk is frozen") << false << false;
    QTest::newRow("server page written on and discarded while the disk is frozen") << false << true;
    QTest::newRow("new page written on while the disk is frozen") << true << false;
    QTest::newRow("new page written on and discarded while the disk is frozen") << true << true;
}

// The data disk stops answering before a new page, or a server page opened here the first time,
// is opened: the page opens, takes ink and closes without the GUI thread waiting for the disk.
// Once the disk answers, the page has its files with all the ink written meanwhile, or,
// discarded while they are being made (the making waits for the disk), none of them.
void TestPageOpenSyncs::pageOpensOnAFrozenDisk()
{
    QFETCH(bool, blank);
    QFETCH(bool, discard);
    const OwnDisk own;
    if (!own.app.skip().isEmpty())
        QSKIP(qPrintable(own.app.skip()));
    QVERIFY2(own.manager, qPrintable(own.app.error()));
    TransactionManager &manager = *own.manager;
    // The ink the same strokes leave on a page of a disk that answers.
    open(1);
    awaitPageFilesMade();
    write();
    const QByteArray ink = readFileBytes(m_env->prescriptionDir() + QStringLiteral("/PIC1.swbin"));
    QVERIFY(!ink.isEmpty());

    const QDir pages(own.dataDir + QStringLiteral("prescriptionOrders"));
    bool madeWhileFrozen = true;
    bool beingMade = true;
    QVERIFY2(own.tookWhileFrozen([&] {
        if (blank)
            manager.onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
        else
            manager.onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC7"), QJsonObject());
        write(manager);
        if (discard) {
            beingMade = QTest::qWaitFor([] { return FrozenDisk::threadsHeld() > 0; }, 10000);
            manager.discardCurrectPrescriptionOrder();
        }
        madeWhileFrozen = pages.exists();
    }),
        "the GUI thread waited for the frozen disk");
    QVERIFY2(beingMade, "no making of the page's files waited for the frozen disk within 10 s");
    QVERIFY(!madeWhileFrozen);
    awaitPageFilesMade();
    if (discard) {
        QCOMPARE(pages.entryList(QDir::Files), QStringList());
        return;
    }
    const QStringList working = pages.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    QCOMPARE(working.size(), 1);
    const QString base = pages.filePath(working.first()).chopped(6);
    QVERIFY(blank || base.endsWith(QStringLiteral("/PIC7")));
    QCOMPARE(readFileBytes(base + QStringLiteral(".swbin")), ink);
    const QJsonObject info = FileManager::loadJson(base + QStringLiteral(".bbin"), true).object();
    QCOMPARE(info.value(QStringLiteral("user_code")).toString(), QStringLiteral("U42"));
    QCOMPARE(FileManager::readFile(base + QStringLiteral(".mbin"), true), kMeta);
    // More ink goes straight into the file.
    write(manager);
    QCOMPARE(readFileBytes(base + QStringLiteral(".swbin")), ink + ink);
}

void TestPageOpenSyncs::pageClosesOnAFrozenDisk_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("written");
    QTest::newRow("server page left unwritten") << "server" << false;
    QTest::newRow("server page written on and left") << "server" << true;
    QTest::newRow("new page written on and left") << "new" << true;
    QTest::newRow("archived page written on and left") << "archived" << true;
}

// A page whose files are on the disk is left unsaved after the disk stopped answering: the GUI
// thread does not wait for the disk. Once it answers, what was not saved is gone: the working ink,
// and of a page without saved ink all its files; an archived page keeps its order.
void TestPageOpenSyncs::pageClosesOnAFrozenDisk()
{
    QFETCH(QString, page);
    QFETCH(bool, written);
    const OwnDisk own;
    if (!own.app.skip().isEmpty())
        QSKIP(qPrintable(own.app.skip()));
    QVERIFY2(own.manager, qPrintable(own.app.error()));
    TransactionManager &manager = *own.manager;
    const QDir pages(own.dataDir + QStringLiteral("prescriptionOrders"));
    if (page == QLatin1String("archived")) {
        manager.onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
        write(manager);
        QSignalSpy archived(&manager, &TransactionManager::prescriptionOrderArchived);
        manager.onSendPrescriptionOrder();
        QCOMPARE(archived.size(), 1);
        manager.onUnsyncPrescriptionViewed(QString(), archived.first().first().toString());
    } else if (page == QLatin1String("new")) {
        manager.onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    } else {
        manager.onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC7"), QJsonObject());
    }
    awaitPageFilesMade();
    if (written)
        write(manager);
    const QStringList working = pages.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    QCOMPARE(working.size(), 1);
    const QString base = pages.filePath(working.first()).chopped(6);
    QVERIFY2(own.tookWhileFrozen([&] { manager.discardCurrectPrescriptionOrder(); }),
        "the GUI thread waited for the frozen disk");
    awaitPageFilesMade();
    QVERIFY(!QFile::exists(base + QStringLiteral(".swbin")));
    const bool archived = page == QLatin1String("archived");
    for (const char *ending : { ".sbin", ".bbin", ".mbin" })
        QCOMPARE(QFile::exists(base + QLatin1String(ending)), archived);
}

// A page is discarded right after its files were made, before the GUI thread heard of it, and
// opened again on a frozen disk: the ink of the new opening waits for the new files, and the
// earlier making's word reaches no one.
void TestPageOpenSyncs::reopenedPageWaitsForItsOwnFiles()
{
    const OwnDisk own;
    if (!own.app.skip().isEmpty())
        QSKIP(qPrintable(own.app.skip()));
    QVERIFY2(own.manager, qPrintable(own.app.error()));
    TransactionManager &manager = *own.manager;
    const QString working = own.dataDir + QStringLiteral("prescriptionOrders/PIC7.swbin");
    manager.onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC7"), QJsonObject());
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(QFile::exists(working));
    manager.discardCurrectPrescriptionOrder();
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!QFile::exists(working));
    QVERIFY2(own.tookWhileFrozen([&] {
        manager.onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC7"), QJsonObject());
        write(manager);
        QCoreApplication::processEvents();
    }),
        "the GUI thread waited for the frozen disk");
    awaitPageFilesMade();
    QVERIFY(!readFileBytes(working).isEmpty());
}

// Two new pages of one resident and paper are opened within a second on a frozen disk, the first
// closed as the resident page closes it before opening another: the second takes the next second's
// name, and the first page's files, still being made, are neither overwritten nor removed.
void TestPageOpenSyncs::newPagesOfOneSecondOnAFrozenDisk()
{
    const OwnDisk own;
    if (!own.app.skip().isEmpty())
        QSKIP(qPrintable(own.app.skip()));
    QVERIFY2(own.manager, qPrintable(own.app.error()));
    TransactionManager &manager = *own.manager;
    QVERIFY2(own.tookWhileFrozen([&] {
        manager.onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
        manager.closeOpenPrescriptionPage();
        manager.onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
        write(manager);
    }),
        "the GUI thread waited for the frozen disk");
    awaitPageFilesMade();
    const QDir pages(own.dataDir + QStringLiteral("prescriptionOrders"));
    const QStringList working = pages.entryList({ QStringLiteral("*.swbin") }, QDir::Files, QDir::Name);
    QCOMPARE(working.size(), 2);
    QCOMPARE(pages.entryList(QDir::Files).size(), 6);
    // The second page has the ink.
    QVERIFY(readFileBytes(pages.filePath(working.first())).isEmpty());
    QVERIFY(!readFileBytes(pages.filePath(working.last())).isEmpty());
}

QTEST_MAIN(TestPageOpenSyncs)
#include "tst_pageopensyncs.moc"
