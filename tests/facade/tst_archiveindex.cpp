// The archive as the lists see it: resident indexes of archived pages and the viewer and binder
// rows of archived prescription pages and admission books.
#include "archiveindex.h"
#include "filemanager.h"
#include "orderstestenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Serializes the object as indented JSON and saves it with FileManager::saveFile, passing true as
// the third argument. It returns whether the save succeeded. The line breaks this writes are why
// the test later checks that a row's metaData comes back on one line.
bool writeEncrypted(const QString &path, const QJsonObject &object)
{
    return FileManager::saveFile(QJsonDocument(object).toJson(QJsonDocument::Indented), path, true);
}

} // namespace

// A QtTest fixture whose slots each run between init and cleanup. Each test therefore starts with
// a new OrdersTestEnv and empty archive folders.
class TestArchiveIndex : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void prescriptionRow();
    void admissionRowsFollowTheBook();
    void binderRowOfABook();
    void residentIndex();
    void unsafePatientCodesAreNotFileNames_data();
    void unsafePatientCodesAreNotFileNames();
    void archivedFilesByKindAndName();
    void archivedBook_data();
    void archivedBook();

private:
    // Owned here and rebuilt on every init, so files written by one test are gone before the next
    // test runs.
    std::unique_ptr<OrdersTestEnv> m_env;
    // Relative names are appended to this path by plain concatenation, so the tests rely on
    // dataDir() ending in a separator.
    QString m_data;
};

void TestArchiveIndex::init()
{
    m_env = std::make_unique<OrdersTestEnv>();
    m_data = m_env->dataDir();
    // Both archive folders are made up front because opening a QFile for writing does not create
    // missing directories.
    QDir().mkpath(m_data + QStringLiteral("prescriptionOrders"));
    QDir().mkpath(m_data + QStringLiteral("admissionOrders"));
}

void TestArchiveIndex::cleanup()
{
    m_env.reset();
}

void TestArchiveIndex::prescriptionRow()
{
    // The path has no extension: the .mbin (patient fields), the .bbin (page fields) and the .sbin
    // ink file share it. The row is found through the ink file's name.
    const QString base = m_data + QStringLiteral("prescriptionOrders/P7_RX_1");
    QVERIFY(writeEncrypted(base + QStringLiteral(".mbin"),
        { { QStringLiteral("patient_code"), QStringLiteral("P7") },
            { QStringLiteral("patient_name"), QStringLiteral("Ann Lee") },
            { QStringLiteral("unit_name"), QStringLiteral("North") },
            { QStringLiteral("crcl"), QStringLiteral("45") },
            { QStringLiteral("pat_chart_date"), QStringLiteral("2020-03-07") } }));
    QVERIFY(writeEncrypted(base + QStringLiteral(".bbin"),
        { { QStringLiteral("page_info_code"), QStringLiteral("PIC9") },
            { QStringLiteral("page_address"), QStringLiteral("A-1") },
            { QStringLiteral("paper_type_code"), QStringLiteral("RX") },
            { QStringLiteral("paper_type_version_code"), QStringLiteral("RX2") },
            { QStringLiteral("dis_dt_last_used"), QStringLiteral("2026-01-02 10:00:00") },
            { QStringLiteral("is_status"), 1 }, { QStringLiteral("book_no"), QStringLiteral("") },
            { QStringLiteral("is_draft"), QStringLiteral("1") } }));
    // The ink file itself is never written. The row is built only from its sibling files with the
    // same base name.
    const QString vdf = base + QStringLiteral(".sbin");
    // The patient code comes from the .mbin sibling's patient_code.
    QCOMPARE(ArchiveIndex::patientCodeOf(vdf), QStringLiteral("P7"));
    const ViewerModelItem row = ArchiveIndex::prescriptionViewerRow(vdf);
    QCOMPARE(row.patientName, QStringLiteral("Ann Lee"));
    QCOMPARE(row.patientCode, QStringLiteral("P7"));
    QCOMPARE(row.unit, QStringLiteral("North"));
    // crclData joins crcl and the chart date with " , ", so "45" and the .mbin's chart date give
    // "45 , " followed by that date.
    QCOMPARE(row.crclData, QStringLiteral("45 , 2020-03-07"));
    // QJsonObject keeps its keys sorted, so crcl leads the metadata. The row holds it on one line
    // although the file was written indented.
    QVERIFY(row.metaData.startsWith(QStringLiteral("{ \"crcl\": \"45\",")));
    QVERIFY(!row.metaData.contains(QLatin1Char('\n')));
    QCOMPARE(row.pageInfoCOde, QStringLiteral("PIC9"));
    QCOMPARE(row.pageAddress, QStringLiteral("A-1"));
    QCOMPARE(row.paperTypeCode, QStringLiteral("RX"));
    QCOMPARE(row.paperTypeVersionCode, QStringLiteral("RX2"));
    QCOMPARE(row.dateTime, QStringLiteral("2026-01-02 10:00:00"));
    // is_status was stored as the number 1 but comes back as the string "1".
    QCOMPARE(row.status, QStringLiteral("1"));
    QCOMPARE(row.vdfFile, vdf);
    QVERIFY(row.pageNo.isEmpty());
    // The string "1" in is_draft turns into a true draft flag.
    QVERIFY(row.draft);
    QVERIFY(!row.admission);
    // Rows read from the archive are neither admission pages nor marked as synced.
    QVERIFY(!row.sync);

    // Files that cannot be read give a row of empty fields for the same ink file.
    const ViewerModelItem missing
        = ArchiveIndex::prescriptionViewerRow(m_data + QStringLiteral("prescriptionOrders/none.sbin"));
    // With no sibling files every field stays empty, except crclData, which becomes "N/A" rather
    // than the bare " , " separator.
    QVERIFY(missing.patientCode.isEmpty());
    QCOMPARE(missing.crclData, QStringLiteral("N/A"));
    QVERIFY(!missing.draft);
}

void TestArchiveIndex::admissionRowsFollowTheBook()
{
    // Three pages whose codes, addresses and ink files differ by page number. Each dt_last_used of
    // "old" must be replaced by the cover's time.
    QJsonArray pages;
    for (int n = 1; n <= 3; ++n) {
        pages.append(QJsonObject { { QStringLiteral("page_no"), n },
            { QStringLiteral("page_info_code"), QStringLiteral("AP%1").arg(n) },
            { QStringLiteral("meta_data"), QStringLiteral("{}") },
            { QStringLiteral("page_address"), QStringLiteral("B-%1").arg(n) },
            { QStringLiteral("paper_type_code"), QStringLiteral("ADM") },
            { QStringLiteral("paper_type_version_code"), QStringLiteral("ADM%1").arg(n == 1 ? 1 : 2) },
            { QStringLiteral("ink_File"), QStringLiteral("ink%1.sbin").arg(n) },
            { QStringLiteral("dt_last_used"), QStringLiteral("old") } });
    }
    // The cover carries the book number, the id and page_trn_dt, which every row takes. The cover
    // has no is_draft key.
    const QJsonObject book { { QStringLiteral("bookCover"),
                                 QJsonObject { { QStringLiteral("book_no"), QStringLiteral("12") },
                                     { QStringLiteral("book_id"), QStringLiteral("B12") },
                                     { QStringLiteral("page_trn_dt"), QStringLiteral("2026-02-03 09:00:00") },
                                     { QStringLiteral("is_status"), QStringLiteral("0") },
                                     { QStringLiteral("draft_cnt"), QStringLiteral("3") } } },
        { QStringLiteral("bookData"), pages } };
    const QString file = m_data + QStringLiteral("admissionOrders/12.ajbin");
    // Saved with the same true flag that writeEncrypted passes to saveFile.
    QVERIFY(FileManager::saveJson(QJsonDocument(book), file, true));
    // One row per entry of bookData, in the array's order.
    const QVector<ViewerModelItem> rows = ArchiveIndex::admissionViewerRows(file);
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const ViewerModelItem &row = rows.at(i);
        QCOMPARE(row.pageNo, QString::number(i + 1));
        QCOMPARE(row.bookNo, QStringLiteral("12"));
        QCOMPARE(row.bookId, QStringLiteral("B12"));
        QCOMPARE(row.dateTime, QStringLiteral("2026-02-03 09:00:00"));
        // vdfFile is the page's own ink_File, not the path of the book file.
        QCOMPARE(row.vdfFile, QStringLiteral("ink%1.sbin").arg(i + 1));
        QCOMPARE(row.pageInfoCOde, QStringLiteral("AP%1").arg(i + 1));
        QVERIFY(row.admission);
        QVERIFY(!row.sync);
        // No "is_draft" on the cover reads as "0".
        QVERIFY(!row.draft);
        // Each row carries only its own page object, with dt_last_used overwritten by the cover's
        // page_trn_dt.
        QCOMPARE(row.admissionItem.size(), 1);
        QCOMPARE(row.admissionItem.at(0).toObject().value(QStringLiteral("dt_last_used")).toString(),
            QStringLiteral("2026-02-03 09:00:00"));
        QCOMPARE(row.admissionItem.at(0).toObject().value(QStringLiteral("page_no")).toInt(), i + 1);
    }
    // A book file that does not exist yields no rows at all.
    QVERIFY(
        ArchiveIndex::admissionViewerRows(m_data + QStringLiteral("admissionOrders/none.ajbin")).isEmpty());
}

void TestArchiveIndex::binderRowOfABook()
{
    // The cover has draft_cnt "7" and no is_draft key, and bookData holds a single page.
    const QJsonObject book { { QStringLiteral("bookCover"),
                                 QJsonObject { { QStringLiteral("book_no"), QStringLiteral("5") },
                                     { QStringLiteral("book_id"), QStringLiteral("B5") },
                                     { QStringLiteral("page_trn_dt"), QStringLiteral("t") },
                                     { QStringLiteral("draft_cnt"), QStringLiteral("7") } } },
        { QStringLiteral("bookData"), QJsonArray { QJsonObject { { QStringLiteral("page_no"), 1 } } } } };
    const QString file = m_data + QStringLiteral("admissionOrders/5.ajbin");
    QVERIFY(FileManager::saveJson(QJsonDocument(book), file, true));
    const AdmissionModelItem row = ArchiveIndex::admissionBinderRow(file);
    QCOMPARE(row.bookNo, QStringLiteral("5"));
    QCOMPARE(row.bookId, QStringLiteral("B5"));
    // A missing is_draft reads as "0".
    QCOMPARE(row.isDraft, QStringLiteral("0"));
    // draft_cnt is padded to two digits, so "7" becomes "07".
    QCOMPARE(row.pagesCount, QStringLiteral("07"));
    // pagesData is the book's bookData array, here with one page.
    QCOMPARE(row.pagesData.size(), 1);
    QVERIFY(!row.sync);
}

void TestArchiveIndex::residentIndex()
{
    const QString vdf = m_data + QStringLiteral("prescriptionOrders/a.sbin");
    const QString other = m_data + QStringLiteral("prescriptionOrders/b.sbin");
    // The index lives at residents/<patient code>.ajbin under the data folder.
    const QString index = m_data + QStringLiteral("residents/P7.ajbin");
    QVERIFY(ArchiveIndex::addToResidentIndex(m_data, QStringLiteral("P7"), vdf));
    // Adding the same ink file a second time leaves no second entry, as the comparison below
    // shows.
    ArchiveIndex::addToResidentIndex(m_data, QStringLiteral("P7"), vdf);
    QVERIFY(ArchiveIndex::addToResidentIndex(m_data, QStringLiteral("P7"), other));
    // The index is a JSON array of {"vdf": path} objects kept in insertion order.
    QCOMPARE(FileManager::loadJson(index, true).array(),
        (QJsonArray { QJsonObject { { QStringLiteral("vdf"), vdf } },
            QJsonObject { { QStringLiteral("vdf"), other } } }));
    // Removal drops only the entry whose vdf matches.
    ArchiveIndex::removeFromResidentIndex(m_data, QStringLiteral("P7"), vdf);
    QCOMPARE(FileManager::loadJson(index, true).array().size(), 1);
    ArchiveIndex::removeFromResidentIndex(m_data, QStringLiteral("P7"), other);
    // Removing the last entry deletes the index file instead of leaving an empty array.
    QVERIFY(!QFile::exists(index));
}

void TestArchiveIndex::unsafePatientCodesAreNotFileNames_data()
{
    // Codes that contain a path separator or start with a dot, plus the empty code, must never
    // become part of a file name.
    QTest::addColumn<QString>("code");
    QTest::newRow("climbs out") << "../../conf/Vardeon";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("hidden") << ".P7";
    QTest::newRow("empty") << "";
}

void TestArchiveIndex::unsafePatientCodesAreNotFileNames()
{
    QFETCH(QString, code);
    // A snapshot of the app folder, taken so that any file or folder a rejected code might create
    // shows up as a difference.
    const QStringList before = QDir(m_env->app().appDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY(!ArchiveIndex::addToResidentIndex(
        m_data, code, m_data + QStringLiteral("prescriptionOrders/a.sbin")));
    // For these codes residentIndexFile gives an empty path rather than a name.
    QVERIFY(ArchiveIndex::residentIndexFile(m_data, code).isEmpty());
    // The file the first row's code would reach if it were joined into the path as it stands.
    QVERIFY(!QFile::exists(m_env->app().appDir() + QStringLiteral("/conf/Vardeon.ajbin")));
    QCOMPARE(QDir(m_env->app().appDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestArchiveIndex::archivedFilesByKindAndName()
{
    // The files span both folders and several extensions. Only .sbin files in prescriptionOrders
    // and .ajbin files in admissionOrders are expected in the result.
    for (const QString &name :
        { QStringLiteral("prescriptionOrders/b.sbin"), QStringLiteral("prescriptionOrders/A.sbin"),
            QStringLiteral("prescriptionOrders/A.mbin"), QStringLiteral("admissionOrders/7.ajbin"),
            QStringLiteral("admissionOrders/7.sbin"), QStringLiteral("prescriptionOrders/8.ajbin") }) {
        // The files stay empty because only their names and kinds are looked at.
        QFile file(m_data + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A directory whose name ends in .sbin must not be listed as a prescription.
    QDir().mkpath(m_data + QStringLiteral("prescriptionOrders/c.sbin"));
    const ArchiveIndex::ArchivedFiles files = ArchiveIndex::archivedFiles(m_data);
    // The prescriptions come back as full paths in name order, A.sbin before b.sbin.
    QCOMPARE(files.prescriptions,
        QStringList({ m_data + QStringLiteral("prescriptionOrders/A.sbin"),
            m_data + QStringLiteral("prescriptionOrders/b.sbin") }));
    // 7.sbin in admissionOrders and 8.ajbin in prescriptionOrders are left out, so each kind is
    // tied to its folder.
    QCOMPARE(files.books, QStringList { m_data + QStringLiteral("admissionOrders/7.ajbin") });
    // A data folder that does not exist gives empty lists rather than a failure.
    QVERIFY(ArchiveIndex::archivedFiles(m_data + QStringLiteral("missing/")).prescriptions.isEmpty());
}

void TestArchiveIndex::archivedBook_data()
{
    // A book number resolves to admissionOrders/<number>.ajbin only when that file exists and the
    // number is not itself a path.
    QTest::addColumn<QString>("bookNo");
    QTest::addColumn<bool>("found");
    QTest::newRow("archived") << "B12" << true;
    QTest::newRow("not archived") << "B13" << false;
    // This row is refused even though it points at the very book that exists.
    QTest::newRow("a path") << "../admissionOrders/B12" << false;
    QTest::newRow("empty") << "" << false;
}

void TestArchiveIndex::archivedBook()
{
    QFETCH(QString, bookNo);
    QFETCH(bool, found);
    // Each row creates an empty B12 book, which is enough for a name lookup.
    QFile book(m_data + QStringLiteral("admissionOrders/B12.ajbin"));
    QVERIFY(book.open(QIODevice::WriteOnly));
    book.close();
    const QString file = ArchiveIndex::archivedBookFile(m_data, bookNo);
    // When a book is found, the full path is expected; QFile::fileName returns the path given to
    // its constructor.
    QCOMPARE(file, found ? book.fileName() : QString());
}

QTEST_GUILESS_MAIN(TestArchiveIndex)
#include "tst_archiveindex.moc"
