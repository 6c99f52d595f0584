// Who may use the tablet: logins, unlocking, the super user's PIN, access levels and the lock-out
// texts, from the files the server's replies leave on the tablet.
#include "fakeloginclock.h"
#include "logcapture.h"
#include "logingate.h"
#include "orderstestenv.h"
#include "platformpaths.h"
#include "rmusersettings.h"
#include "screenlock.h"
#include "session.h"
#include "sessionfiles.h"

#include <QtTest>

using namespace SessionFiles;

// Each name_data/name pair is table-driven: QtTest runs the test slot once per row added in its
// _data slot, and it calls init before each row and cleanup after it.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void login_data();
    void login();
    void unlock_data();
    void unlock();
    void superUserPinIsProvisioned_data();
    void superUserPinIsProvisioned();
    void accessRoles_data();
    void accessRoles();
    void lockOutTexts_data();
    void lockOutTexts();
    void lockStatus_data();
    void lockStatus();
    void profile();
    void inputRules_data();
    void inputRules();
    void secretsStayOutOfTheLog();

    void loginGateRefusesAWaitingNameUnchecked();
    void loginGateCountsAMixedCaseNameAsItLogsIn_data();
    void loginGateCountsAMixedCaseNameAsItLogsIn();
    void screenLockCountsAttemptsAndWaits();
    void lockRequest_data();
    void lockRequest();

private:
    // Owned per row: made in init and reset in cleanup, so the users, PINs and lock state of one
    // row never leak into the next.
    std::unique_ptr<OrdersTestEnv> m_env;
    QString m_data;
};

// Sets up three users, one of them the support user, and two master PIN groups; the second master
// PIN belongs to the first user's own group, which the unlock rows use to show that such a PIN
// cannot open a locked-down device.
void TestSession::init()
{
    m_env = std::make_unique<OrdersTestEnv>();
    m_data = m_env->dataDir();
    QVERIFY(writeUsers(m_data,
        { user(QStringLiteral("alice"), QStringLiteral("U1"), QStringLiteral("APP_USER"),
              QStringLiteral("NUR"), QStringLiteral("1234"), passwordHash(QStringLiteral("Secret#1"))),
            // Bob's password is four characters long and is not his PIN.
            user(QStringLiteral("bob"), QStringLiteral("U2"), QStringLiteral("WARD"),
                QStringLiteral("NURDOC"), QStringLiteral("5678"), passwordHash(QStringLiteral("1111"))),
            user(SUPPORT_USER, QStringLiteral("U3"), QStringLiteral("APP_USER"), QStringLiteral("SUP"),
                QStringLiteral("2468"), passwordHash(QStringLiteral("support-password"))) }));
    QVERIFY(writeMasterPins(m_data,
        { { QStringLiteral("MANAGER"), QStringLiteral("MGR"), QStringLiteral("9999") },
            { QStringLiteral("APP_USER"), QStringLiteral("HELPER"), QStringLiteral("7777") } }));
    // Starts every row with no super-user PIN; unlock and superUserPinIsProvisioned provision
    // their own value again before they read it.
    provisionSuperUserPin(m_env->app().appDir(), QString());
}

void TestSession::cleanup()
{
    m_env.reset();
}

void TestSession::login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("roleGroup");
    QTest::addColumn<QString>("roleCode");
    // Both the PIN and the password of a user are accepted, and either fills the record with that
    // user's codes.
    QTest::newRow("own PIN") << "alice"
                             << "1234" << true << "U1"
                             << "APP_USER"
                             << "NUR";
    QTest::newRow("own password") << "alice"
                                  << "Secret#1" << true << "U1"
                                  << "APP_USER"
                                  << "NUR";
    // Differs from the real password only in the case of its first letter, so the password check
    // is case-sensitive.
    QTest::newRow("wrong password") << "alice"
                                    << "secret#1" << false << ""
                                    << ""
                                    << "";
    QTest::newRow("someone else's PIN") << "alice"
                                        << "5678" << false << ""
                                        << ""
                                        << "";
    // "1111" has the length of a PIN but is not this user's PIN; it is still accepted as a
    // password, so a failed PIN check goes on to the password check.
    QTest::newRow("four-character password after the PIN test") << "bob"
                                                                << "1111" << true << "U2"
                                                                << "WARD"
                                                                << "NURDOC";
    // The support user with a master PIN gets the group and role of that PIN's entry but an empty
    // user code.
    QTest::newRow("support user, master PIN") << "support_user"
                                              << "9999" << true << ""
                                              << "MANAGER"
                                              << "MGR";
    QTest::newRow("support user, wrong code") << "support_user"
                                              << "9998" << false << ""
                                              << ""
                                              << "";
    // The support user's own four-digit PIN is refused, while the longer password below is
    // accepted with the support user's own codes.
    QTest::newRow("support user, own PIN is no master PIN") << "support_user"
                                                            << "2468" << false << ""
                                                            << ""
                                                            << "";
    QTest::newRow("support user, longer password") << "support_user"
                                                   << "support-password" << true << "U3"
                                                   << "APP_USER"
                                                   << "SUP";
    QTest::newRow("unknown user") << "carol"
                                  << "1234" << false << ""
                                  << ""
                                  << "";
    QTest::newRow("empty secret") << "alice"
                                  << "" << false << ""
                                  << ""
                                  << "";
    // A name that differs only in case is refused, so the user lookup is case-sensitive.
    QTest::newRow("name differs in case") << "Alice"
                                          << "1234" << false << ""
                                          << ""
                                          << "";
}

void TestSession::login()
{
    QFETCH(QString, name);
    QFETCH(QString, secret);
    QFETCH(bool, accepted);
    QFETCH(QString, userCode);
    QFETCH(QString, roleGroup);
    QFETCH(QString, roleCode);
    QJsonObject record;
    // On failure the record must stay empty; on success it carries the stored user's fields.
    QCOMPARE(Session(m_data).checkLogin(name, secret, &record), accepted);
    if (!accepted) {
        QVERIFY(record.isEmpty());
        return;
    }
    QCOMPARE(record.value(QStringLiteral("username")).toString(), name);
    QCOMPARE(record.value(QStringLiteral("user_code")).toString(), userCode);
    QCOMPARE(record.value(QStringLiteral("role_group_code")).toString(), roleGroup);
    QCOMPARE(record.value(QStringLiteral("role_code")).toString(), roleCode);
}

void TestSession::unlock_data()
{
    QTest::addColumn<QString>("superPin");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("roleGroup");
    QTest::addColumn<QString>("roleCode");
    // recordReset says whether the result asks for the unlocking role to be recorded, which
    // happens in these rows only when a device already locked down is opened.
    QTest::addColumn<bool>("recordReset");
    const QString none;
    QTest::newRow("own PIN") << none << "1234" << 0 << true << "APP_USER"
                             << "NUR" << false;
    QTest::newRow("own PIN after two failures") << none << "1234" << 2 << true << "APP_USER"
                                                << "NUR" << false;
    // From 3 attempts on, the user's own PIN no longer opens, and neither does the master PIN of
    // the user's own group.
    QTest::newRow("own PIN of an ordinary user, locked down") << none << "1234" << 3 << false << ""
                                                              << "" << false;
    QTest::newRow("master PIN of an ordinary group, locked down") << none << "7777" << 3 << false << ""
                                                                  << "" << false;
    // The master PIN of a different group opens at 4 attempts and sets recordResetRole.
    QTest::newRow("master PIN of another group, locked down") << none << "9999" << 4 << true << "MANAGER"
                                                              << "MGR" << true;
    // Despite its row name, the user's password unlocks here with the user's own group and role.
    QTest::newRow("own password is no PIN") << none << "Secret#1" << 0 << true << "APP_USER"
                                            << "NUR" << false;
    QTest::newRow("wrong PIN") << none << "0001" << 0 << false << ""
                               << "" << false;
    // Each secret differs from a right one in its last digit only.
    QTest::newRow("own PIN, last digit wrong") << none << "1235" << 0 << false << ""
                                               << "" << false;
    QTest::newRow("master PIN, last digit wrong") << none << "9998" << 0 << false << ""
                                                  << "" << false;
    // A four-digit super-user PIN that is off by its last digit fails like any other wrong PIN.
    QTest::newRow("super-user PIN, last digit wrong") << "4321"
                                                      << "4320" << 0 << false << ""
                                                      << "" << false;
    // The super-user PIN gives group SUPER_USER and role VDADM; at 5 attempts it still opens and
    // also sets recordResetRole.
    QTest::newRow("super user") << "4321"
                                << "4321" << 0 << true << "SUPER_USER"
                                << "VDADM" << false;
    QTest::newRow("super user, locked down") << "4321"
                                             << "4321" << 5 << true << "SUPER_USER"
                                             << "VDADM" << true;
    QTest::newRow("no built-in super-user PIN") << none << "0000" << 0 << false << ""
                                                << "" << false;
    // Malformed provisioning leaves no super-user PIN, so typing the same malformed text fails.
    QTest::newRow("malformed provisioning gives none") << "00x0"
                                                       << "00x0" << 0 << false << ""
                                                       << "" << false;
}

void TestSession::unlock()
{
    QFETCH(QString, superPin);
    QFETCH(QString, pin);
    QFETCH(int, attempts);
    QFETCH(bool, success);
    QFETCH(QString, roleGroup);
    QFETCH(QString, roleCode);
    QFETCH(bool, recordReset);
    // This overrides the empty provisioning from init before Session reads it.
    provisionSuperUserPin(m_env->app().appDir(), superPin);
    const Session::Unlock result = Session(m_data).unlock(pin, QStringLiteral("alice"), attempts);
    QCOMPARE(result.success, success);
    QCOMPARE(result.roleGroup, roleGroup);
    QCOMPARE(result.roleCode, roleCode);
    QCOMPARE(result.recordResetRole, recordReset);
}

void TestSession::superUserPinIsProvisioned_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("pin");
    // Only a value that is exactly four digits after trimming becomes the PIN: "48215" has five
    // and "48a1" has a letter, so both give "", while " 7305 " trims to "7305".
    QTest::newRow("not provisioned") << QString() << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("too long") << "48215"
                              << "";
    QTest::newRow("not digits") << "48a1"
                                << "";
    QTest::newRow("four digits") << "7305"
                                 << "7305";
    QTest::newRow("blanks around") << " 7305 "
                                   << "7305";
}

void TestSession::superUserPinIsProvisioned()
{
    QFETCH(QString, configured);
    QFETCH(QString, pin);
    provisionSuperUserPin(m_env->app().appDir(), configured);
    // The capture starts before the PIN is read, so any log line the read writes is seen by the
    // check below.
    LogCapture log;
    QCOMPARE(Session::superUserPin(), pin);
    // The configured value never reaches the log.
    if (!configured.trimmed().isEmpty())
        QVERIFY(!log.contains(configured.trimmed()));
}

// Menu records are written in accessRoles: one ADMIN record, two APP_USER records and one MANAGER
// record.
void TestSession::accessRoles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QJsonObject>("expected");
    const QString n = QStringLiteral("N");
    const QString x = QStringLiteral("X");
    // For the super user, every key of the first record is set to "X" whatever its stored value,
    // and SETTINGRECONFIG, which that record lacks, is added as "N".
    QTest::newRow("super user: every feature of the first record")
        << "SUPER_USER"
        << QJsonObject { { QStringLiteral("DASHBORD"), x }, { QStringLiteral("SETTINGWIFI"), x },
               { QStringLiteral("SETTINGFACTRESET"), x }, { QStringLiteral("SETTINGRECONFIG"), n } };
    // The first APP_USER record has DASHBORD "X" and the second has DASHBORD "Y" and SETTINGWIFI
    // "N"; the second record is taken whole, and the two wiping keys it lacks are filled in as
    // "N".
    QTest::newRow("the last matching record wins")
        << "APP_USER"
        << QJsonObject { { QStringLiteral("DASHBORD"), QStringLiteral("Y") },
               { QStringLiteral("SETTINGWIFI"), n }, { QStringLiteral("SETTINGFACTRESET"), n },
               { QStringLiteral("SETTINGRECONFIG"), n } };
    QTest::newRow("a grant of the destructive features is kept")
        << "MANAGER"
        << QJsonObject { { QStringLiteral("SETTINGFACTRESET"), QStringLiteral("Y") },
               { QStringLiteral("SETTINGRECONFIG"), x } };
    // Without a matching record only SETTINGFACTRESET and SETTINGRECONFIG come back, both "N", so
    // the wiping features default to off.
    QTest::newRow("no record: nothing carried over, wiping off")
        << "NURSE"
        << QJsonObject { { QStringLiteral("SETTINGFACTRESET"), n },
               { QStringLiteral("SETTINGRECONFIG"), n } };
    QTest::newRow("no role") << ""
                             << QJsonObject { { QStringLiteral("SETTINGFACTRESET"), n },
                                    { QStringLiteral("SETTINGRECONFIG"), n } };
}

void TestSession::accessRoles()
{
    QFETCH(QString, role);
    QFETCH(QJsonObject, expected);
    QVERIFY(writeMenuAccess(m_data,
        { { QStringLiteral("ADMIN"),
              QJsonObject { { QStringLiteral("DASHBORD"), QStringLiteral("N") },
                  { QStringLiteral("SETTINGWIFI"), QStringLiteral("Y") },
                  { QStringLiteral("SETTINGFACTRESET"), QStringLiteral("Y") } } },
            { QStringLiteral("APP_USER"),
                QJsonObject { { QStringLiteral("DASHBORD"), QStringLiteral("X") } } },
            { QStringLiteral("APP_USER"),
                QJsonObject { { QStringLiteral("DASHBORD"), QStringLiteral("Y") },
                    { QStringLiteral("SETTINGWIFI"), QStringLiteral("N") } } },
            { QStringLiteral("MANAGER"),
                QJsonObject { { QStringLiteral("SETTINGFACTRESET"), QStringLiteral("Y") },
                    { QStringLiteral("SETTINGRECONFIG"), QStringLiteral("X") } } } }));
    const QJsonObject roles = Session(m_data).accessRoles(role);
    QCOMPARE(roles, expected);
    // grants is true unless the value is "N": MANAGER's "Y" gives true, and the "N" filled in for
    // APP_USER gives false.
    QCOMPARE(Session::grants(roles, QStringLiteral("SETTINGFACTRESET")),
        expected.value(QStringLiteral("SETTINGFACTRESET")).toString() != QLatin1String("N"));
    // A key that is not in the object is never granted.
    QVERIFY(!Session::grants(roles, QStringLiteral("NOT_LISTED")));
}

void TestSession::lockOutTexts_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");
    // At zero attempts the text is a null string, and the current text is not returned.
    QTest::newRow("none") << 0 << "old" << QString();
    QTest::newRow("one")
        << 1 << "old"
        << "There are 2 attemts left to lock down device,\nplease remember correct PIN or ask your "
           "manager to unlock.";
    QTest::newRow("two")
        << 2 << "old"
        << "There is 1 attemt left to lock down device,\nplease do not try until you remember or get "
           "correct PIN.";
    // At 3 attempts the text lists each support contact as "name : number", then a "No data
    // available" line, then the machine number set in lockOutTexts.
    QTest::newRow("three: the support contacts")
        << 3 << "old"
        << "Your device is locked, please contact your manager or call support center.\nHelp desk : "
           "555-0100\n"
           "No data available : No data available\nMachine No : M-17";
    // Past 3 attempts the current text comes back unchanged.
    QTest::newRow("four keeps the text") << 4 << "kept"
                                         << "kept";
}

void TestSession::lockOutTexts()
{
    QFETCH(int, attempts);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    QVERIFY(writeSupportContacts(m_data, { { QStringLiteral("Help desk"), QStringLiteral("555-0100") } }));
    m_env->setSetting(QStringLiteral("MACHINE_NO"), QStringLiteral("M-17"));
    const QString text = Session(m_data).supportMessage(attempts, current);
    QCOMPARE(text, expected);
    // QCOMPARE treats a null and an empty QString as equal, so this separate check is what
    // requires a null result at zero attempts.
    QCOMPARE(text.isNull(), expected.isNull());
}

void TestSession::lockStatus_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("status");
    // An unlocked device reports UNLOCKED whatever the count; a locked one reports IDLE_LOCK at 0
    // attempts and LOCKED_WRONG_ATTEMPTS at 1.
    QTest::newRow("unlocked") << false << 2 << int(UNLOCKED);
    QTest::newRow("idle lock") << true << 0 << int(IDLE_LOCK);
    QTest::newRow("wrong attempts") << true << 1 << int(LOCKED_WRONG_ATTEMPTS);
}

void TestSession::lockStatus()
{
    QFETCH(bool, locked);
    QFETCH(int, attempts);
    QFETCH(int, status);
    QCOMPARE(int(Session::lockStatus(locked, attempts)), status);
}

void TestSession::profile()
{
    const Session session(m_data);
    // The profile has exactly these four fields, filled from the user record that the user()
    // helper wrote in init.
    const QJsonObject alice = session.profile(QStringLiteral("alice"));
    QCOMPARE(alice,
        (QJsonObject { { QStringLiteral("name"), QStringLiteral("Name of alice") },
            { QStringLiteral("phone"), QStringLiteral("+15550100") },
            { QStringLiteral("user_email"), QStringLiteral("alice@example.org") },
            { QStringLiteral("username"), QStringLiteral("alice") } }));
    QVERIFY(session.profile(QStringLiteral("nobody")).isEmpty());

    // The Session was built before this file is rewritten, yet it finds the new user, so each call
    // reads the users file afresh.
    QJsonObject sparse { { QStringLiteral("username"), QStringLiteral("dan") } };
    QVERIFY(writeUsers(m_data, { sparse }));
    // A record with only a username reports "N/A" for its missing phone.
    QCOMPARE(session.profile(QStringLiteral("dan")).value(QStringLiteral("phone")).toString(),
        QStringLiteral("N/A"));
}

void TestSession::inputRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("valid");
    // Names must not be empty; emails must be whole and carry a dotted domain; an empty phone
    // passes but letters fail; passwords need eight characters and a digit, so "Abcdef1" (seven)
    // and "Abcdefgh" (no digit) fail.
    QTest::newRow("name") << "A" << int(Name) << true;
    QTest::newRow("empty name") << "" << int(Name) << false;
    QTest::newRow("email") << "Nurse.One@Home-A.org" << int(Email) << true;
    QTest::newRow("email without domain") << "nurse@home" << int(Email) << false;
    QTest::newRow("email with trailing text") << "nurse@home.org x" << int(Email) << false;
    QTest::newRow("phone") << "+15550100" << int(Phone) << true;
    QTest::newRow("empty phone") << "" << int(Phone) << true;
    QTest::newRow("phone with letters") << "555-CALL" << int(Phone) << false;
    QTest::newRow("password") << "Abcdefg1" << int(Password) << true;
    QTest::newRow("password without a digit") << "Abcdefgh" << int(Password) << false;
    QTest::newRow("password too short") << "Abcdef1" << int(Password) << false;
    // Type 9 is given as another type, and any text passes for it, even empty.
    QTest::newRow("other type") << "" << 9 << true;
}

void TestSession::inputRules()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(bool, valid);
    QCOMPARE(Session::checkInfoValidity(text, type), valid);
}

void TestSession::secretsStayOutOfTheLog()
{
    // Captures from the start, so every line written by the logins and the unlock below is checked
    // for the plain secrets and their hashes.
    LogCapture log;
    const Session session(m_data);
    // A null record pointer is accepted when only the verdict is needed.
    QVERIFY(session.checkLogin(QStringLiteral("alice"), QStringLiteral("Secret#1"), nullptr));
    QVERIFY(!session.checkLogin(QStringLiteral("alice"), QStringLiteral("Wrong#22"), nullptr));
    QVERIFY(session.unlock(QStringLiteral("9999"), QStringLiteral("alice"), 0).success);
    for (const QString &secret :
        { QStringLiteral("Secret#1"), QStringLiteral("Wrong#22"), QStringLiteral("9999"),
            passwordHash(QStringLiteral("Secret#1")), passwordHash(QStringLiteral("Wrong#22")) })
        QVERIFY2(!log.contains(secret), qPrintable(secret));
}

void TestSession::loginGateRefusesAWaitingNameUnchecked()
{
    FakeLoginClock clock(1000000);
    const Session session(m_data);
    LoginGate gate(session, m_data, PlatformPaths::runtimeDir(), &clock);
    const QString alice = QStringLiteral("alice");
    // Five failed guesses start the wait for this name only.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(gate.check(alice, QStringLiteral("Guess#%1").arg(i)).kind, LoginGate::Outcome::Failed);
    // While the wait runs, even the right secret is refused and not checked.
    LoginGate::Outcome refused = gate.check(alice, QStringLiteral("Secret#1"));
    QCOMPARE(refused.kind, LoginGate::Outcome::Refused);
    QCOMPARE(refused.message,
        QStringLiteral("Too many failed logins for this user. Please try again in 60 seconds."));
    // A refused attempt returns no user record, since the secret is never checked.
    QVERIFY(refused.user.isEmpty());
    // Another name is not held back; a restart keeps the wait.
    const LoginGate::Outcome bob = gate.check(QStringLiteral("bob"), QStringLiteral("5678"));
    QCOMPARE(bob.kind, LoginGate::Outcome::Accepted);
    QCOMPARE(bob.user.value(QStringLiteral("user_code")).toString(), QStringLiteral("U2"));
    // A second LoginGate built on the same runtime directory still refuses, so the wait is stored
    // there and not in the object.
    QCOMPARE(LoginGate(session, m_data, PlatformPaths::runtimeDir(), &clock)
                 .check(alice, QStringLiteral("Secret#1"))
                 .kind,
        LoginGate::Outcome::Refused);
    // Moves the clock on by 60000 ms, the full 60-second wait, after which the right password is
    // accepted again.
    clock.pass(60000);
    const LoginGate::Outcome accepted = gate.check(alice, QStringLiteral("Secret#1"));
    QCOMPARE(accepted.kind, LoginGate::Outcome::Accepted);
    QCOMPARE(accepted.user.value(QStringLiteral("role_code")).toString(), QStringLiteral("NUR"));
    // The success cleared the count: four failures do not start a wait again.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(gate.check(alice, QStringLiteral("Typo")).kind, LoginGate::Outcome::Failed);
    // The user's PIN still logs in after four new failures, so a count cleared by success has to
    // reach five again before another wait.
    QCOMPARE(gate.check(alice, QStringLiteral("1234")).kind, LoginGate::Outcome::Accepted);
}

void TestSession::loginGateCountsAMixedCaseNameAsItLogsIn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as stored") << "Maria.Lopez";
    QTest::newRow("lower case") << "maria.lopez";
    QTest::newRow("upper case") << "MARIA.LOPEZ";
}

// Failures count under the name exactly as it is looked up: only the stored spelling logs the
// user in, so no other spelling earns guesses of its own at the user's secret, and the stored
// spelling waits after its own failures.
void TestSession::loginGateCountsAMixedCaseNameAsItLogsIn()
{
    QFETCH(QString, typed);
    const QString stored = QStringLiteral("Maria.Lopez");
    const QString secret = QStringLiteral("Secret#3");
    QVERIFY(writeUsers(m_data,
        { user(stored, QStringLiteral("U9"), QStringLiteral("APP_USER"), QStringLiteral("NUR"),
            QStringLiteral("2580"), passwordHash(secret)) }));
    // Built without a start time, since only the order of failures matters in this test.
    FakeLoginClock clock;
    const Session session(m_data);
    LoginGate gate(session, m_data, PlatformPaths::runtimeDir(), &clock);
    for (int i = 0; i < 5; ++i) {
        // Under another spelling even the right secret fails, because the lookup is
        // case-sensitive; those five failures still count against the typed name.
        const QString guess = typed == stored ? QStringLiteral("Guess#%1").arg(i) : secret;
        QCOMPARE(gate.check(typed, guess).kind, LoginGate::Outcome::Failed);
    }
    // Five failures refuse the typed name, whichever spelling it is.
    QCOMPARE(gate.check(typed, secret).kind, LoginGate::Outcome::Refused);
    QCOMPARE(gate.check(stored, secret).kind,
        typed == stored ? LoginGate::Outcome::Refused : LoginGate::Outcome::Accepted);
}

void TestSession::screenLockCountsAttemptsAndWaits()
{
    FakeLoginClock clock(1000000);
    const Session session(m_data);
    ScreenLock lock(session, m_data, PlatformPaths::runtimeDir(), &clock);
    const QString alice = QStringLiteral("alice");
    int attempts = 0;
    // Each of the first three failures raises the count by one and starts no wait beforehand.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(lock.waitSeconds(), 0);
        const ScreenLock::Attempt attempt = lock.unlock(QStringLiteral("0000"), alice, attempts);
        QVERIFY(!attempt.unlock.success);
        QCOMPARE(attempt.attempts, attempts + 1);
        attempts = attempt.attempts;
    }
    // The third failure starts a 30-second wait: 30000 − 29001 leaves 999 ms, which reports as 1,
    // so part of a second rounds up.
    QCOMPARE(lock.waitSeconds(), 30);
    clock.pass(29001);
    QCOMPARE(lock.waitSeconds(), 1);
    // A restart keeps the wait.
    QCOMPARE(ScreenLock(session, m_data, PlatformPaths::runtimeDir(), &clock).waitSeconds(), 1);
    clock.pass(999);
    QCOMPARE(lock.waitSeconds(), 0);
    // Locked down after three failures, the own PIN no longer opens; a master PIN of another
    // group does, clears the count and the wait, and names its role for the device report.
    const ScreenLock::Attempt own = lock.unlock(QStringLiteral("1234"), alice, attempts);
    QVERIFY(!own.unlock.success);
    QCOMPARE(own.attempts, 4);
    // The fourth failure starts a longer wait of 60 seconds.
    QCOMPARE(lock.waitSeconds(), 60);
    clock.pass(60000);
    // The master PIN of another group opens the locked-down device, resets the count to 0 and ends
    // the wait.
    const ScreenLock::Attempt master = lock.unlock(QStringLiteral("9999"), alice, own.attempts);
    QVERIFY(master.unlock.success);
    QVERIFY(master.unlock.recordResetRole);
    QCOMPARE(master.unlock.roleGroup, QStringLiteral("MANAGER"));
    QCOMPARE(master.attempts, 0);
    QCOMPARE(lock.waitSeconds(), 0);
    // After that reset, a single failure counts as 1 and starts no wait.
    QCOMPARE(lock.unlock(QStringLiteral("0000"), alice, 0).attempts, 1);
    QCOMPARE(lock.waitSeconds(), 0);
}

// When configuring, the answer is ReportInactive, or DoubleLock while downloading, whatever
// "allowed" is; otherwise a request that is not allowed is ignored, an allowed one locks an
// unlocked device, and for a device already locked it reports inactive, or double-locks while
// downloading.
void TestSession::lockRequest_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("configuring");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<int>("request");
    const int lock = int(ScreenLock::LockRequest::Lock);
    const int ignore = int(ScreenLock::LockRequest::Ignore);
    const int inactive = int(ScreenLock::LockRequest::ReportInactive);
    const int dark = int(ScreenLock::LockRequest::DoubleLock);
    QTest::newRow("unlocked") << true << false << false << false << lock;
    QTest::newRow("unlocked, downloading") << true << false << false << true << lock;
    QTest::newRow("not allowed yet") << false << false << false << true << ignore;
    QTest::newRow("not allowed, locked") << false << true << false << false << ignore;
    QTest::newRow("already locked") << true << true << false << false << inactive;
    QTest::newRow("already locked, downloading") << true << true << false << true << dark;
    QTest::newRow("configuring") << false << false << true << false << inactive;
    QTest::newRow("configuring, downloading") << false << false << true << true << dark;
    QTest::newRow("configuring, allowed") << true << false << true << false << inactive;
}

void TestSession::lockRequest()
{
    QFETCH(bool, allowed);
    QFETCH(bool, locked);
    QFETCH(bool, configuring);
    QFETCH(bool, downloading);
    QFETCH(int, request);
    QCOMPARE(int(ScreenLock::onLockRequest(allowed, locked, configuring, downloading)), request);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
