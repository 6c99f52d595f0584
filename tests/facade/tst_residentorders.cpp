// The opened resident's order list as a value: each function returns the new list and leaves
// the one it was given as it was; the order index and the further pages of the server.
#include "archiveindex.h"
#include "orderstestenv.h"
#include "residentfiles.h"
#include "residentorders.h"

#include <QtTest>

using namespace ResidentFiles;

namespace {

// Collects each entry's page_info_code in list order, so a comparison checks both which pages are
// present and their order; an entry without the key gives an empty string.
QStringList pageCodes(const QJsonArray &orders)
{
    QStringList codes;
    for (const QJsonValue &entry : orders)
        codes << entry.toObject().value(QStringLiteral("page_info_code")).toString();
    return codes;
}

// Builds a server order list by folding each code in through withServerPage, so the result already
// follows that function's rules: {"PG1","PG2"} gives two entries in that order.
QJsonArray serverOrders(const QStringList &codes)
{
    QJsonArray orders;
    for (const QString &code : codes)
        orders = ResidentOrders::withServerPage(orders, page(code));
    return orders;
}

} // namespace

class TestResidentOrders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serverPageOnce();
    void indexMergedIntoACopy();
    void furtherPages_data();
    void furtherPages();

private:
    // Path of the resident's index file under the test data directory; withIndex reads this file,
    // and withFurtherPages writes its new pages into it.
    QString index(const QString &code) const
    {
        return ArchiveIndex::residentIndexFile(m_env->dataDir(), code);
    }

    std::unique_ptr<OrdersTestEnv> m_env;
};

// Each test function gets a fresh environment, so files one test writes never reach the next;
// cleanup destroys it.
void TestResidentOrders::init()
{
    m_env = std::make_unique<OrdersTestEnv>();
}

void TestResidentOrders::cleanup()
{
    m_env.reset();
}

void TestResidentOrders::serverPageOnce()
{
    const QJsonArray orders = serverOrders({ QStringLiteral("PG1"), QStringLiteral("PG2") });
    QCOMPARE(pageCodes(orders), QStringList({ QStringLiteral("PG1"), QStringLiteral("PG2") }));
    // Adding a page already on the list returns a list equal to the input, while a new code is
    // appended at the end.
    QCOMPARE(ResidentOrders::withServerPage(orders, page(QStringLiteral("PG1"))), orders);
    QCOMPARE(pageCodes(ResidentOrders::withServerPage(orders, page(QStringLiteral("PG3")))),
        QStringList({ QStringLiteral("PG1"), QStringLiteral("PG2"), QStringLiteral("PG3") }));
    // The original list still holds two entries, so neither call changed it in place.
    QCOMPARE(orders.size(), 2);
}

void TestResidentOrders::indexMergedIntoACopy()
{
    const QJsonArray orders = serverOrders({ QStringLiteral("PG1") });
    // With no index file for P1 yet, withIndex returns no value rather than the server list
    // unchanged.
    QVERIFY2(!ResidentOrders::withIndex(
                 m_env->dataDir(), QStringLiteral("P1"), orders, QStringLiteral("blank.png")),
        "no index, no list");

    // The archived page has an empty page_info_code and paper type RX; its merged entry gets the
    // vdf path, an image path under Prescription built from the image name, and sync "0".
    const QString vdf = writeArchivedPage(m_env->dataDir(), QStringLiteral("P1_RX_1"),
        { { QStringLiteral("patient_code"), QStringLiteral("P1") } },
        { { QStringLiteral("page_info_code"), QString() },
            { QStringLiteral("paper_type_code"), QStringLiteral("RX") } });
    QVERIFY(!vdf.isEmpty());
    QVERIFY(ArchiveIndex::addToResidentIndex(m_env->dataDir(), QStringLiteral("P1"), vdf));
    // PG1 is already on the server list, so the merge must keep it once; PG9 is known only to the
    // index.
    QVERIFY(FileManager::insertObjIntoJsonArrayFile(
        index(QStringLiteral("P1")), page(QStringLiteral("PG9")), true));
    QVERIFY(FileManager::insertObjIntoJsonArrayFile(
        index(QStringLiteral("P1")), page(QStringLiteral("PG1")), true));

    const std::optional<QJsonArray> merged = ResidentOrders::withIndex(
        m_env->dataDir(), QStringLiteral("P1"), orders, QStringLiteral("blank.png"));

    QVERIFY(merged);
    // The archived page first, the server's pages after it, each once.
    QCOMPARE(pageCodes(*merged), QStringList({ QString(), QStringLiteral("PG1"), QStringLiteral("PG9") }));
    const QJsonObject archived = merged->at(0).toObject();
    QCOMPARE(archived.value(QStringLiteral("vdfFile")).toString(), vdf);
    QCOMPARE(
        archived.value(QStringLiteral("imagePath")).toString(), QStringLiteral("Prescription/blank.png"));
    QCOMPARE(archived.value(QStringLiteral("sync")).toString(), QStringLiteral("0"));
    // The list passed to withIndex is unchanged.
    QCOMPARE(pageCodes(orders), QStringList({ QStringLiteral("PG1") }));
}

void TestResidentOrders::furtherPages_data()
{
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QStringList>("orders"); // after the reply
    // For another resident the returned list is the one held before the reply, whose second code
    // is this string.
    const QString requested = QStringLiteral("PLACEHOLDER");
    // For the opened resident the list becomes PG1 from the record followed by PG5 and PG6; the
    // earlier entry not in the record is not kept.
    QTest::newRow("opened resident") << true
                                     << QStringList({ QStringLiteral("PG1"), QStringLiteral("PG5"),
                                            QStringLiteral("PG6") });
    QTest::newRow("another resident") << false << QStringList({ QStringLiteral("PG1"), requested });
}

void TestResidentOrders::furtherPages()
{
    QFETCH(bool, opened);
    QFETCH(QStringList, orders);
    // The resident's record knows PG1; the reply repeats it and brings PG5 and PG6.
    QVERIFY(saveEncrypted(m_env->dataDir() + QStringLiteral("residents/P1.jbin"),
        QJsonDocument(resident(QStringLiteral("P1"), QString(), {}, { page(QStringLiteral("PG1")) }))));
    const QJsonArray before = serverOrders({ QStringLiteral("PG1"), QStringLiteral("PLACEHOLDER") });
    const QJsonDocument reply = envelope(QStringLiteral("pageInfoData"),
        { page(QStringLiteral("PG1")), page(QStringLiteral("PG5")), page(QStringLiteral("PG6")) });

    const CacheFolder cache(m_env->dataDir());
    const QJsonArray after
        = ResidentOrders::withFurtherPages(cache, QStringLiteral("P1"), reply, opened, before);
    // The same reply again adds nothing to the index.
    ResidentOrders::withFurtherPages(cache, QStringLiteral("P1"), reply, opened, after);

    QCOMPARE(pageCodes(after), orders);
    QCOMPARE(pageCodes(before), QStringList({ QStringLiteral("PG1"), QStringLiteral("PLACEHOLDER") }));
    // In both rows the index holds PG5 and PG6 once each, whether or not the resident is opened;
    // PG1 stays out because the resident's record already lists it.
    QCOMPARE(pageCodes(FileManager::loadJson(index(QStringLiteral("P1")), true).array()),
        QStringList({ QStringLiteral("PG5"), QStringLiteral("PG6") }));
}

// Creates the application and runs each private slot, with init before and cleanup after every
// test function.
QTEST_MAIN(TestResidentOrders)
#include "tst_residentorders.moc"
