// Opening, sending and printing pages through the facade: the four ways to open a prescription
// page reach the order manager with the page's own metadata and codes, the operating order's
// allergies, nothing of the page opened before, a refusal instead of an open that cannot proceed,
// the print background without "file:///", and the statistics of the last sent pages.
#include "facadefixture.h"
#include "inkrenderer.h"
#include "pagefilesmade.h"
#include "pageopen.h"
#include "residentfiles.h"
#include "smalldisk.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ResidentFiles;

// Qt Test runs each private slot as one test, with init() before it and cleanup() after it, so
// every test works on a new fixture and facade and shares no files or signals with the test before
// it.
class TestOrderHandOff : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void blankPageForTheOpenedResident();
    void anotherPageClearedKeepsTheOpenPageWritten();
    void serverPageOfTheOpenedResident();
    void serverPageFromABinder();
    void archivedPageFromTheResidentPageAndFromABinder();
    void binderAllergies_data();
    void binderAllergies();
    void openThatCannotProceedIsRefused_data();
    void openThatCannotProceedIsRefused();
    void nothingOfThePreviousPageStays();
    void serverPageWhoseInkCannotBeStoredIsRefused_data();
    void serverPageWhoseInkCannotBeStoredIsRefused();
    void printStripsFileUrlSendDoesNot();
    void sentPagesAreCounted();

private:
    // Opens resident P1 (allergies Peanuts and Latex, one server page PG1) as the resident page does.
    void openResident();
    // Joins by plain string concatenation with no separator inserted, so callers pass names such
    // as "residents/P1.jbin" and rely on dataDir() for the slash between the two parts.
    QString data(const QString &relative) const { return m_fixture->dataDir() + relative; }
    // Writes an archived page named after base with the given metadata and an empty second object,
    // and returns writeArchivedPage's result; the caller treats an empty string as failure.
    QString archivedPage(const QString &base, const QJsonObject &meta)
    {
        return writeArchivedPage(m_fixture->dataDir(), base, meta, QJsonObject());
    }

    // Owned here so that cleanup's reset destroys the fixture, and everything start() set up with
    // it, before the next test's init makes a new one.
    std::unique_ptr<FacadeFixture> m_fixture;
    // Not owned: it comes from the fixture's start() and is cleared in cleanup before the fixture
    // is reset, so it never points into a destroyed fixture.
    TabletAdapter *m_facade = nullptr;
};

void TestOrderHandOff::init()
{
    m_fixture = std::make_unique<FacadeFixture>();
    m_facade = m_fixture->start();
    // Paper types are loaded before any test opens a page; if loading fails, init fails and the
    // test is counted as failed.
    QVERIFY(loadPaperTypes(m_facade, m_fixture->dataDir()));
}

void TestOrderHandOff::cleanup()
{
    // The pointer is dropped before the fixture it points into is destroyed on the next line.
    m_facade = nullptr;
    m_fixture.reset();
}

void TestOrderHandOff::openResident()
{
    // The record is stored encrypted under the resident code's file name, the same form
    // binderAllergies uses when it caches P5 at residents/P5.jbin.
    QVERIFY(saveEncrypted(data(QStringLiteral("residents/P1.jbin")),
        QJsonDocument(resident(QStringLiteral("P1"), QStringLiteral("Ada"),
            { QStringLiteral("Peanuts"), QStringLiteral("Latex") }, { page(QStringLiteral("PG1")) }))));
    // A failing QVERIFY here only returns from this helper; the calling test is marked failed but
    // its remaining lines still run.
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
}

void TestOrderHandOff::blankPageForTheOpenedResident()
{
    openResident();
    // The spy is connected before the call so that a signal emitted during the call itself is
    // counted.
    QSignalSpy blank(m_facade, &TabletAdapter::blankPrescriptionViewed);
    m_facade->onBlankPrescriptionViewed();
    // The page's files are made after the call returns, so the test waits before counting them.
    awaitPageFilesMade();
    QCOMPARE(blank.count(), 1);
    // The first signal argument is the page metadata as JSON text; it is parsed so it can be
    // compared field by field and with patientMetaData().
    const QJsonObject meta = QJsonDocument::fromJson(blank.first().at(0).toString().toUtf8()).object();
    QCOMPARE(meta.value(QStringLiteral("patient_code")).toString(), QStringLiteral("P1"));
    QCOMPARE(blank.first().at(1).toString(), QStringLiteral("RX"));
    QCOMPARE(m_facade->property("operatingOrderAllergies").toStringList(),
        (QStringList { QStringLiteral("Peanuts"), QStringLiteral("Latex") }));
    QCOMPARE(m_facade->patientMetaData(), meta);
    // The order manager made the page's files for this resident on the blank paper.
    const QStringList files
        = QDir(data(QStringLiteral("prescriptionOrders"))).entryList({ QStringLiteral("P1_RX_*.swbin") });
    QCOMPARE(files.size(), 1);
}

void TestOrderHandOff::anotherPageClearedKeepsTheOpenPageWritten()
{
    openResident();
    m_facade->onBlankPrescriptionViewed();
    awaitPageFilesMade();
    const QStringList working
        = QDir(data(QStringLiteral("prescriptionOrders"))).entryList({ QStringLiteral("P1_RX_*.swbin") });
    QCOMPARE(working.size(), 1);
    // A press, a move and a release make one stroke, which is what sets writingStarted.
    emit m_facade->epaper_tablet_event(QPoint(100, 100), QEvent::TabletPress);
    emit m_facade->imageAreaClicked(QPoint(140, 120), QEvent::TabletMove);
    emit m_facade->epaper_tablet_event(QPoint(180, 140), QEvent::TabletRelease);
    QVERIFY(m_facade->property("writingStarted").toBool());
    // An archived page of earlier is sent and cleared meanwhile: the open page is still written
    // on, so its Save & Send saves it and leaving it asks first.
    emit m_fixture->orders()->discardTransactionsRelates(
        data(QStringLiteral("prescriptionOrders/P1_RX_2020_01_02_03_04_05.sbin")));
    QVERIFY(m_facade->property("writingStarted").toBool());
    // The open page's own discard ends it.
    const QString open = data(QStringLiteral("prescriptionOrders/")) + working.first();
    emit m_fixture->orders()->discardTransactionsRelates(
        open.left(open.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".sbin"));
    QVERIFY(!m_facade->property("writingStarted").toBool());
}

void TestOrderHandOff::serverPageOfTheOpenedResident()
{
    openResident();
    QSignalSpy sync(m_facade, &TabletAdapter::syncPrescriptionViewed);
    QSignalSpy rendered(m_facade, &TabletAdapter::renderedImageReady);
    // The cached order page holds one history entry by a nurse, the region "1,1,2,2", and metadata
    // naming P1 and PG1.
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/PG1.jbin")),
        orderPage({ QJsonObject { { QStringLiteral("by"), QStringLiteral("nurse") } } },
            QStringLiteral("1,1,2,2"), QStringLiteral("{\"patient_code\":\"P1\",\"page\":\"PG1\"}"))));
    m_facade->onSyncPrescriptionViewed(
        QStringLiteral("P1"), QStringLiteral("PG1"), QStringLiteral("ignored.png"));
    QCOMPARE(sync.count(), 1);
    QCOMPARE(QJsonDocument::fromJson(sync.first().at(0).toString().toUtf8())
                 .object()
                 .value(QStringLiteral("patient_code"))
                 .toString(),
        QStringLiteral("P1"));
    QCOMPARE(sync.first().at(1).toString(), QStringLiteral("PG1"));
    // The third signal argument is the order object; its page address and sync flag are checked,
    // and neither is an argument of the call.
    const QJsonObject order = sync.first().at(2).toJsonObject();
    QCOMPARE(order.value(QStringLiteral("page_address")).toString(), QStringLiteral("addr-PG1"));
    QCOMPARE(order.value(QStringLiteral("sync")).toString(), QStringLiteral("1"));
    QCOMPARE(m_facade->property("operatingOrderAllergies").toStringList(),
        (QStringList { QStringLiteral("Peanuts"), QStringLiteral("Latex") }));
    // The cached order page shows its history and metadata, and its ink is rendered.
    QCOMPARE(m_facade->property("orderTransactionHistory").toJsonArray().size(), 1);
    QCOMPARE(m_facade->patientMetaData().value(QStringLiteral("page")).toString(), QStringLiteral("PG1"));
    // Rendering finishes after the call returns; wait() blocks for up to QSignalSpy's default of
    // five seconds until renderedImageReady arrives.
    QVERIFY(rendered.wait());
    QVERIFY(QFile::exists(data(QStringLiteral("prescriptionInkLayer.png"))));
    QVERIFY(QFile::exists(data(QStringLiteral("prescriptionOrders/PG1.swbin"))));
}

void TestOrderHandOff::serverPageFromABinder()
{
    // P2 is never opened as a resident; its allergies can only come from this cached record, found
    // by the code given to the binder open.
    QVERIFY(saveEncrypted(data(QStringLiteral("residents/P2.jbin")),
        QJsonDocument(resident(QStringLiteral("P2"), QString(), { QStringLiteral("Sulfa") }))));
    QSignalSpy sync(m_facade, &TabletAdapter::syncPrescriptionViewed);
    const QString meta = QStringLiteral("{\"patient_code\":\"P2\",\"unit_name\":\"West\"}");
    m_facade->onSyncBinderForPrescriptionClicked(meta, QStringLiteral("P2"), QStringLiteral("PG9"),
        QStringLiteral("addr-9"), QStringLiteral("PT9"), QStringLiteral("V9"));
    QCOMPARE(sync.count(), 1);
    // The metadata string is passed on unchanged, not rebuilt from the parsed object.
    QCOMPARE(sync.first().at(0).toString(), meta);
    QCOMPARE(sync.first().at(1).toString(), QStringLiteral("PG9"));
    // The order object is built from the call's page address, page code, paper type and version.
    QCOMPARE(sync.first().at(2).toJsonObject(),
        (QJsonObject { { QStringLiteral("page_address"), QStringLiteral("addr-9") },
            { QStringLiteral("page_info_code"), QStringLiteral("PG9") },
            { QStringLiteral("paper_type_code"), QStringLiteral("PT9") },
            { QStringLiteral("paper_type_version_code"), QStringLiteral("V9") } }));
    QCOMPARE(m_facade->property("operatingOrderAllergies").toStringList(),
        QStringList { QStringLiteral("Sulfa") });
    QCOMPARE(
        m_facade->patientMetaData().value(QStringLiteral("unit_name")).toString(), QStringLiteral("West"));
    awaitPageFilesMade();
    QVERIFY(QFile::exists(data(QStringLiteral("prescriptionOrders/PG9.bbin"))));
}

void TestOrderHandOff::archivedPageFromTheResidentPageAndFromABinder()
{
    openResident();
    // An archived page of resident P3 is written while P1 is the opened resident.
    const QString vdf = archivedPage(QStringLiteral("P3_RX_1"),
        QJsonObject { { QStringLiteral("patient_code"), QStringLiteral("P3") },
            { QStringLiteral("patient_name"), QStringLiteral("Cy") } });
    QVERIFY(!vdf.isEmpty());
    QSignalSpy unsync(m_facade, &TabletAdapter::unsyncPrescriptionViewed);

    m_facade->onUnsyncPrescriptionViewed(QStringLiteral("PG3"), vdf);
    QCOMPARE(unsync.count(), 1);
    QCOMPARE(unsync.at(0), (QVariantList { QStringLiteral("PG3"), vdf }));
    // Opened from the resident page, the archived page keeps the allergies of the opened resident
    // P1, not those of P3.
    QCOMPARE(m_facade->property("operatingOrderAllergies").toStringList(),
        (QStringList { QStringLiteral("Peanuts"), QStringLiteral("Latex") }));
    QCOMPARE(
        m_facade->patientMetaData().value(QStringLiteral("patient_name")).toString(), QStringLiteral("Cy"));

    // From a binder the page's resident becomes the current one and lends its allergies (none cached).
    m_facade->onUnsyncBinderForPrescriptionClicked(QStringLiteral("P3"), QString(), vdf);
    QCOMPARE(unsync.count(), 2);
    QCOMPARE(unsync.at(1), (QVariantList { QString(), vdf }));
    // No residents/P3.jbin exists, so the binder open leaves the allergy list empty.
    QCOMPARE(m_facade->property("operatingOrderAllergies").toStringList(), QStringList());
    QVERIFY(QFile::exists(data(QStringLiteral("prescriptionOrders/P3_RX_1.swbin"))));
}

void TestOrderHandOff::binderAllergies_data()
{
    QTest::addColumn<QString>("code");
    // The cached column chooses what is written to residents/P5.jbin before the call; an empty
    // value writes nothing.
    QTest::addColumn<QString>("cached"); // "", "empty record", "no allergies", "two"
    QTest::addColumn<QStringList>("allergies");
    QTest::newRow("no code") << ""
                             << "two" << QStringList();
    QTest::newRow("details not cached") << "P5"
                                        << "" << QStringList();
    QTest::newRow("empty record") << "P5"
                                  << "empty record" << QStringList();
    // A resident record made with no allergies yields the single entry "N/A", while an empty
    // record yields an empty list.
    QTest::newRow("no allergies") << "P5"
                                  << "no allergies" << QStringList { QStringLiteral("N/A") };
    QTest::newRow("two allergies") << "P5"
                                   << "two"
                                   << QStringList { QStringLiteral("Iodine"), QStringLiteral("Soy") };
    // Even though P5's file holds two allergies, a code with a path part gives an empty list.
    QTest::newRow("code that is no file name") << "../P5"
                                               << "two" << QStringList();
}

void TestOrderHandOff::binderAllergies()
{
    QFETCH(QString, code);
    QFETCH(QString, cached);
    QFETCH(QStringList, allergies);
    const QString file = data(QStringLiteral("residents/P5.jbin"));
    // Only the three named cases write the file; any other cached value leaves residents/P5.jbin
    // absent.
    if (cached == QLatin1String("empty record"))
        QVERIFY(saveEncrypted(file, QJsonDocument(QJsonObject())));
    else if (cached == QLatin1String("no allergies"))
        QVERIFY(saveEncrypted(file, QJsonDocument(resident(QStringLiteral("P5")))));
    else if (cached == QLatin1String("two"))
        QVERIFY(saveEncrypted(file,
            QJsonDocument(resident(
                QStringLiteral("P5"), QString(), { QStringLiteral("Iodine"), QStringLiteral("Soy") }))));
    QSignalSpy changed(m_facade, &TabletAdapter::operatingOrderAllergiesChanged);
    m_facade->updateOperatingOrderAllergies(code);
    // The change signal is expected exactly once per call, even when the resulting list is empty.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_facade->property("operatingOrderAllergies").toStringList(), allergies);
}

void TestOrderHandOff::openThatCannotProceedIsRefused_data()
{
    // The way column picks which of the four opening calls is made; patient and page are passed to
    // it as its codes.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("patient");
    QTest::addColumn<QString>("page");
    QTest::newRow("blank, no resident opened") << "blank"
                                               << ""
                                               << "";
    QTest::newRow("server page, no patient code") << "sync"
                                                  << ""
                                                  << "PG1";
    QTest::newRow("server page, no page code") << "sync"
                                               << "P1"
                                               << "";
    QTest::newRow("server page, page code no file name") << "sync"
                                                         << "P1"
                                                         << "../PG1";
    QTest::newRow("binder page, no metadata") << "binder"
                                              << "P1"
                                              << "PG1";
    QTest::newRow("binder page, no page code") << "binder"
                                               << "P1"
                                               << "";
    QTest::newRow("archived page, no file") << "unsync"
                                            << ""
                                            << "";
}

void TestOrderHandOff::openThatCannotProceedIsRefused()
{
    QFETCH(QString, way);
    QFETCH(QString, patient);
    QFETCH(QString, page);
    // Only server-page rows open P1 first, so their refusal comes from the codes alone; the blank
    // row depends on no resident being opened.
    if (way == QLatin1String("sync"))
        openResident();
    QSignalSpy refused(m_facade, &TabletAdapter::prescriptionOpenRefused);
    QSignalSpy blank(m_facade, &TabletAdapter::blankPrescriptionViewed);
    QSignalSpy sync(m_facade, &TabletAdapter::syncPrescriptionViewed);
    QSignalSpy unsync(m_facade, &TabletAdapter::unsyncPrescriptionViewed);
    if (way == QLatin1String("blank"))
        m_facade->onBlankPrescriptionViewed();
    else if (way == QLatin1String("sync"))
        m_facade->onSyncPrescriptionViewed(patient, page, QString());
    else if (way == QLatin1String("binder"))
        m_facade->onSyncBinderForPrescriptionClicked(
            QString(), patient, page, QString(), QString(), QString());
    else
        m_facade->onUnsyncPrescriptionViewed(page, QString());
    // Exactly one refusal with a non-empty reason is expected.
    QCOMPARE(refused.count(), 1);
    QVERIFY(!refused.first().at(0).toString().isEmpty());
    // None of the three viewed signals may have been emitted.
    QCOMPARE(blank.count() + sync.count() + unsync.count(), 0);
    // Either the directory was never made, or it holds no files at all.
    QVERIFY(!QDir(data(QStringLiteral("prescriptionOrders"))).exists()
        || QDir(data(QStringLiteral("prescriptionOrders"))).entryList(QDir::Files).isEmpty());
}

void TestOrderHandOff::serverPageWhoseInkCannotBeStoredIsRefused_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full") << false;
    QTest::newRow("read-only") << true;
}

// A server's page whose ink cannot be stored (a full disk, or one the kernel switched to
// read-only) is not opened over the overlay of the page shown before: the user is told why.
void TestOrderHandOff::serverPageWhoseInkCannotBeStoredIsRefused()
{
    QFETCH(bool, readOnly);
    // The test is skipped, with the reason reported, where SmallDisk cannot be used.
    if (!SmallDisk::unavailableReason().isEmpty())
        QSKIP(qPrintable(SmallDisk::unavailableReason()));
    openResident();
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/PG1.jbin")),
        orderPage({ QJsonObject { { QStringLiteral("by"), QStringLiteral("nurse") } } },
            QStringLiteral("1,1,2,2"), QStringLiteral("{\"patient_code\":\"P1\",\"page\":\"PG1\"}"))));
    // An ink overlay like that of a page shown before exists before the small disk is set up.
    QVERIFY(
        renderOverlayInPlace(data(QStringLiteral("prescriptionInkLayer.png")), QStringLiteral(",5 5,9 9")));
    SmallDisk disk;
    // A small disk is mounted over the data directory so that the open's ink write can be made to
    // fail, either by filling the disk or by making it read-only.
    QVERIFY2(disk.mountOver(m_fixture->dataDir(), 16384), qPrintable(disk.error()));
    QVERIFY2(readOnly ? disk.makeReadOnly() : disk.fill(), qPrintable(disk.error()));
    QSignalSpy refused(m_facade, &TabletAdapter::prescriptionOpenRefused);
    QSignalSpy rendered(m_facade, &TabletAdapter::renderedImageReady);
    m_facade->onSyncPrescriptionViewed(QStringLiteral("P1"), QStringLiteral("PG1"), QString());
    // The refusal may come only after the failed write attempt, so the count is polled for up to
    // 30000 milliseconds instead of compared once.
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 30000);
    QCOMPARE(refused.first().at(0).toString(), PageOpen::inkNotStoredMessage());
    // No image may be rendered, so the earlier overlay is not shown as this page's ink.
    QCOMPARE(rendered.count(), 0);
}

void TestOrderHandOff::nothingOfThePreviousPageStays()
{
    openResident();
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/PG1.jbin")),
        orderPage({ QJsonObject { { QStringLiteral("by"), QStringLiteral("nurse") } } }, QString(),
            QStringLiteral("{\"patient_code\":\"P1\",\"page\":\"PG1\"}"))));
    m_facade->onSyncPrescriptionViewed(QStringLiteral("P1"), QStringLiteral("PG1"), QString());
    QCOMPARE(m_facade->property("orderTransactionHistory").toJsonArray().size(), 1);
    awaitPageFilesMade();
    // The pen writes on the open page.
    m_fixture->orders()->setImgDimension(1, 1);
    m_facade->epaper_tablet_event(QPoint(10, 10), QEvent::TabletPress);
    m_facade->epaper_tablet_event(QPoint(30, 30), QEvent::TabletRelease);
    const QString working = data(QStringLiteral("prescriptionOrders/PG1.swbin"));
    // The working file's size after one stroke is the baseline that the second stroke must leave
    // unchanged.
    const qint64 written = QFileInfo(working).size();
    QVERIFY(written > 0);

    // Another resident's page that cannot open: no history, no metadata of PG1, and the pen
    // no longer writes into PG1.
    QSignalSpy history(m_facade, &TabletAdapter::orderTransactionHistoryChanged);
    // A binder open with no metadata is refused, as the "binder page, no metadata" row shows, so
    // it only clears the state of PG1.
    m_facade->onSyncBinderForPrescriptionClicked(
        QString(), QStringLiteral("P7"), QStringLiteral("PG7"), QString(), QString(), QString());
    // The history changes exactly once, and it changes to an empty array.
    QCOMPARE(history.count(), 1);
    QVERIFY(m_facade->property("orderTransactionHistory").toJsonArray().isEmpty());
    QVERIFY(m_facade->patientMetaData().isEmpty());
    m_facade->epaper_tablet_event(QPoint(40, 40), QEvent::TabletPress);
    m_facade->epaper_tablet_event(QPoint(60, 60), QEvent::TabletRelease);
    // An unchanged size shows that the second stroke was not written into PG1's working file.
    QCOMPARE(QFileInfo(working).size(), written);
}

void TestOrderHandOff::printStripsFileUrlSendDoesNot()
{
    QSignalSpy print(m_facade, &TabletAdapter::totalRenderCurrentPrescriptionPage);
    QSignalSpy send(m_facade, &TabletAdapter::sendPrescriptionOrder);
    const QString background = QStringLiteral("file:///data/forms/Prescription/RX-V1.png");
    m_facade->prepareCurrentPrescriptionPageForPrint(
        QStringLiteral("RX-V1"), QStringLiteral("addr"), QStringLiteral("PG1"), background);
    m_facade->toSendPrescriptionOrder(
        false, QStringLiteral("RX-V1"), QStringLiteral("addr"), QStringLiteral("PG1"), background);
    QCOMPARE(print.count(), 1);
    QCOMPARE(print.first().at(4).toString(), QStringLiteral("data/forms/Prescription/RX-V1.png"));
    QCOMPARE(send.count(), 1);
    // The send signal's sixth argument keeps the background exactly as given.
    QCOMPARE(send.first().at(5).toString(), background);
}

void TestOrderHandOff::sentPagesAreCounted()
{
    QSignalSpy prescription(m_facade, &TabletAdapter::lastPrescriptionChanged);
    QSignalSpy admission(m_facade, &TabletAdapter::lastNewAdmissionChanged);
    // The lower bound is one second before the calls, as a margin for a stamp that is taken later
    // and stored with less precision.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The facade's own signal is emitted directly; the prescription statistic is stored in
    // reaction to it, while the admission statistic is stored by the call on the next line.
    emit m_facade->sendPrescriptionOrder();
    m_facade->storeLastNewAdmission(QStringLiteral("0"), false, false);
    for (StatisticsKeys key : { LAST_PRESCRIPTION_WRITTEN, LAST_ADMISSION_WRITTEN }) {
        const QDateTime stored = QDateTime::fromString(FacadeFixture::statistic(key), TIME_STAMP_FORMAT);
        QVERIFY(stored.isValid());
        // The lower bound is cut to whole seconds, so a stamp without milliseconds still passes:
        // 10:00:04.700 becomes 10:00:04.000.
        QVERIFY(stored >= before.addMSecs(-before.time().msec()));
    }
    // The lastPrescription property must read the same stored statistic text.
    QCOMPARE(m_facade->property("lastPrescription").toString(),
        FacadeFixture::statistic(LAST_PRESCRIPTION_WRITTEN));
    QCOMPARE(prescription.count(), 1);
    // Each change signal fires exactly once, once for each stored statistic.
    QCOMPARE(admission.count(), 1);
}

// QTEST_MAIN supplies main(), and the .moc include is needed because this Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestOrderHandOff)
#include "tst_orderhandoff.moc"
