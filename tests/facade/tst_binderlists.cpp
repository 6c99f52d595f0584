// The binders' page arithmetic, searches and "view more", the rows made from the server's
// orders, the rebuild from the cached pages in file-name order, and the order pages queued in
// the background or for a book opened from a binder.
#include "admissionmodel.h"
#include "admissionsortfilterproxymodel.h"
#include "binderlists.h"
#include "filebytes.h"
#include "prescriptionmodel.h"
#include "prescriptionsortfilterproxymodel.h"
#include "queuerecorder.h"
#include "residentfiles.h"
#include "rmusersettings.h"
#include "tempappdir.h"
#include "viewermodel.h"

#include <QtTest>

using namespace ResidentFiles;

namespace {

// Wraps the list under "orderdata" through ResidentFiles::envelope, the same key the care server's
// binder replies use.
QJsonDocument orders(const QJsonArray &list)
{
    return envelope(QStringLiteral("orderdata"), list);
}

// The order's metadata is a JSON string, not an object. It holds the patient name, the unit
// (default "East") and crcl, which the parsers read back out of it.
QJsonObject prescriptionOrder(const QString &code, const QString &unit = QStringLiteral("East"))
{
    return QJsonObject { { QStringLiteral("page_info_code"), code },
        { QStringLiteral("patient_code"), QStringLiteral("P1") },
        { QStringLiteral("metadata"),
            QStringLiteral("{ \"patient_name\": \"Ada\",  \"unit_name\": \"%1\", \"crcl\": \"40\" }")
                .arg(unit) },
        { QStringLiteral("is_status"), QStringLiteral("1") } };
}

} // namespace

// Every test gets a fresh temporary app folder, settings, five models and a BinderLists. A
// recorder stands in for the request queue, so no request leaves the process.
class TestBinderLists : public QObject
{
    Q_OBJECT

private slots:
    void admissionFilter_data();
    void admissionFilter();
    void init();
    void cleanup();
    void searchAsksAgainForThePagesShown_data();
    void searchAsksAgainForThePagesShown();
    void viewMore_data();
    void viewMore();
    void pageCountOfABook_data();
    void pageCountOfABook();
    void viewerRows();
    void listsAreRebuiltFromEveryCachedPage();
    void missingOrderPagesAreQueuedInTheBackground();
    void bookPagesMissingForTheEditor();

private:
    // With an empty relative name this returns the data folder itself with a trailing slash, which
    // is the form CacheFolder is given in init.
    QString data(const QString &relative) const
    {
        return m_app->appDir() + QStringLiteral("/data/") + relative;
    }

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<PrescriptionModel> m_prescriptions;
    std::unique_ptr<PrescriptionSortFilterProxyModel> m_prescriptionsProxy;
    std::unique_ptr<AdmissionModel> m_admissions;
    std::unique_ptr<AdmissionSortFilterProxyModel> m_admissionsProxy;
    std::unique_ptr<ViewerModel> m_viewer;
    std::unique_ptr<BinderLists> m_binders;
    // A plain member that lives for the whole test object. It records each call BinderLists
    // queues, with its process, priority and arguments.
    QueueRecorder m_queue;
};

void TestBinderLists::init()
{
    m_app = std::make_unique<TempAppDir>();
    // Sets the global settings pointer that cleanup deletes and clears.
    epaper_settings = RMUserSettings::instance();
    (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(UUID_CODE)] = QStringLiteral("uuid-binders");
    (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)] = QStringLiteral("02:00:00:00:00:02");
    // Cached order pages are looked for as forms/<code>.jbin, so this folder must exist.
    QDir().mkpath(data(QStringLiteral("forms")));
    m_prescriptions = std::make_unique<PrescriptionModel>();
    m_prescriptionsProxy = std::make_unique<PrescriptionSortFilterProxyModel>();
    m_admissions = std::make_unique<AdmissionModel>();
    m_admissionsProxy = std::make_unique<AdmissionSortFilterProxyModel>();
    m_viewer = std::make_unique<ViewerModel>();
    // The recorder is not rebuilt per test, so calls left from the previous test are cleared here.
    m_queue.calls.clear();
    // BinderLists gets the data folder, the five models and the recorder's queue. It keeps
    // pointers to the models, which is why cleanup destroys it before anything else.
    m_binders = std::make_unique<BinderLists>(CacheFolder(data(QString())),
        BinderLists::Models { m_prescriptions.get(), m_prescriptionsProxy.get(), m_admissions.get(),
            m_admissionsProxy.get(), m_viewer.get() },
        m_queue.queue());
}

void TestBinderLists::cleanup()
{
    // Destroyed first so that BinderLists never outlives the settings or folders it uses.
    m_binders.reset();
    delete epaper_settings;
    epaper_settings = nullptr;
    m_app.reset();
}

void TestBinderLists::searchAsksAgainForThePagesShown_data()
{
    // The pages asked for again depend on how many rows are shown: one page up to 101 rows, pages
    // 1 and 2 up to 201 rows, and three pages at 202. An empty list still asks for page 1.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("empty") << 0 << QStringLiteral("1").split(QLatin1Char(','));
    QTest::newRow("one row") << 1 << QStringLiteral("1").split(QLatin1Char(','));
    QTest::newRow("101 rows") << 101 << QStringLiteral("1").split(QLatin1Char(','));
    QTest::newRow("150 rows") << 150 << QStringLiteral("1,2").split(QLatin1Char(','));
    QTest::newRow("201 rows") << 201 << QStringLiteral("1,2").split(QLatin1Char(','));
    QTest::newRow("202 rows") << 202 << QStringLiteral("1,2,3").split(QLatin1Char(','));
}

void TestBinderLists::searchAsksAgainForThePagesShown()
{
    QFETCH(int, rows);
    QFETCH(QStringList, pages);
    // Default rows are enough because only the row count is used.
    m_prescriptions->appendRows(QVector<PrescriptionModelItem>(rows));
    // One BINDER_PRESCRIPTION call is expected per page, each with the two dates followed by the
    // page number and each at the priority passed in.
    m_binders->researchPrescriptions(
        HighDynamicSync, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-04"));
    QStringList asked;
    for (const QueueRecorder::Call &call : m_queue.calls) {
        QCOMPARE(call.process, BINDER_PRESCRIPTION);
        QCOMPARE(call.priority, HighDynamicSync);
        QCOMPARE(call.args.mid(0, 2),
            (QStringList { QStringLiteral("2024-03-01"), QStringLiteral("2024-03-04") }));
        asked << call.args.at(2);
    }
    QCOMPARE(asked, pages);
    // Called with these arguments, the search reports that it queued nothing.
    QVERIFY(!m_binders->searchPrescriptions(1, 0, High, QString(), QString()));
}

void TestBinderLists::viewMore_data()
{
    // An empty page column means no further page exists and no call may be queued.
    QTest::addColumn<bool>("admissions");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("page"); // empty: no further page
    // For example, 200 shown prescriptions of 250 ask for page 3, 100 of 101 ask for page 2, and
    // 50 books of 51 ask for page 2. A count that is missing or not a number never asks.
    QTest::newRow("prescriptions 200 of 250") << false << 200 << "250"
                                              << "3";
    QTest::newRow("prescriptions 300 of 250") << false << 300 << "250"
                                              << "";
    QTest::newRow("prescriptions, count unknown") << false << 10 << ""
                                                  << "";
    QTest::newRow("prescriptions, count no number") << false << 10 << "many"
                                                    << "";
    QTest::newRow("prescriptions 100 of 101") << false << 100 << "101"
                                              << "2";
    QTest::newRow("books 50 of 50") << true << 50 << "50"
                                    << "";
    QTest::newRow("books 50 of 51") << true << 50 << "51"
                                    << "2";
    QTest::newRow("books none of 10") << true << 0 << "10"
                                      << "";
}

void TestBinderLists::viewMore()
{
    QFETCH(bool, admissions);
    QFETCH(int, rows);
    QFETCH(QString, count);
    QFETCH(QString, page);
    bool more;
    if (admissions) {
        m_admissions->appendRows(QVector<AdmissionModelItem>(rows));
        more = m_binders->viewMoreAdmissions(count);
    } else {
        m_prescriptions->appendRows(QVector<PrescriptionModelItem>(rows));
        more = m_binders->viewMorePrescriptions(count, QString(), QString());
    }
    QCOMPARE(more, !page.isEmpty());
    // Exactly one call when there is more to show, otherwise none.
    QCOMPARE(m_queue.calls.size(), more ? 1 : 0);
    if (more) {
        QCOMPARE(m_queue.calls.first().priority, High);
        QCOMPARE(m_queue.calls.first().process, admissions ? BINDER_ADMISSION : BINDER_PRESCRIPTION);
        // The page is the third argument for prescriptions, after the two dates, and the first
        // argument for books.
        QCOMPARE(m_queue.calls.first().args.at(admissions ? 0 : 2), page);
    }
}

void TestBinderLists::pageCountOfABook_data()
{
    // draft_cnt may arrive as a string or a number. Either form is padded to two digits, and an
    // empty value stays empty.
    QTest::addColumn<QJsonValue>("count");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one digit") << QJsonValue(QStringLiteral("7")) << "07";
    QTest::newRow("two digits") << QJsonValue(QStringLiteral("12")) << "12";
    QTest::newRow("empty") << QJsonValue(QString()) << "";
    QTest::newRow("number") << QJsonValue(3) << "03";
}

void TestBinderLists::pageCountOfABook()
{
    QFETCH(QJsonValue, count);
    QFETCH(QString, shown);
    // Parsed as a server reply of a single book without is_draft.
    const QVector<AdmissionModelItem> rows = m_binders->parseAdmissions(orders({ QJsonObject {
        { QStringLiteral("book_no"), QStringLiteral("B1") }, { QStringLiteral("draft_cnt"), count } } }));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().pagesCount, shown);
    QCOMPARE(rows.first().isDraft, QStringLiteral("0"));
    // Rows parsed from the server are marked as synced, unlike rows read from the archive.
    QVERIFY(rows.first().sync);
}

void TestBinderLists::viewerRows()
{
    // An order with group_template_code NEWADMISSION is expected to become an admission page. Its
    // metadata carries only page_no.
    QJsonObject admission = prescriptionOrder(QStringLiteral("PA"));
    admission.insert(QStringLiteral("group_template_code"), QStringLiteral("NEWADMISSION"));
    admission.insert(QStringLiteral("metadata"), QStringLiteral("{\"page_no\": \"3\"}"));
    admission.insert(QStringLiteral("book_no"), QStringLiteral("B7"));
    admission.insert(QStringLiteral("is_draft"), QStringLiteral("1"));
    const QVector<ViewerModelItem> rows
        = m_binders->parseViewer(orders({ prescriptionOrder(QStringLiteral("PP")), admission }));
    QCOMPARE(rows.size(), 2);
    const ViewerModelItem &prescription = rows.at(0);
    QVERIFY(!prescription.admission);
    QCOMPARE(prescription.patientName, QStringLiteral("Ada"));
    QCOMPARE(prescription.unit, QStringLiteral("East"));
    // From the server, crclData is crcl alone, with no chart date appended.
    QCOMPARE(prescription.crclData, QStringLiteral("40"));
    QCOMPARE(prescription.pageNo, QString());
    QVERIFY(!prescription.draft);
    QVERIFY(prescription.admissionItem.isEmpty());
    const ViewerModelItem &page = rows.at(1);
    QVERIFY(page.admission);
    QCOMPARE(page.pageNo, QStringLiteral("3"));
    // The name stays empty because this page's metadata has none.
    QCOMPARE(page.patientName, QString());
    QCOMPARE(page.bookNo, QStringLiteral("B7"));
    QVERIFY(page.draft);
    // admissionItem holds the whole order object exactly as received.
    QCOMPARE(page.admissionItem, QJsonArray { admission });
    QVERIFY(page.sync);
}

void TestBinderLists::listsAreRebuiltFromEveryCachedPage()
{
    // Name order ignoring case: page 10 between 1 and 2.
    for (const QString &page : { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10") })
        QVERIFY(saveEncrypted(data(QStringLiteral("prescriptionList_%1.jbin").arg(page)),
            orders({ prescriptionOrder(QStringLiteral("PG") + page) })));
    // Three cached pages of one order each give 3, listed in the order of the cached files' names.
    QCOMPARE(m_binders->rebuildPrescriptions(), 3);
    QStringList shown;
    for (int row = 0; row < m_prescriptions->rowCount(); ++row)
        shown << m_prescriptions->index(row, 2).data().toString();
    QCOMPARE(shown, (QStringList { QStringLiteral("PG1"), QStringLiteral("PG10"), QStringLiteral("PG2") }));
    // A rebuild replaces the rows; an unreadable viewer file gives none.
    QCOMPARE(m_binders->rebuildPrescriptions(), 3);
    // Rebuilding again replaces the rows instead of appending to them: 3, not 6.
    QCOMPARE(m_prescriptions->rowCount(), 3);
    // Plain bytes written where encrypted JSON is expected cannot be read, so no viewer rows
    // result.
    QVERIFY(writeFileBytes(data(QStringLiteral("viewerList.jbin")), "not encrypted"));
    QCOMPARE(m_binders->rebuildViewer(), 0);
}

void TestBinderLists::missingOrderPagesAreQueuedInTheBackground()
{
    // PG1 already has its cached page, so parsing must not ask for it.
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/PG1.jbin")), orders({})));
    // The book lists a cached page, a missing page and a code that is a path. Only the missing
    // page, AD2, is expected to be queued.
    QJsonObject book { { QStringLiteral("book_no"), QStringLiteral("B1") },
        { QStringLiteral("book_pages"),
            QJsonArray { QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("PG1") } },
                QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("AD2") } },
                QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("../AD3") } } } } };
    // Parsing each list also queues detail requests for orders whose forms/<code>.jbin is missing.
    m_binders->parsePrescriptions(
        orders({ prescriptionOrder(QStringLiteral("PG1")), prescriptionOrder(QStringLiteral("PG2")) }));
    m_binders->parseAdmissions(orders({ book }));
    m_binders->parseViewer(orders({ prescriptionOrder(QStringLiteral("PG5")) }));
    // PG2, AD2 and PG5 are queued in the order they were parsed. PG1 and ../AD3 are not.
    QCOMPARE(m_queue.calls.size(), 3);
    const QList<QPair<APIPROCESS, QString>> expected { { PATIENT_ORDER_DETAILS_PRESCRIPTION,
                                                           QStringLiteral("PG2") },
        { PATIENT_ORDER_DETAILS_ADMISSION, QStringLiteral("AD2") },
        { PATIENT_ORDER_DETAILS_PRESCRIPTION, QStringLiteral("PG5") } };
    for (int i = 0; i < expected.size(); ++i) {
        // These requests run in the background at TotalSync.
        QCOMPARE(m_queue.calls.at(i).priority, TotalSync);
        QCOMPARE(m_queue.calls.at(i).process, expected.at(i).first);
        // The page code is the only non-empty argument, in the middle position.
        QCOMPARE(m_queue.calls.at(i).args, (QStringList { QString(), expected.at(i).second, QString() }));
    }
}

void TestBinderLists::bookPagesMissingForTheEditor()
{
    // Four book pages, of which B1 and B3 are cached below.
    QJsonArray pages;
    for (const char *code : { "B1", "B2", "B3", "B4" })
        pages.append(QJsonObject { { QStringLiteral("page_info_code"), QLatin1String(code) } });
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/B1.jbin")), orders({})));
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/B3.jbin")), orders({})));
    // Returns true because something had to be queued. Only the uncached pages are asked for, at
    // High priority and in page order.
    QVERIFY(m_binders->queueMissingBookPages(pages));
    QCOMPARE(m_queue.calls.size(), 2);
    for (const QueueRecorder::Call &call : m_queue.calls) {
        QCOMPARE(call.priority, High);
        QCOMPARE(call.process, PATIENT_ORDER_DETAILS_ADMISSION);
    }
    QCOMPARE(m_queue.calls.at(0).args.at(1), QStringLiteral("B2"));
    QCOMPARE(m_queue.calls.at(1).args.at(1), QStringLiteral("B4"));
    // Once the replies are cached, the book can be opened.
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/B2.jbin")), orders({})));
    QVERIFY(saveEncrypted(data(QStringLiteral("forms/B4.jbin")), orders({})));
    m_queue.calls.clear();
    // With every page cached it returns false and queues nothing.
    QVERIFY(!m_binders->queueMissingBookPages(pages));
    QVERIFY(m_queue.calls.isEmpty());
}

void TestBinderLists::admissionFilter_data()
{
    // The choice text maps to the isDraft values the rows carry, "1" or "0", or to "All Items".
    QTest::addColumn<QString>("sortText");
    QTest::addColumn<QString>("item");
    QTest::newRow("drafts") << "Draft"
                            << "1";
    QTest::newRow("completed") << "Completed"
                               << "0";
    QTest::newRow("everything") << "All Items"
                                << "All Items";
    // The match is case-sensitive, so "draft" falls back to showing everything.
    QTest::newRow("unknown choice shows everything") << "draft"
                                                     << "All Items";
}

void TestBinderLists::admissionFilter()
{
    QFETCH(QString, sortText);
    QFETCH(QString, item);
    QCOMPARE(BinderLists::admissionFilterItem(sortText), item);
}

QTEST_MAIN(TestBinderLists)
#include "tst_binderlists.moc"
