// The file set of a prescription page: opening, saving without a server, discarding.
#include "filebytes.h"
#include "filemanager.h"
#include "inkpoints.h"
#include "logcapture.h"
#include "orderfiles.h"
#include "orderstestenv.h"
#include "pagefilesmade.h"
#include "queuedspy.h"
#include "slowsync.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kMeta = QStringLiteral("{\"patient_code\":\"P123\",\"patient_name\":\"Ada + Bo\"}");

// Every sync under folder is ms late while this lives.
struct LateSyncs
{
    LateSyncs(const QString &folder, long ms) { SlowSync::setDelay({ folder.toStdString() }, ms); }
    ~LateSyncs() { SlowSync::setDelay({}, 0); }
    LateSyncs(const LateSyncs &) = delete;
    LateSyncs &operator=(const LateSyncs &) = delete;
};

} // namespace

class TestOrderPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void blankPageCreatesItsSet();
    void blankPageWithoutPatientCode();
    void blankPageRefusesUnsafeNames_data();
    void blankPageRefusesUnsafeNames();
    void blankPageDiscardsPreviousPage();
    void blankPagesOfOneSecondKeepTheirOwnFiles();
    void serverPageOpenedTwice();
    void reopenedPageKeepsItsNewFiles_data();
    void reopenedPageKeepsItsNewFiles();
    void serverPageWithoutMetaDataChangesNothing();
    void pageFilesAreLoggedAsSaved_data();
    void pageFilesAreLoggedAsSaved();
    void clearOrder_data();
    void clearOrder();
    void discardKeepsArchivedInk();
    void discardStaysInsideFolder();
    void reopenWithUncreatableWorkingFile();
    void refusedOpenLeavesNoPageOpen_data();
    void refusedOpenLeavesNoPageOpen();
    void archivedBlankPageReopens();
    void saveMovesWorkingInkIntoCommitted_data();
    void saveMovesWorkingInkIntoCommitted();
    void saveWithoutInkKeepsNothing();
    void saveWithoutServerKeepsArchivedOrder();
    void saveThatCannotCommitKeepsInk_data();
    void saveThatCannotCommitKeepsInk();
    void pageWhoseFilesCannotBeMadeKeepsItsInk();
    void startupFinishesInterruptedSave();
    void startupKeepsTheNewestWholeInk_data();
    void startupKeepsTheNewestWholeInk();
    void startupDropsUnfinishedPageImages();
    void staleOverlayNeverShown();

private:
    QStringList files() const;
    // Every file below the program folder, hidden ones included, relative to it.
    QStringList allFiles() const;
    QString base(const QString &name) const { return m_env->prescriptionDir() + QLatin1Char('/') + name; }
    void write(int x0, int y0);

    OrdersTestEnv *m_env = nullptr;
    TransactionManager *m_manager = nullptr;
};

void TestOrderPages::init()
{
    m_env = new OrdersTestEnv;
    QVERIFY(m_env->isValid());
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(USER_CODE), QStringLiteral("U42"));
    m_manager = new TransactionManager(m_env->dataDir());
    m_manager->setImgDimension(0.51282054f, 0.49786323f);
}

void TestOrderPages::cleanup()
{
    delete m_manager;
    m_manager = nullptr;
    delete m_env;
    m_env = nullptr;
}

QStringList TestOrderPages::files() const
{
    return QDir(m_env->prescriptionDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList TestOrderPages::allFiles() const
{
    const QDir root(m_env->app().appDir());
    QStringList out;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    out.sort();
    return out;
}

void TestOrderPages::write(int x0, int y0)
{
    m_manager->epaper_tablet_event(QPoint(x0, y0), QEvent::TabletPress);
    m_manager->imageAreaClicked(QPoint(x0 + 10, y0), QEvent::TabletMove);
    m_manager->epaper_tablet_event(QPoint(x0 + 20, y0 + 5), QEvent::TabletRelease);
}

void TestOrderPages::blankPageCreatesItsSet()
{
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    awaitPageFilesMade();
    const QStringList names = files();
    QCOMPARE(names.size(), 3);
    const QRegularExpression pattern(
        QStringLiteral("^P123_PT7_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.(bbin|mbin|swbin)$"));
    QString stem;
    for (const QString &name : names) {
        QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
        const QString thisStem = name.left(name.lastIndexOf(QLatin1Char('.')));
        QVERIFY(stem.isEmpty() || stem == thisStem);
        stem = thisStem;
    }
    QCOMPARE(readFileBytes(base(stem + QStringLiteral(".swbin"))), QByteArray());

    const QJsonObject info = FileManager::loadJson(base(stem + QStringLiteral(".bbin")), true).object();
    QCOMPARE(info.value(QStringLiteral("page_info_code")).toString(), base(stem + QStringLiteral(".sbin")));
    QCOMPARE(info.value(QStringLiteral("paper_type_code")).toString(), QStringLiteral("PT7"));
    QCOMPARE(info.value(QStringLiteral("user_code")).toString(), QStringLiteral("U42"));
    const QString opened = info.value(QStringLiteral("page_trn_dt")).toString();
    QVERIFY(QDateTime::fromString(opened, TIME_STAMP_FORMAT).isValid());
    QCOMPARE(info.value(QStringLiteral("dt_last_used")).toString(), opened);
    QCOMPARE(info.value(QStringLiteral("dis_dt_last_used")).toString(), opened);
    // The stamp in the name is the moment of the page information.
    QCOMPARE(
        stem.right(20), QDateTime::fromString(opened, TIME_STAMP_FORMAT).toString(FILE_DATE_TIME_FORMAT));
    QCOMPARE(FileManager::readFile(base(stem + QStringLiteral(".mbin")), true), kMeta);
}

void TestOrderPages::blankPageWithoutPatientCode()
{
    m_manager->onBlankPrescriptionViewed(QStringLiteral("{\"patient_name\":\"X\"}"), QStringLiteral("PT7"));
    awaitPageFilesMade();
    const QStringList names = files();
    QCOMPARE(names.size(), 3);
    for (const QString &name : names)
        QVERIFY(name.startsWith(QStringLiteral("_PT7_")));
}

void TestOrderPages::blankPageRefusesUnsafeNames_data()
{
    QTest::addColumn<QString>("patientCode");
    QTest::addColumn<QString>("paperType");
    QTest::newRow("slash in code") << QStringLiteral("../../conf/x") << QStringLiteral("PT7");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("PT7");
    QTest::newRow("dot dot") << QStringLiteral("P..1") << QStringLiteral("PT7");
    QTest::newRow("leading dot") << QStringLiteral(".hidden") << QStringLiteral("PT7");
    QTest::newRow("slash in paper type") << QStringLiteral("P1") << QStringLiteral("x/../../y");
}

void TestOrderPages::blankPageRefusesUnsafeNames()
{
    QFETCH(QString, patientCode);
    QFETCH(QString, paperType);
    const QString meta = QString::fromUtf8(
        QJsonDocument(QJsonObject { { QStringLiteral("patient_code"), patientCode } }).toJson());
    const QStringList before = allFiles();
    m_manager->onBlankPrescriptionViewed(meta, paperType);
    QVERIFY(files().isEmpty());
    QCOMPARE(allFiles(), before);
    // The pen has no page to write to.
    write(100, 100);
    QVERIFY(files().isEmpty());
}

void TestOrderPages::blankPageDiscardsPreviousPage()
{
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT1"));
    awaitPageFilesMade();
    write(100, 100);
    const QStringList first = files();
    QCOMPARE(first.size(), 3);
    QVERIFY(writeFileBytes(
        base(first.first().left(first.first().lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".lock")), ""));
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT2"));
    awaitPageFilesMade();
    for (const QString &name : files())
        QVERIFY2(name.startsWith(QStringLiteral("P123_PT2_")), qPrintable(name));

    // A committed page loses only its working ink.
    m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC9"), QJsonObject());
    awaitPageFilesMade();
    QVERIFY(writeFileBytes(base(QStringLiteral("PIC9.sbin")), ",1 2,3 4"));
    write(100, 100);
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT3"));
    awaitPageFilesMade();
    QVERIFY(!QFile::exists(base(QStringLiteral("PIC9.swbin"))));
    for (const char *ending : { ".sbin", ".bbin", ".mbin" })
        QVERIFY(QFile::exists(base(QStringLiteral("PIC9") + QLatin1String(ending))));
}

void TestOrderPages::blankPagesOfOneSecondKeepTheirOwnFiles()
{
    // Three pages of one resident saved one after another without a server, faster than the
    // clock's second: each keeps its own files and its own ink.
    QStringList saved;
    QList<QByteArray> inks;
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    for (int page = 0; page < 3; ++page) {
        m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
        write(100 + 50 * page, 100);
        m_manager->onSendPrescriptionOrder();
        QCOMPARE(archived.size(), page + 1);
        const QString sbin = archived.last().first().toString();
        QVERIFY2(!saved.contains(sbin), qPrintable(sbin));
        saved << sbin;
        inks << readFileBytes(sbin);
    }
    for (int page = 0; page < 3; ++page) {
        QCOMPARE(readFileBytes(saved.at(page)), inks.at(page));
        const QString stem = saved.at(page).left(saved.at(page).lastIndexOf(QLatin1Char('.')));
        const QJsonObject info = FileManager::loadJson(stem + QStringLiteral(".bbin"), true).object();
        QCOMPARE(info.value(QStringLiteral("page_info_code")).toString(), saved.at(page));
        // The stamp in the name is still the moment of the page information.
        QCOMPARE(stem.right(20),
            QDateTime::fromString(info.value(QStringLiteral("page_trn_dt")).toString(), TIME_STAMP_FORMAT)
                .toString(FILE_DATE_TIME_FORMAT));
    }
    QCOMPARE(QSet<QByteArray>(inks.begin(), inks.end()).size(), 3);
}

void TestOrderPages::serverPageOpenedTwice()
{
    const QJsonObject order { { QStringLiteral("page_info_code"), QStringLiteral("PIC1") },
        { QStringLiteral("page_address"), QStringLiteral("B1/P4") },
        { QStringLiteral("user_code"), QStringLiteral("server") } };
    m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC1"), order);
    awaitPageFilesMade();
    write(100, 100);
    QVERIFY(!readFileBytes(base(QStringLiteral("PIC1.swbin"))).isEmpty());
    QVERIFY(writeFileBytes(base(QStringLiteral("PIC1.sbin")), ",9 9,8 8"));

    m_manager->onSyncPrescriptionViewed(
        QStringLiteral("{\"patient_code\":\"P777\"}"), QStringLiteral("PIC1"), order);
    QCOMPARE(readFileBytes(base(QStringLiteral("PIC1.swbin"))), QByteArray());
    QCOMPARE(readFileBytes(base(QStringLiteral("PIC1.sbin"))), QByteArray(",9 9,8 8"));
    const QJsonObject info = FileManager::loadJson(base(QStringLiteral("PIC1.bbin")), true).object();
    QCOMPARE(info.value(QStringLiteral("page_address")).toString(), QStringLiteral("B1/P4"));
    QCOMPARE(info.value(QStringLiteral("user_code")).toString(), QStringLiteral("U42"));
    QVERIFY(!info.value(QStringLiteral("page_trn_dt")).toString().isEmpty());
    QCOMPARE(FileManager::readFile(base(QStringLiteral("PIC1.mbin")), true),
        QStringLiteral("{\"patient_code\":\"P777\"}"));
}

void TestOrderPages::reopenedPageKeepsItsNewFiles_data()
{
    QTest::addColumn<int>("reopenings");
    QTest::addColumn<bool>("saved");
    QTest::newRow("opened again, saved at once") << 1 << true;
    QTest::newRow("opened again, its files left to be made") << 1 << false;
    QTest::newRow("opened again twice, saved at once") << 2 << true;
}

// A server page opened here the first time is discarded while its files are still being made
// (every sync half a second late, so the making outlasts the steps below) and opened again: the
// earlier making's removal takes only its own files, and the new opening has its page information,
// metadata and ink, whether Save & Send saves it at once or its files are left to be made.
void TestOrderPages::reopenedPageKeepsItsNewFiles()
{
    QFETCH(int, reopenings);
    QFETCH(bool, saved);
    const QJsonObject order { { QStringLiteral("page_info_code"), QStringLiteral("PIC1") },
        { QStringLiteral("page_address"), QStringLiteral("B1/P4") } };
    {
        const LateSyncs late(m_env->dataDir(), 500);
        m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC1"), order);
        QTRY_VERIFY2_WITH_TIMEOUT(
            SlowSync::syncsUnderWay() > 0, "the page's files were not being made", 10000);
        for (int i = 0; i < reopenings; ++i) {
            m_manager->discardCurrectPrescriptionOrder();
            m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC1"), order);
        }
        write(100, 100);
        if (saved) {
            QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
            m_manager->onSendPrescriptionOrder();
            QCOMPARE(archived.size(), 1);
        }
        awaitPageFilesMade();
    }
    const QString ink = saved ? QStringLiteral("PIC1.sbin") : QStringLiteral("PIC1.swbin");
    QCOMPARE(files(), (QStringList { QStringLiteral("PIC1.bbin"), QStringLiteral("PIC1.mbin"), ink }));
    QVERIFY(!readFileBytes(base(ink)).isEmpty());
    const QJsonObject info = FileManager::loadJson(base(QStringLiteral("PIC1.bbin")), true).object();
    QCOMPARE(info.value(QStringLiteral("page_address")).toString(), QStringLiteral("B1/P4"));
    QCOMPARE(FileManager::readFile(base(QStringLiteral("PIC1.mbin")), true), kMeta);
}

void TestOrderPages::pageFilesAreLoggedAsSaved_data()
{
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("openedBefore");
    QTest::newRow("blank page") << true << false;
    QTest::newRow("server page, first opening") << false << false;
    QTest::newRow("server page, opened again") << false << true;
}

void TestOrderPages::pageFilesAreLoggedAsSaved()
{
    QFETCH(bool, blank);
    QFETCH(bool, openedBefore);
    const QJsonObject order { { QStringLiteral("page_info_code"), QStringLiteral("PIC1") },
        { QStringLiteral("page_address"), QStringLiteral("B1/P4") } };
    if (openedBefore) {
        m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC1"), order);
        awaitPageFilesMade();
    }
    LogCapture log;
    if (blank)
        m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    else
        m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC1"), order);
    awaitPageFilesMade();

    // The page information and the resident's metadata, each written once.
    QStringList saved;
    for (const QString &name : files()) {
        if (name.endsWith(QLatin1String(".bbin")) || name.endsWith(QLatin1String(".mbin")))
            saved << name;
    }
    QCOMPARE(saved.size(), 2);
    for (const QString &name : qAsConst(saved))
        QVERIFY2(log.count(QtInfoMsg, QStringLiteral("Saving data to file: ") + base(name)) == 1,
            qPrintable(log.messages().join(QLatin1Char('\n'))));
    // The lines of the files made, once each, also when they are made after the page opened.
    const QStringList made = blank
        ? QStringList { QStringLiteral("The .swbin file file was successfully created"),
              QStringLiteral("onBlankPrescriptionViewed bg file data added"),
              QStringLiteral("onBlankPrescriptionViewed mf file data added") }
        : QStringList { QStringLiteral("end creating transaction files") };
    for (const QString &line : made)
        QVERIFY2(log.count(QtInfoMsg, line) == 1, qPrintable(line));
}

void TestOrderPages::serverPageWithoutMetaDataChangesNothing()
{
    const QStringList before = allFiles();
    m_manager->onSyncPrescriptionViewed(QString(), QStringLiteral("PIC1"), QJsonObject());
    QVERIFY(files().isEmpty());
    // A page code from the server never leads a file out of the prescription orders folder,
    // nor hides it there.
    for (const QString &code : { QStringLiteral("../escape"), QStringLiteral("../../conf/escape"),
             QStringLiteral(".PIC"), QStringLiteral("A/B") }) {
        m_manager->onSyncPrescriptionViewed(kMeta, code, QJsonObject());
        QCOMPARE(allFiles(), before);
    }
}

void TestOrderPages::clearOrder_data()
{
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("currentSessionOnly");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("signalled");
    QTest::newRow("sent page") << true << false << QStringList() << true;
    QTest::newRow("committed, this session only")
        << true << true
        << QStringList { QStringLiteral("S.bbin"), QStringLiteral("S.lock"), QStringLiteral("S.mbin"),
               QStringLiteral("S.sbin") }
        << false;
    QTest::newRow("never committed") << false << false << QStringList() << false;
    QTest::newRow("never committed, session only") << false << true << QStringList() << false;
}

void TestOrderPages::clearOrder()
{
    QFETCH(bool, committed);
    QFETCH(bool, currentSessionOnly);
    QFETCH(QStringList, left);
    QFETCH(bool, signalled);
    QDir().mkpath(m_env->prescriptionDir());
    QStringList endings { QStringLiteral(".swbin"), QStringLiteral(".bbin"), QStringLiteral(".mbin"),
        QStringLiteral(".lock") };
    if (committed)
        endings << QStringLiteral(".sbin");
    for (const QString &ending : endings)
        QVERIFY(writeFileBytes(base(QStringLiteral("S") + ending), "x"));
    QSignalSpy discarded(m_manager, &TransactionManager::discardTransactionsRelates);
    m_manager->clearPrescriptionOrder(base(QStringLiteral("S.sbin")), currentSessionOnly);
    awaitPageFilesMade();
    QCOMPARE(files(), left);
    QCOMPARE(discarded.size(), signalled ? 1 : 0);
    if (signalled)
        QCOMPARE(discarded.first().first().toString(), base(QStringLiteral("S.sbin")));

    m_manager->clearPrescriptionOrder(QString(), false);
    QCOMPARE(files(), left);
}

void TestOrderPages::discardKeepsArchivedInk()
{
    QDir().mkpath(m_env->prescriptionDir());
    for (const char *ending : { ".sbin", ".swbin", ".bbin", ".mbin", ".lock" })
        QVERIFY(writeFileBytes(base(QStringLiteral("ABC") + QLatin1String(ending)), "x"));
    m_manager->discardPrescriptionOrder(QStringLiteral("ABC.vdf"));
    awaitPageFilesMade();
    QCOMPARE(files(), QStringList { QStringLiteral("ABC.sbin") });
}

void TestOrderPages::discardStaysInsideFolder()
{
    QDir().mkpath(m_env->prescriptionDir());
    const QString outside = m_env->dataDir() + QStringLiteral("precious.bbin");
    QVERIFY(writeFileBytes(outside, "keep"));
    m_manager->discardPrescriptionOrder(QStringLiteral("../precious.vdf"));
    // An archived order is only ever reopened from the prescription orders folder.
    m_manager->onUnsyncPrescriptionViewed(QString(), m_env->dataDir() + QStringLiteral("precious.sbin"));
    QVERIFY(!QFile::exists(m_env->dataDir() + QStringLiteral("precious.swbin")));
    m_manager->clearPrescriptionOrder(m_env->dataDir() + QStringLiteral("precious.sbin"), false);
    QVERIFY(QFile::exists(outside));
}

void TestOrderPages::reopenWithUncreatableWorkingFile()
{
    m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("OPEN"), QJsonObject());
    awaitPageFilesMade();
    QDir().mkpath(base(QStringLiteral("ARCH.swbin"))); // a folder where the file should go
    QVERIFY(writeFileBytes(base(QStringLiteral("ARCH.sbin")), ",1 1,2 2"));
    LogCapture log;
    QueuedSpy rendered(m_manager, &TransactionManager::prescriptionRendered);
    m_manager->onUnsyncPrescriptionViewed(QString(), base(QStringLiteral("ARCH.sbin")));
    // No page is open after a refused open: a discard touches neither page.
    m_manager->discardCurrectPrescriptionOrder();
    QVERIFY(QFile::exists(base(QStringLiteral("OPEN.bbin"))));
    QCOMPARE(readFileBytes(base(QStringLiteral("ARCH.sbin"))), QByteArray(",1 1,2 2"));
    QVERIFY(!rendered.wait(200));
}

void TestOrderPages::refusedOpenLeavesNoPageOpen_data()
{
    QTest::addColumn<int>("open");
    QTest::newRow("blank page, resident code unusable as a name") << 0;
    QTest::newRow("server page, page code unusable as a name") << 1;
    QTest::newRow("archived order outside the folder") << 2;
    QTest::newRow("server page, working file cannot be made") << 3;
}

void TestOrderPages::refusedOpenLeavesNoPageOpen()
{
    QFETCH(int, open);
    m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PREV"), QJsonObject());
    awaitPageFilesMade();
    write(100, 100);
    const QByteArray previousInk = readFileBytes(base(QStringLiteral("PREV.swbin")));
    QVERIFY(!previousInk.isEmpty());
    LogCapture log;
    switch (open) {
    case 0:
        m_manager->onBlankPrescriptionViewed(
            QStringLiteral("{\"patient_code\":\"../P9\"}"), QStringLiteral("PT7"));
        break;
    case 1:
        m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("../NEXT"), QJsonObject());
        break;
    case 2:
        m_manager->onUnsyncPrescriptionViewed(QString(), m_env->dataDir() + QStringLiteral("elsewhere.sbin"));
        break;
    default:
        QDir().mkpath(base(QStringLiteral("NEXT.swbin")));
        m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("NEXT"), QJsonObject());
        break;
    }
    // Ink written now belongs to no page: the page open before neither takes it nor is
    // saved under the page that was asked for.
    write(300, 300);
    QSignalSpy outcome(m_manager, &TransactionManager::orderResponseHasError);
    QSignalSpy notSaved(m_manager, &TransactionManager::prescriptionOrderNotSaved);
    m_manager->onSendPrescriptionOrder();
    // Reported as not saved, never as sent.
    QVERIFY(outcome.isEmpty());
    QCOMPARE(notSaved.size(), 1);
    QCOMPARE(notSaved.first().first().toBool(), false);
    QCOMPARE(readFileBytes(base(QStringLiteral("PREV.swbin"))), previousInk);
    QVERIFY(QDir(m_env->prescriptionDir()).entryList({ QStringLiteral("*.sbin") }, QDir::Files).isEmpty());
}

void TestOrderPages::archivedBlankPageReopens()
{
    // A new page saved while the server is unknown waits as an archived order whose page
    // code is the path of its committed ink.
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    write(100, 100);
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(archived.size(), 1);
    const QString sbin = archived.first().first().toString();
    const QString stem = sbin.left(sbin.lastIndexOf(QLatin1Char('.')));
    const QByteArray committed = readFileBytes(sbin);
    const QString code = FileManager::loadJson(stem + QStringLiteral(".bbin"), true)
                             .object()
                             .value(QStringLiteral("page_info_code"))
                             .toString();
    QCOMPARE(code, sbin);

    QueuedSpy rendered(m_manager, &TransactionManager::prescriptionRendered);
    m_manager->onUnsyncPrescriptionViewed(code, sbin);
    QVERIFY(QFile::exists(stem + QStringLiteral(".swbin")));
    QTRY_COMPARE(rendered.size(), 1);
    write(400, 400);

    // Its print copy is named like a new page's, never after the path.
    QueuedSpy ready(m_manager, &TransactionManager::orderReadyForPrint);
    m_manager->totalRenderCurrentPrescriptionPage(QJsonArray(), QJsonObject(), QString(), code, QString());
    QTRY_COMPARE(ready.size(), 1);
    const QString printed = ready.first().first().toString();
    QVERIFY2(printed.startsWith(m_env->dataDir() + QStringLiteral("printQueue/PrintNewPrescription")),
        qPrintable(printed));

    m_manager->onSendPrescriptionOrder();
    const QByteArray after = readFileBytes(sbin);
    QVERIFY(after.startsWith(committed));
    QVERIFY(after.size() > committed.size());
}

void TestOrderPages::saveMovesWorkingInkIntoCommitted_data()
{
    QTest::addColumn<QByteArray>("committed");
    QTest::addColumn<QByteArray>("working");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("new page") << QByteArray() << QByteArray(",1 2,3 4") << QByteArray(",1 2,3 4");
    QTest::newRow("working without comma") << QByteArray() << QByteArray("1 2,3 4") << QByteArray(",1 2,3 4");
    QTest::newRow("appended to archived ink")
        << QByteArray(",1 2,3 4") << QByteArray(",5 6,7 8") << QByteArray(",1 2,3 4,5 6,7 8");
}

void TestOrderPages::saveMovesWorkingInkIntoCommitted()
{
    QFETCH(QByteArray, committed);
    QFETCH(QByteArray, working);
    QFETCH(QByteArray, result);
    m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("PIC2"), QJsonObject());
    awaitPageFilesMade();
    if (!committed.isEmpty())
        QVERIFY(writeFileBytes(base(QStringLiteral("PIC2.sbin")), committed));
    QVERIFY(writeFileBytes(base(QStringLiteral("PIC2.swbin")), working));
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(readFileBytes(base(QStringLiteral("PIC2.sbin"))), result);
    // Once committed, the page no longer looks open for editing.
    QVERIFY(!QFile::exists(base(QStringLiteral("PIC2.swbin"))));
    // Pen events after the save have no page to go to.
    write(300, 300);
    QCOMPARE(readFileBytes(base(QStringLiteral("PIC2.sbin"))), result);
}

void TestOrderPages::saveWithoutInkKeepsNothing()
{
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL), QStringLiteral("https://127.0.0.1:1/api"));
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    awaitPageFilesMade();
    QSignalSpy outcome(m_manager, &TransactionManager::orderResponseHasError);
    QSignalSpy notSaved(m_manager, &TransactionManager::prescriptionOrderNotSaved);
    // A tap: press and release on one pixel.
    m_manager->epaper_tablet_event(QPoint(50, 50), QEvent::TabletPress);
    m_manager->epaper_tablet_event(QPoint(50, 50), QEvent::TabletRelease);
    m_manager->onSendPrescriptionOrder();
    // Nothing to send is said as such, never as a saved order; the page stays open.
    QVERIFY(outcome.isEmpty());
    QCOMPARE(notSaved.size(), 1);
    QCOMPARE(notSaved.first().first().toBool(), true);
    QVERIFY(QDir(m_env->prescriptionDir())
                .entryList({ QStringLiteral("*.sbin"), QStringLiteral("*.lock") })
                .isEmpty());
    QCOMPARE(QDir(m_env->prescriptionDir()).entryList({ QStringLiteral("*.swbin") }).size(), 1);
    m_manager->discardCurrectPrescriptionOrder();
    awaitPageFilesMade();
    QVERIFY(files().isEmpty());

    // A committed file of white space only is no order either: it is removed when found.
    QVERIFY(writeFileBytes(base(QStringLiteral("WS.sbin")), "  \n"));
    m_manager->setLastInternetDown(QStringLiteral("Internet is Connected"));
    QSignalSpy discarded(m_manager, &TransactionManager::discardTransactionsRelates);
    m_manager->resumeArchivedOrders();
    QVERIFY(files().isEmpty());
    QCOMPARE(discarded.size(), 1);
}

void TestOrderPages::saveWithoutServerKeepsArchivedOrder()
{
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    write(100, 100);
    QSignalSpy outcome(m_manager, &TransactionManager::orderResponseHasError);
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(outcome.size(), 1);
    QCOMPARE(outcome.first().first().toBool(), true);
    QCOMPARE(archived.size(), 1);
    const QString sbin = archived.first().first().toString();
    QVERIFY(!readFileBytes(sbin).isEmpty());
    QVERIFY(!TransactionLock::isLocked(sbin.left(sbin.lastIndexOf(QLatin1Char('.')))));
}

void TestOrderPages::saveThatCannotCommitKeepsInk_data()
{
    QTest::addColumn<bool>("readFails");
    QTest::newRow("committed file cannot be read") << true;
    QTest::newRow("committed file cannot be written") << false;
}

void TestOrderPages::saveThatCannotCommitKeepsInk()
{
    QFETCH(bool, readFails);
    m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("FULL"), QJsonObject());
    awaitPageFilesMade();
    const QString committed = base(QStringLiteral("FULL.sbin"));
    if (!readFails)
        QVERIFY(writeFileBytes(committed, ",1 1,2 2"));
    write(100, 100);
    const QByteArray ink = readFileBytes(base(QStringLiteral("FULL.swbin")));
    QVERIFY(!ink.isEmpty());
    // A folder where the file (or the replacement written beside it) should go.
    QDir().mkpath(readFails ? committed : committed + OrderFiles::tempSuffix());
    QSignalSpy outcome(m_manager, &TransactionManager::orderResponseHasError);
    QSignalSpy notSaved(m_manager, &TransactionManager::prescriptionOrderNotSaved);
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(readFileBytes(base(QStringLiteral("FULL.swbin"))), ink);
    if (!readFails)
        QCOMPARE(readFileBytes(committed), QByteArray(",1 1,2 2"));
    QVERIFY(outcome.isEmpty());
    // The editor learns that nothing was saved, at once.
    QCOMPARE(notSaved.size(), 1);
    QCOMPARE(notSaved.first().first().toBool(), false);
    // The page is still open: more ink goes to the same working file.
    write(300, 300);
    QVERIFY(readFileBytes(base(QStringLiteral("FULL.swbin"))).size() > ink.size());
}

// A new page's files cannot be made (a file stands where the pages' folder goes): the page opens
// and takes ink all the same, Save & Send says the page is not saved and keeps the ink, and once
// the files can be made the next Save & Send saves it.
void TestOrderPages::pageWhoseFilesCannotBeMadeKeepsItsInk()
{
    QDir(m_env->prescriptionDir()).removeRecursively();
    QVERIFY(writeFileBytes(m_env->prescriptionDir(), "not a folder"));
    m_manager->onBlankPrescriptionViewed(kMeta, QStringLiteral("PT7"));
    write(100, 100);
    awaitPageFilesMade();
    QSignalSpy notSaved(m_manager, &TransactionManager::prescriptionOrderNotSaved);
    QSignalSpy archived(m_manager, &TransactionManager::prescriptionOrderArchived);
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(notSaved.size(), 1);
    QCOMPARE(notSaved.first().first().toBool(), false);
    QVERIFY(archived.isEmpty());

    QVERIFY(QFile::remove(m_env->prescriptionDir()));
    m_manager->onSendPrescriptionOrder();
    QCOMPARE(notSaved.size(), 1);
    QCOMPARE(archived.size(), 1);
    const QByteArray saved = readFileBytes(archived.first().first().toString());
    QCOMPARE(InkPoints::isWhole(saved), true);
    QVERIFY(saved.count(',') >= 2);
}

void TestOrderPages::startupFinishesInterruptedSave()
{
    QDir().mkpath(m_env->prescriptionDir());
    // Committed, but the process ended before its working file was removed.
    QVERIFY(writeFileBytes(base(QStringLiteral("A.sbin")), ",1 1,2 2,3 3,4 4"));
    QVERIFY(writeFileBytes(base(QStringLiteral("A.swbin")), ",3 3,4 4"));
    // Opened again and left empty.
    QVERIFY(writeFileBytes(base(QStringLiteral("B.sbin")), ",1 1,2 2"));
    QVERIFY(writeFileBytes(base(QStringLiteral("B.swbin")), ""));
    // Written on and never saved: the ink stays.
    QVERIFY(writeFileBytes(base(QStringLiteral("C.sbin")), ",1 1,2 2"));
    QVERIFY(writeFileBytes(base(QStringLiteral("C.swbin")), ",7 7,8 8"));
    // A replacement that never finished.
    QVERIFY(writeFileBytes(base(QStringLiteral("D.sbin.part")), ",1 1"));
    QVERIFY(writeFileBytes(base(QStringLiteral("D.lock")), ""));
    TransactionManager restarted(m_env->dataDir());
    QCOMPARE(files(),
        (QStringList { QStringLiteral("A.sbin"), QStringLiteral("B.sbin"), QStringLiteral("C.sbin"),
            QStringLiteral("C.swbin") }));
}

void TestOrderPages::startupKeepsTheNewestWholeInk_data()
{
    // The files of page A left by a save that a power cut interrupted (a null column: no such
    // file), and what is there after the start: the committed ink (null: none) and whether the
    // working file is still there.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("committed");
    QTest::addColumn<QByteArray>("temporary");
    QTest::addColumn<QByteArray>("working");
    QTest::addColumn<QByteArray>("committedAfter");
    QTest::addColumn<bool>("workingStays");
    const QByteArray none;
    for (const char *folder : { "prescriptionOrders", "admissionOrders" }) {
        const QString name = QLatin1String(folder);
        // The first commit was synced but its rename never reached the disk, nor the working
        // ink's data: the copy is the only one.
        QTest::addRow("%s: whole copy, empty working file", folder)
            << name << none << QByteArray(",1 1,2 2,3 3,4 4") << QByteArray("")
            << QByteArray(",1 1,2 2,3 3,4 4") << false;
        QTest::addRow("%s: whole copy, no working file", folder)
            << name << none << QByteArray(",1 1,2 2") << none << QByteArray(",1 1,2 2") << false;
        QTest::addRow("%s: whole copy of the working ink", folder)
            << name << none << QByteArray(",3 3,4 4") << QByteArray(",3 3,4 4") << QByteArray(",3 3,4 4")
            << false;
        // Cut short: the working file still holds the ink.
        QTest::addRow("%s: copy cut short", folder)
            << name << none << QByteArray(",3 3") << QByteArray(",3 3,4 4") << none << true;
        QTest::addRow("%s: copy cut short at a point", folder)
            << name << none << QByteArray(",3 3,4 4,5 5") << QByteArray(",3 3,4 4,5 5,6 6") << none << true;
        // Never renamed over the committed file: that one and the working ink stay.
        QTest::addRow("%s: copy beside its target", folder)
            << name << QByteArray(",1 1,2 2") << QByteArray(",1 1,2 2,5 5,6 6") << QByteArray(",5 5,6 6")
            << QByteArray(",1 1,2 2") << true;
    }
}

void TestOrderPages::startupKeepsTheNewestWholeInk()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, committed);
    QFETCH(QByteArray, temporary);
    QFETCH(QByteArray, working);
    QFETCH(QByteArray, committedAfter);
    QFETCH(bool, workingStays);
    delete m_manager;
    m_manager = nullptr;
    const QString dir = m_env->dataDir() + folder;
    QVERIFY(QDir().mkpath(dir));
    const QString page = dir + QStringLiteral("/A");
    if (!committed.isNull())
        QVERIFY(writeFileBytes(page + QStringLiteral(".sbin"), committed));
    QVERIFY(writeFileBytes(page + QStringLiteral(".sbin.part"), temporary));
    if (!working.isNull())
        QVERIFY(writeFileBytes(page + QStringLiteral(".swbin"), working));

    m_manager = new TransactionManager(m_env->dataDir());
    QVERIFY(!QFile::exists(page + QStringLiteral(".sbin.part")));
    QCOMPARE(QFile::exists(page + QStringLiteral(".sbin")), !committedAfter.isNull());
    if (!committedAfter.isNull())
        QCOMPARE(readFileBytes(page + QStringLiteral(".sbin")), committedAfter);
    QCOMPARE(QFile::exists(page + QStringLiteral(".swbin")), workingStays);
    if (workingStays)
        QCOMPARE(readFileBytes(page + QStringLiteral(".swbin")), working);
}

void TestOrderPages::startupDropsUnfinishedPageImages()
{
    // Renders of the overlay and of admission pages cut short by the end of the process; the
    // images they were to replace stay.
    const QString data = m_env->dataDir();
    for (const char *name : { "prescriptionInkLayer.png", "prescriptionInkLayer.png.4.part",
             "admissionBook_0.png", "admissionBook_0.png.1.part", "admissionBook_2.png.17.part" })
        QVERIFY(writeFileBytes(data + QLatin1String(name), "image"));
    TransactionManager restarted(data);
    QCOMPARE(QDir(data).entryList({ QStringLiteral("*.png*") }, QDir::Files, QDir::Name),
        (QStringList { QStringLiteral("admissionBook_0.png"), QStringLiteral("prescriptionInkLayer.png") }));
}

void TestOrderPages::staleOverlayNeverShown()
{
    // Page A carries a lot of ink and renders slowly; the nurse moves on to page B at once.
    QDir().mkpath(m_env->prescriptionDir());
    QStringList elements;
    for (int i = 0; i < 150000; ++i)
        elements << QStringLiteral("%1 %2").arg(10 + (i % 300)).arg(10 + (i / 300) % 80);
    QVERIFY(writeFileBytes(base(QStringLiteral("A.sbin")), elements.join(QLatin1Char(',')).toUtf8()));
    LogCapture log;
    QueuedSpy rendered(m_manager, &TransactionManager::prescriptionRendered);
    m_manager->onUnsyncPrescriptionViewed(QString(), base(QStringLiteral("A.sbin")));
    m_manager->onSyncPrescriptionViewed(kMeta, QStringLiteral("B"), QJsonObject());
    // Page B's files are made on the pool, its working ink first; B's ink goes into it once they
    // are all there.
    QTRY_VERIFY(QFile::exists(base(QStringLiteral("B.mbin"))));
    QVERIFY(writeFileBytes(base(QStringLiteral("B.swbin")), ",600 900,700 900"));
    m_manager->renderCurrentPrescriptionPage(QString(), true);

    // Page A's render ends without a report and without touching the overlay.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("dropping a stale render")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, 10000);
    QCOMPARE(rendered.first().first().toBool(), true);
    QImage overlay(m_env->dataDir() + QStringLiteral("prescriptionInkLayer.png"));
    QCOMPARE(overlay.size(), QSize(1404, 1872));
    QCOMPARE(qAlpha(overlay.pixel(int(300 * 1.95), int(50 * 1872.0 / 932.0))), 0); // none of A
    QVERIFY(qAlpha(overlay.pixel(int(650 * 1.95), int(900 * 1872.0 / 932.0))) > 0); // B's stroke
    QVERIFY(QDir(m_env->dataDir()).entryList({ QStringLiteral("*.part") }).isEmpty());
}

QTEST_MAIN(TestOrderPages)
#include "tst_orderpages.moc"
