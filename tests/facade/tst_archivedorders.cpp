// Archived orders beside the server's: merged into the opened resident's orders from the
// resident's order index and into the viewer above the server's rows (admission pages on top,
// last book first), the index gone with its last entry, and the binder filters.
#include "admissionsortfilterproxymodel.h"
#include "facadefixture.h"
#include "prescriptionsortfilterproxymodel.h"
#include "residentfiles.h"
#include "viewermodel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ResidentFiles;

// Each test builds a fresh fixture and loads the facility paper types. The expected image paths
// and the admission-form codes ("RX-V1", "AD1-V1", "AD2-V1") come from those paper types.
class TestArchivedOrders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void residentOrdersMergeTheIndex();
    void archivingAgainKeepsOneEntryButAddsAViewerRowForAPageWithoutCode();
    void twoPagesWithoutCodeAreBothListed();
    void indexGoesWithItsLastEntry();
    void viewerShowsArchivedOrdersOnTop();
    void bookOpenedFromABinder();
    void admissionItemFilter_data();
    void admissionItemFilter();
    void viewerSwitchesClearTheSearch();

private:
    // Turns a path relative to the fixture's data folder into a full path.
    QString data(const QString &relative) const { return m_fixture->dataDir() + relative; }
    // An archived prescription page of a resident.
    QString archivedPage(const QString &base, const QString &patient, const QJsonObject &info)
    {
        // The metadata carries the patient code and "Name " plus that code. The result is the
        // committed ink path, or empty when a file could not be written.
        return writeArchivedPage(m_fixture->dataDir(), base,
            QJsonObject { { QStringLiteral("patient_code"), patient },
                { QStringLiteral("patient_name"), QStringLiteral("Name ") + patient } },
            info);
    }
    // Writes an encrypted admission book whose pages are numbered 1 to pages with codes such as
    // "BK1-2", all sharing one transaction date.
    void writeBook(const QString &bookNo, int pages);

    // The fixture owns the facade. m_facade only points into it.
    std::unique_ptr<FacadeFixture> m_fixture;
    TabletAdapter *m_facade = nullptr;
};

void TestArchivedOrders::init()
{
    m_fixture = std::make_unique<FacadeFixture>();
    m_facade = m_fixture->start();
    // If the paper types never load, the test stops here.
    QVERIFY(loadPaperTypes(m_facade, m_fixture->dataDir()));
}

void TestArchivedOrders::cleanup()
{
    // The pointer is cleared first because resetting the fixture destroys the facade it points to.
    m_facade = nullptr;
    m_fixture.reset();
}

void TestArchivedOrders::writeBook(const QString &bookNo, int pages)
{
    QJsonArray bookData;
    for (int page = 1; page <= pages; ++page)
        bookData.append(QJsonObject { { QStringLiteral("page_no"), page },
            { QStringLiteral("page_info_code"), QStringLiteral("%1-%2").arg(bookNo).arg(page) } });
    QVERIFY(saveEncrypted(data(QStringLiteral("admissionOrders/%1.ajbin").arg(bookNo)),
        QJsonDocument(QJsonObject {
            { QStringLiteral("bookCover"),
                QJsonObject { { QStringLiteral("book_no"), bookNo },
                    { QStringLiteral("page_trn_dt"), QStringLiteral("2024-03-02 10:00:00") } } },
            { QStringLiteral("bookData"), bookData } })));
}

// The server has PG1 (version V1, with a background) and PG2. The order index holds four elements,
// appended in this order: an edit of PG1, a page with no code, a bare PG3 record and an element
// with an empty "vdf".
void TestArchivedOrders::residentOrdersMergeTheIndex()
{
    QVERIFY(saveEncrypted(data(QStringLiteral("residents/P1.jbin")),
        QJsonDocument(resident(QStringLiteral("P1"), QString(), {},
            { page(QStringLiteral("PG1"), QStringLiteral("V1"), QStringLiteral("https://h/bg/v1.png")),
                page(QStringLiteral("PG2")) }))));
    const QString edited = archivedPage(QStringLiteral("PG1"), QStringLiteral("P1"),
        QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("PG1") } });
    const QString fresh = archivedPage(QStringLiteral("P1_RX_1"), QStringLiteral("P1"),
        QJsonObject { { QStringLiteral("paper_type_code"), QStringLiteral("PTB") },
            { QStringLiteral("page_address"), QStringLiteral("addrB") } });
    QVERIFY(!edited.isEmpty() && !fresh.isEmpty());
    const QString index = data(QStringLiteral("residents/P1.ajbin"));
    // Each element is appended to the encrypted index file, so the file keeps this order.
    for (const QJsonObject &element :
        { QJsonObject { { QStringLiteral("vdf"), edited } }, QJsonObject { { QStringLiteral("vdf"), fresh } },
            page(QStringLiteral("PG3")), QJsonObject { { QStringLiteral("vdf"), QString() } } })
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(index, element, true));

    QSignalSpy orders(m_facade, &TabletAdapter::patientOrdersChanged);
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
    // At least one change is required, because loading details may emit the signal more than once.
    QVERIFY(orders.count() >= 1);
    const QJsonArray list = m_facade->patientOrders();
    QStringList codes;
    for (const QJsonValue &value : list)
        codes << value.toObject().value(QStringLiteral("page_info_code")).toString();
    // The element with an empty "vdf" reads as a server page without a code, which the list
    // already has (the page the server never knew).
    QCOMPARE(codes, QStringLiteral(",PG1,PG2,PG3").split(QLatin1Char(',')));
    const QJsonObject newPage = list.at(0).toObject();
    QCOMPARE(newPage.value(QStringLiteral("sync")).toString(), QStringLiteral("0"));
    QCOMPARE(newPage.value(QStringLiteral("vdfFile")).toString(), fresh);
    // The page with no version takes the blank prescription paper "RX-V1". The edited PG1 keeps
    // its server version "V1".
    QCOMPARE(newPage.value(QStringLiteral("imagePath")).toString(), QStringLiteral("Prescription/RX-V1.png"));
    QCOMPARE(newPage.value(QStringLiteral("PaperTypeCode")).toString(), QStringLiteral("PTB"));
    QCOMPARE(newPage.value(QStringLiteral("pageAddress")).toString(), QStringLiteral("addrB"));
    const QJsonObject editedPage = list.at(1).toObject();
    QCOMPARE(editedPage.value(QStringLiteral("sync")).toString(), QStringLiteral("0"));
    QCOMPARE(editedPage.value(QStringLiteral("vdfFile")).toString(), edited);
    QCOMPARE(editedPage.value(QStringLiteral("imagePath")).toString(), QStringLiteral("Prescription/V1.png"));
    // The edit keeps the server record's page address, "addr-PG1", rather than one from its own
    // info file.
    QCOMPARE(editedPage.value(QStringLiteral("page_address")).toString(), QStringLiteral("addr-PG1"));
    // A plain record in the index, one without "vdf", is listed as synced ("1").
    QCOMPARE(list.at(3).toObject().value(QStringLiteral("sync")).toString(), QStringLiteral("1"));
}

// The viewer's rows are keyed by page info code: a page without one has no row to replace, so
// archiving it again adds a second row until the viewer is next refreshed.
void TestArchivedOrders::archivingAgainKeepsOneEntryButAddsAViewerRowForAPageWithoutCode()
{
    QVERIFY(saveEncrypted(
        data(QStringLiteral("residents/P1.jbin")), QJsonDocument(resident(QStringLiteral("P1")))));
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
    const QString vdf = archivedPage(QStringLiteral("P1_RX_2"), QStringLiteral("P1"), QJsonObject());
    emit m_fixture->orders()->prescriptionOrderArchived(vdf);
    emit m_fixture->orders()->prescriptionOrderArchived(vdf);
    // The resident has no server pages, so the single order is the archived one. Archiving it
    // twice leaves one order and one index entry.
    QCOMPARE(m_facade->patientOrders().size(), 1);
    QCOMPARE(FileManager::loadJson(data(QStringLiteral("residents/P1.ajbin")), true).array().size(), 1);
    // The viewer got the page once as well.
    auto *viewer = m_facade->property("binderViewerModel").value<ViewerModel *>();
    QCOMPARE(viewer->rowCount(), 2); // no page info code: no key to replace by
}

// Two pages without codes cannot replace each other, so both are listed.
void TestArchivedOrders::twoPagesWithoutCodeAreBothListed()
{
    QVERIFY(saveEncrypted(
        data(QStringLiteral("residents/P1.jbin")), QJsonDocument(resident(QStringLiteral("P1")))));
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
    const QString first = archivedPage(QStringLiteral("P1_RX_1"), QStringLiteral("P1"), QJsonObject());
    const QString second = archivedPage(QStringLiteral("P1_RX_2"), QStringLiteral("P1"), QJsonObject());
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    emit m_fixture->orders()->prescriptionOrderArchived(first);
    emit m_fixture->orders()->prescriptionOrderArchived(second);

    const auto inkFiles = [](const QJsonArray &orders) {
        QStringList files;
        for (const QJsonValue &order : orders)
            files << order.toObject().value(QStringLiteral("vdfFile")).toString();
        return files;
    };
    // The later archived page is listed first.
    QCOMPARE(inkFiles(m_facade->patientOrders()), (QStringList { second, first }));
    auto *viewer = m_facade->property("binderViewerModel").value<ViewerModel *>();
    QCOMPARE(viewer->rowCount(), 2);
    // Opened again, the resident lists both from its order index.
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
    // Reopening reproduces the same order from the index alone.
    QCOMPARE(inkFiles(m_facade->patientOrders()), (QStringList { second, first }));
}

void TestArchivedOrders::indexGoesWithItsLastEntry()
{
    QVERIFY(saveEncrypted(
        data(QStringLiteral("residents/P1.jbin")), QJsonDocument(resident(QStringLiteral("P1")))));
    QVERIFY(m_facade->getPatientDetails_api(QStringLiteral("P1"), High));
    const QString vdf = archivedPage(QStringLiteral("P1_RX_3"), QStringLiteral("P1"), QJsonObject());
    emit m_fixture->orders()->prescriptionOrderArchived(vdf);
    QVERIFY(QFile::exists(data(QStringLiteral("residents/P1.ajbin"))));
    // Discarding the only archived page removes its entry, and because it was the last entry the
    // index file goes too.
    emit m_fixture->orders()->discardTransactionsRelates(vdf);
    QVERIFY(!QFile::exists(data(QStringLiteral("residents/P1.ajbin"))));
}

// The server lists S1 and S2. Archive A is an edit of S1 for patient P1, archive B a new page for
// P2, and book BK1 has 3 pages while BK2 has 1.
void TestArchivedOrders::viewerShowsArchivedOrdersOnTop()
{
    QJsonObject server1 { { QStringLiteral("page_info_code"), QStringLiteral("S1") },
        { QStringLiteral("metadata"), QStringLiteral("{}") } };
    QJsonObject server2 { { QStringLiteral("page_info_code"), QStringLiteral("S2") },
        { QStringLiteral("metadata"), QStringLiteral("{}") } };
    QVERIFY(saveEncrypted(data(QStringLiteral("viewerList.jbin")),
        envelope(QStringLiteral("orderdata"), { server1, server2 })));
    // A is an archived edit of the server's S1; B a page the server never knew.
    QVERIFY(!archivedPage(QStringLiteral("A"), QStringLiteral("P1"),
        QJsonObject { { QStringLiteral("page_info_code"), QStringLiteral("S1") } })
                 .isEmpty());
    QVERIFY(!archivedPage(QStringLiteral("B"), QStringLiteral("P2"), QJsonObject()).isEmpty());
    writeBook(QStringLiteral("BK1"), 3);
    writeBook(QStringLiteral("BK2"), 1);
    QSignalSpy updated(m_facade, &TabletAdapter::binderPrescriptionModelUpdated);
    m_facade->prepareBinderViewer();
    // Preparing the viewer emits exactly one update.
    QCOMPARE(updated.count(), 1);
    auto *viewer = m_facade->property("binderViewerModel").value<ViewerModel *>();
    QStringList shown;
    for (int row = 0; row < viewer->rowCount(); ++row) {
        const QModelIndex index = viewer->index(row, 0);
        const bool admission = viewer->data(index, Qt::UserRole + 17).toBool();
        // Admission rows are labelled as book number and page number from roles +13 and +5. Other
        // rows join the values of roles +3 and +2.
        shown << (admission ? viewer->data(index, Qt::UserRole + 13).toString() + QLatin1Char('/')
                    + viewer->data(index, Qt::UserRole + 5).toString()
                            : viewer->data(index, Qt::UserRole + 3).toString()
                    + viewer->data(index, Qt::UserRole + 2).toString());
    }
    // Admission rows come first, last book first and pages in descending order. Then comes B with
    // an empty role +3 value ("P2"), then S1 joined with A's patient ("S1P1"), then S2, whose
    // metadata carries nothing ("S2").
    QCOMPARE(shown, QStringLiteral("BK2/1,BK1/3,BK1/2,BK1/1,P2,S1P1,S2").split(QLatin1Char(',')));
}

void TestArchivedOrders::bookOpenedFromABinder()
{
    QJsonArray pages;
    for (const char *code : { "B1", "B2", "B3", "B4" })
        pages.append(QJsonObject { { QStringLiteral("page_info_code"), QLatin1String(code) } });
    for (const char *code : { "B1", "B3" })
        QVERIFY(saveEncrypted(
            data(QStringLiteral("forms/%1.jbin").arg(QLatin1String(code))), QJsonDocument(QJsonObject())));
    QSignalSpy legacy(m_facade, &TabletAdapter::onAddLegacyPagesToAdmissionBook);
    // With the last argument true, the call returns false and emits nothing.
    QVERIFY(!m_facade->addLegacyPagesToAdmissionBook(pages, QStringLiteral("BOOK-1"), true));
    QCOMPARE(legacy.count(), 0);
    // A book that is not on the server opens at once, on the facility's two admission forms.
    QVERIFY(m_facade->addLegacyPagesToAdmissionBook(pages, QStringLiteral("BOOK-1"), false));
    QCOMPARE(legacy.count(), 1);
    // The first five signal arguments are the version codes of the two admission forms, their type
    // codes and the book number.
    QCOMPARE(legacy.first().mid(0, 5),
        (QVariantList { QStringLiteral("AD1-V1"), QStringLiteral("AD2-V1"), QStringLiteral("AD1"),
            QStringLiteral("AD2"), QStringLiteral("BOOK-1") }));
    // One empty entry per page, four in all, even for B1 and B3, whose form files exist.
    QCOMPARE(m_facade->admissionBook(), (QStringList { QString(), QString(), QString(), QString() }));
}

// Two of the three books are drafts. "Draft" shows 2 and "Completed" shows 1. "All Items" and any
// other text, such as "drafts", show all 3.
void TestArchivedOrders::admissionItemFilter_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("shown");
    QTest::newRow("Draft") << "Draft" << 2;
    QTest::newRow("Completed") << "Completed" << 1;
    QTest::newRow("All Items") << "All Items" << 3;
    QTest::newRow("anything else") << "drafts" << 3;
}

void TestArchivedOrders::admissionItemFilter()
{
    QFETCH(QString, item);
    QFETCH(int, shown);
    auto book = [](const char *no, const char *draft) {
        return QJsonObject { { QStringLiteral("book_no"), QLatin1String(no) },
            { QStringLiteral("book_id"), QLatin1String(no) },
            { QStringLiteral("is_draft"), QLatin1String(draft) } };
    };
    QVERIFY(saveEncrypted(data(QStringLiteral("admissionList_1.jbin")),
        envelope(QStringLiteral("orderdata"), { book("A1", "1"), book("A2", "0"), book("A3", "1") })));
    m_facade->prepareBinderAdmission();
    QSignalSpy filtered(m_facade, &TabletAdapter::filteredItemChanged);
    m_facade->admissionSortEventHandler(QString(), item);
    QCOMPARE(filtered.count(), 1);
    // The filter value is stored exactly as given, even when it matches no known filter.
    QCOMPARE(m_facade->filteredItem(), item);
    QCOMPARE(
        m_facade->property("binderAdmissionProxyModel").value<AdmissionSortFilterProxyModel *>()->rowCount(),
        shown);
}

// The search "ADA" finds "Ada" regardless of case.
void TestArchivedOrders::viewerSwitchesClearTheSearch()
{
    auto order = [](const char *code, const char *name) {
        return QJsonObject { { QStringLiteral("page_info_code"), QLatin1String(code) },
            { QStringLiteral("metadata"),
                QStringLiteral("{\"patient_name\":\"%1\"}").arg(QLatin1String(name)) } };
    };
    QVERIFY(saveEncrypted(data(QStringLiteral("viewerList.jbin")),
        envelope(QStringLiteral("orderdata"), { order("V1", "Ada"), order("V2", "Bea") })));
    m_facade->prepareBinderViewer();
    auto *proxy = m_facade->property("binderViewerProxyModel").value<PrescriptionSortFilterProxyModel *>();
    m_facade->viewerSearchEventHandler(QStringLiteral("ADA"));
    QCOMPARE(proxy->rowCount(), 1);
    // Switching the desynced setting clears the search, so both rows show again.
    m_facade->viewerShowDesyncedOnly(false);
    QCOMPARE(proxy->rowCount(), 2);
    // The first argument acts as a search ("bea" leaves one row), and the unit filter is kept as
    // given.
    m_facade->viewerSortEventHandler(QStringLiteral("bea"), QStringLiteral("All Units"));
    QCOMPARE(proxy->rowCount(), 1);
    QCOMPARE(m_facade->filteredBinderUnit(), QStringLiteral("All Units"));
    m_facade->viewerShowOrdersPreference(QStringLiteral("ADMISSION"));
    // With the "ADMISSION" preference, neither viewer row is shown.
    QCOMPARE(proxy->rowCount(), 0);
}

QTEST_MAIN(TestArchivedOrders)
#include "tst_archivedorders.moc"
