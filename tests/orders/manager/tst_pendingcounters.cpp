// The numbers of orders and print pages still waiting on the tablet.
#include "epaperstats.h"
#include "orderstestenv.h"
#include "queuedspy.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestPendingCounters : public QObject
{
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
    void printRecordsAndSignalOrder();
};

void TestPendingCounters::counts_data()
{
    QTest::addColumn<int>("prescriptions");
    QTest::addColumn<int>("books");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("ordersText");
    QTest::addColumn<QString>("printText");
    QTest::newRow("nothing waits") << 0 << 0 << 0 << "00"
                                   << "00";
    QTest::newRow("seven and three") << 7 << 3 << 1 << "10"
                                     << "01";
    QTest::newRow("nine pages") << 1 << 0 << 9 << "01"
                                << "09";
    QTest::newRow("many") << 120 << 3 << 12 << "123"
                          << "12";
}

// Each row builds its own data folder under a fresh OrdersTestEnv, so files from earlier rows are
// never counted.
void TestPendingCounters::counts()
{
    QFETCH(int, prescriptions);
    QFETCH(int, books);
    QFETCH(int, pages);
    QFETCH(QString, ordersText);
    QFETCH(QString, printText);
    OrdersTestEnv env;
    const QString data = env.dataDir();
    // All three folders are created even when a row puts no file in them, so the "nothing waits"
    // row reads empty folders rather than missing ones.
    for (const char *folder : { "prescriptionOrders", "admissionOrders", "printQueue" })
        QDir().mkpath(data + QLatin1String(folder));
    // Only the .sbin file of each set adds to the expected prescription count; the .bbin and .lock
    // beside it, and open.swbin below, must leave it unchanged.
    for (int i = 0; i < prescriptions; ++i) {
        touch(data + QStringLiteral("prescriptionOrders/P%1.sbin").arg(i));
        // Whatever else a set holds does not count.
        touch(data + QStringLiteral("prescriptionOrders/P%1.bbin").arg(i));
        touch(data + QStringLiteral("prescriptionOrders/P%1.lock").arg(i));
    }
    touch(data + QStringLiteral("prescriptionOrders/open.swbin"));
    for (int i = 0; i < books; ++i)
        touch(data + QStringLiteral("admissionOrders/B%1.ajbin").arg(i));
    // Each page has a .png.lock beside it, yet the expected count equals pages, so only the .png
    // files count.
    for (int i = 0; i < pages; ++i) {
        touch(data + QStringLiteral("printQueue/page%1.png").arg(i));
        touch(data + QStringLiteral("printQueue/page%1.png.lock").arg(i));
    }

    TransactionManager manager(data);
    // The counts are emitted on a pool thread, maybe before the wait below begins: the spies take
    // them through this thread's event loop, so none is missed or read while it is appended.
    QueuedSpy orders(&manager, &TransactionManager::setPendingOrdersCount);
    QueuedSpy print(&manager, &TransactionManager::setPendingPrintOrders);
    QueuedSpy prescriptionCount(&manager, &TransactionManager::setPendingPrescriptionCount);
    QueuedSpy admissionCount(&manager, &TransactionManager::setPendingAdmissionCount);
    manager.updatePendingOrdersCounter();
    // The admission count is awaited because, as printRecordsAndSignalOrder checks, it is the last
    // of the four to be emitted; by then the other three spies hold their values.
    QVERIFY(admissionCount.wait(5000));
    // The orders text is prescriptions plus books, padded to two digits: 7 + 3 gives "10", 1 + 0
    // gives "01", and 120 + 3 gives "123" with no cut.
    QCOMPARE(orders.first().first().toString(), ordersText);
    QCOMPARE(print.first().first().toJsonArray().size(), pages);
    QCOMPARE(prescriptionCount.first().first().toInt(), prescriptions);
    QCOMPARE(admissionCount.first().first().toInt(), books);
    // The statistics store the same orders text; the print text is the page count, padded the same
    // way, so 9 pages give "09".
    QCOMPARE(epaper_stats->value(STATISTICS_KEYS_TO_STR.value(PENDING_ORDERS)).toString(), ordersText);
    QCOMPARE(epaper_stats->value(STATISTICS_KEYS_TO_STR.value(PENDING_PRINT_ORDERS)).toString(), printText);
}

void TestPendingCounters::printRecordsAndSignalOrder()
{
    OrdersTestEnv env;
    const QString queue = env.dataDir() + QStringLiteral("printQueue/");
    QDir().mkpath(queue);
    // B.png is created before a.png, and both then get the same modification time below. The
    // expected order puts a.png first, which neither creation order nor byte-wise name order ('B'
    // before 'a') would give.
    touch(queue + QStringLiteral("B.png"));
    touch(queue + QStringLiteral("a.png"));
    const QDateTime stamp(QDate(2024, 3, 5), QTime(7, 9, 30));
    for (const char *name : { "a.png", "B.png" }) {
        QFile file(queue + QLatin1String(name));
        // setFileTime works only on an open file, so each file is opened for writing first.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    TransactionManager manager(env.dataDir());
    QStringList order;
    QJsonArray records;
    connect(&manager, &TransactionManager::setPendingOrdersCount, this,
        [&]() { order << QStringLiteral("orders"); });
    connect(&manager, &TransactionManager::setPendingPrintOrders, this, [&](const QJsonArray &array) {
        order << QStringLiteral("print");
        records = array;
    });
    connect(&manager, &TransactionManager::setPendingPrescriptionCount, this,
        [&]() { order << QStringLiteral("prescriptions"); });
    connect(&manager, &TransactionManager::setPendingAdmissionCount, this,
        [&]() { order << QStringLiteral("admissions"); });
    manager.updatePendingOrdersCounter();
    // The signals arrive through this thread's event loop, which QTRY_COMPARE keeps running until
    // all four handlers have appended.
    QTRY_COMPARE(order.size(), 4);
    QCOMPARE(order,
        (QStringList { QStringLiteral("orders"), QStringLiteral("print"), QStringLiteral("prescriptions"),
            QStringLiteral("admissions") }));
    QCOMPARE(records.size(), 2);
    const QJsonObject first = records.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("orderPath")).toString(), queue + QStringLiteral("a.png"));
    // The record's date is day/month/year, with the day and month as two digits each. Its time is
    // hours:minutes, so the 30 seconds set on the file are dropped.
    QCOMPARE(first.value(QStringLiteral("orderDate")).toString(), QStringLiteral("05/03/2024"));
    QCOMPARE(first.value(QStringLiteral("orderTime")).toString(), QStringLiteral("07:09"));
    QCOMPARE(records.at(1).toObject().value(QStringLiteral("orderPath")).toString(),
        queue + QStringLiteral("B.png"));
}

QTEST_MAIN(TestPendingCounters)
#include "tst_pendingcounters.moc"
