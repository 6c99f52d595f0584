// The lock page's PIN: what an attempt writes to the settings, the count it leaves and the
// warning the lock page shows next, without a facade.
#include "fakeloginclock.h"
#include "orderstestenv.h"
#include "platformpaths.h"
#include "screenlock.h"
#include "sessionfiles.h"

#include <QtTest>

using namespace SessionFiles;

using SettingList = QVector<QPair<SettingsKeys, QString>>;
// SettingList has to be registered as a metatype so that QTest::addColumn and QFETCH can carry it
// as a column of the data table.
Q_DECLARE_METATYPE(SettingList)

class TestScreenLock : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every row of attempt_data, so each row starts from the same fresh files and
    // never sees a count, a wait or a setting left by an earlier row.
    void init();
    void cleanup();

    void attempt_data();
    void attempt();

private:
    // Created in init and reset in cleanup, so the environment and everything written into its
    // data directory last for exactly one row.
    std::unique_ptr<OrdersTestEnv> m_env;
    // The directory that holds the user, master PIN and support files; both Session and ScreenLock
    // read it in attempt.
    QString m_data;
};

void TestScreenLock::init()
{
    m_env = std::make_unique<OrdersTestEnv>();
    m_data = m_env->dataDir();
    QVERIFY(writeUsers(m_data,
        { user(QStringLiteral("alice"), QStringLiteral("U1"), QStringLiteral("APP_USER"),
            QStringLiteral("NUR"), QStringLiteral("1234"), passwordHash(QStringLiteral("Secret#1"))) }));
    QVERIFY(writeMasterPins(
        m_data, { { QStringLiteral("MANAGER"), QStringLiteral("MGR"), QStringLiteral("9999") } }));
    QVERIFY(writeSupportContacts(m_data, { { QStringLiteral("Help desk"), QStringLiteral("555-0100") } }));
    m_env->setSetting(QStringLiteral("MACHINE_NO"), QStringLiteral("M-17"));
    // An empty value leaves no super-user PIN, so only the user's own PIN and the one master PIN
    // can open the lock in these rows.
    provisionSuperUserPin(m_env->app().appDir(), QString());
}

void TestScreenLock::cleanup()
{
    m_env.reset();
}

void TestScreenLock::attempt_data()
{
    QTest::addColumn<QString>("pin");
    // "before" is the failure count handed to unlock and "after" the count it must hand back; an
    // "after" of 0 also means the attempt must succeed.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<SettingList>("settings");
    // The start of the warning shown next; empty for none, "kept" for the page's current one.
    QTest::addColumn<QString>("message");
    const QString none;
    QTest::newRow("own PIN: the user's group works, no warning")
        << "1234" << 0 << 0 << SettingList { { ROLE_GROUP_CODE, QStringLiteral("APP_USER") } } << none;
    QTest::newRow("own PIN after two failures clears the count")
        << "1234" << 2 << 0 << SettingList { { ROLE_GROUP_CODE, QStringLiteral("APP_USER") } } << none;
    // At a count of 4 the device is already locked down, yet this master PIN succeeds, resets the
    // count to 0 and records both the role code and the group.
    QTest::newRow("manager opens a locked-down device and is named")
        << "9999" << 4 << 0
        << SettingList { { RESET_PASSCODE_ROLE, QStringLiteral("MGR") },
               { ROLE_GROUP_CODE, QStringLiteral("MANAGER") } }
        << none;
    // Wrong PINs leave no settings, and the warning follows the new count: 1 gives two left, 2
    // gives one left, 3 gives the locked text.
    QTest::newRow("first failure: two left")
        << "0000" << 0 << 1 << SettingList() << "There are 2 attemts left";
    QTest::newRow("second failure: one left")
        << "0000" << 1 << 2 << SettingList() << "There is 1 attemt left";
    QTest::newRow("third failure locks down")
        << "0000" << 2 << 3 << SettingList() << "Your device is locked, please contact";
    // At a count of 3 the user's own PIN is refused, the count rises to 4, and the warning passed
    // in as current comes back unchanged.
    QTest::newRow("own PIN on a locked-down device fails, warning kept")
        << "1234" << 3 << 4 << SettingList() << "kept";
}

void TestScreenLock::attempt()
{
    QFETCH(QString, pin);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(SettingList, settings);
    QFETCH(QString, message);
    // The current warning is passed in so that the "kept" row can check that unlock returns it as
    // it is.
    const QString current = QStringLiteral("the page's current warning");
    // The clock starts at a fixed time, so any wait ScreenLock starts is measured against a known
    // moment and not the real time.
    const FakeLoginClock clock(1000000);
    const Session session(m_data);
    ScreenLock lock(session, m_data, PlatformPaths::runtimeDir(), &clock);
    const ScreenLock::Attempt attempt = lock.unlock(pin, QStringLiteral("alice"), before, current);
    // Success is expected exactly when the returned count is zero, which ties the two columns
    // together.
    QCOMPARE(attempt.unlock.success, after == 0);
    QCOMPARE(attempt.attempts, after);
    QCOMPARE(attempt.settings, settings);
    if (message.isEmpty())
        QVERIFY(attempt.supportMessage.isEmpty());
    else if (message == QLatin1String("kept"))
        QCOMPARE(attempt.supportMessage, current);
    else
        QVERIFY2(attempt.supportMessage.startsWith(message), qPrintable(attempt.supportMessage));
    // Only the locked-down text carries the support contacts, so the machine number written in
    // init must appear in it at a count of 3.
    if (after == 3)
        QVERIFY(attempt.supportMessage.contains(QLatin1String("Machine No : M-17")));
}

QTEST_GUILESS_MAIN(TestScreenLock)
#include "tst_screenlock.moc"
