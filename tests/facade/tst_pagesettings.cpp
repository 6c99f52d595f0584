// Which settings the pages may read by name.
#include "pagesettings.h"
#include "vocabulary.h"

#include <QtTest>

class TestPageSettings : public QObject
{
    Q_OBJECT

private slots:
    void readable_data();
    void readable();
};

// The first loop lists the settings pages may read; the second lists settings that must be
// refused. Each row is named after the key's string form.
void TestPageSettings::readable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("readable");
    for (SettingsKeys key :
        { MACHINE_NO, STORE_NAME, FACILITY_NAME, UNIT_NAME, USER_NAME, LOGOUT, SWITCH_USER })
        QTest::newRow(qPrintable(SETTINGS_KEYS_TO_STR.value(key))) << SETTINGS_KEYS_TO_STR.value(key) << true;
    for (SettingsKeys key : { MOBILE_URL, USER_CODE, STORE_CODE, ROLE_GROUP_CODE, PRINT_IP })
        QTest::newRow(qPrintable(SETTINGS_KEYS_TO_STR.value(key)))
            << SETTINGS_KEYS_TO_STR.value(key) << false;
    // Anything outside the allowed list is refused, including an empty name and a lower-cased
    // allowed name, so the match is exact and case-sensitive.
    QTest::newRow("unknown name") << "NO_SUCH_SETTING" << false;
    QTest::newRow("empty name") << "" << false;
    QTest::newRow("another case") << SETTINGS_KEYS_TO_STR.value(USER_NAME).toLower() << false;
}

void TestPageSettings::readable()
{
    QFETCH(QString, key);
    QFETCH(bool, readable);
    QCOMPARE(PageSettings::readable(key), readable);
}

QTEST_GUILESS_MAIN(TestPageSettings)
#include "tst_pagesettings.moc"
