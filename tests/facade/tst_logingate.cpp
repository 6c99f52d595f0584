// The login page's decisions after a user was accepted, without a facade: whether the tablet's
// own check suffices, what the login writes and what follows the server's acceptance.
#include "logingate.h"

#include <QtTest>

using SettingList = QVector<QPair<SettingsKeys, QString>>;
using KeyList = QVector<SettingsKeys>;
// The fetched column type must be registered as a metatype, or QTest::addColumn and QFETCH cannot
// hold a KeyList. SettingList is only compared, never fetched, so it needs no registration.
Q_DECLARE_METATYPE(KeyList)

class TestLoginGate : public QObject
{
    Q_OBJECT

private slots:
    void offline_data();
    void offline();
    void settingsOfTheAcceptedUser_data();
    void settingsOfTheAcceptedUser();
    void finish_data();
    void finish();
};

// Only the row with neither mark set and no connection expects an offline login. A logout or a
// change of user sends the check to the server even when offline.
void TestLoginGate::offline_data()
{
    QTest::addColumn<bool>("loggedOut");
    QTest::addColumn<bool>("switching");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offline");
    QTest::newRow("offline start") << false << false << false << true;
    QTest::newRow("online start asks the server") << false << false << true << false;
    QTest::newRow("offline after a logout waits for the server") << true << false << false << false;
    QTest::newRow("offline change of user waits for the server") << false << true << false << false;
    QTest::newRow("online change of user") << false << true << true << false;
}

void TestLoginGate::offline()
{
    QFETCH(bool, loggedOut);
    QFETCH(bool, switching);
    QFETCH(bool, online);
    QFETCH(bool, offline);
    // The arguments go in the order loggedOut, switching, online, the same as the data columns.
    QCOMPARE(LoginGate::logsInOffline(loggedOut, switching, online), offline);
}

void TestLoginGate::settingsOfTheAcceptedUser_data()
{
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("doctor");
    QTest::newRow("nurse") << "NUR" << false;
    QTest::newRow("doctor") << "NURDOC" << true;
    QTest::newRow("no role") << "" << false;
}

// The expected list is compared in order, so settingsFor must give the five keys in exactly this
// sequence. The "pin" field is in the user object but must not appear among the settings.
void TestLoginGate::settingsOfTheAcceptedUser()
{
    QFETCH(QString, roleCode);
    QFETCH(bool, doctor);
    QJsonObject user { { QStringLiteral("user_code"), QStringLiteral("U7") },
        { QStringLiteral("username"), QStringLiteral("anna") },
        { QStringLiteral("role_type"), QStringLiteral("T") },
        { QStringLiteral("role_group_code"), QStringLiteral("APP_USER") },
        { QStringLiteral("pin"), QStringLiteral("never written") } };
    // In the "no role" row the key stays absent. The expected list still holds ROLE_CODE, with an
    // empty value, and that row expects no doctor.
    if (!roleCode.isEmpty())
        user.insert(QStringLiteral("role_code"), roleCode);
    const LoginGate::Settings login = LoginGate::settingsFor(user);
    const SettingList expected { { USER_CODE, QStringLiteral("U7") }, { USER_NAME, QStringLiteral("anna") },
        { ROLE_CODE, roleCode }, { ROLE_TYPE, QStringLiteral("T") },
        { ROLE_GROUP_CODE, QStringLiteral("APP_USER") } };
    QCOMPARE(login.settings, expected);
    QCOMPARE(login.doctor, doctor);
    QCOMPARE(Session::isDoctor(roleCode), doctor);
    QCOMPARE(login.roleGroup, QStringLiteral("APP_USER"));
}

// Either mark expects the whole dashboard. Only a change of user expects residents ready. The
// erased keys follow a fixed order, LOGOUT before SWITCH_USER, as the "both marks" row shows.
void TestLoginGate::finish_data()
{
    QTest::addColumn<bool>("loggedOut");
    QTest::addColumn<bool>("switching");
    QTest::addColumn<bool>("wholeDashboard");
    QTest::addColumn<KeyList>("erased");
    QTest::addColumn<bool>("residentsReady");
    QTest::newRow("first login") << false << false << false << KeyList() << false;
    QTest::newRow("after a logout") << true << false << true << KeyList { LOGOUT } << false;
    QTest::newRow("change of user") << false << true << true << KeyList { SWITCH_USER } << true;
    QTest::newRow("both marks") << true << true << true << KeyList { LOGOUT, SWITCH_USER } << true;
}

void TestLoginGate::finish()
{
    QFETCH(bool, loggedOut);
    QFETCH(bool, switching);
    QFETCH(bool, wholeDashboard);
    QFETCH(KeyList, erased);
    QFETCH(bool, residentsReady);
    const LoginGate::Finish finish = LoginGate::finish(loggedOut, switching);
    QCOMPARE(finish.wholeDashboard, wholeDashboard);
    // The comparison is of ordered vectors, so erasing the right keys in another order fails here.
    QCOMPARE(finish.erased, erased);
    QCOMPARE(finish.residentsReady, residentsReady);
}

QTEST_GUILESS_MAIN(TestLoginGate)
#include "tst_logingate.moc"
