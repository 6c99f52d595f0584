/*
 * Unit tests that pin the shared vocabulary: each name table is checked entry by entry against
 * texts typed here, along with its size and its gaps, and the tests also cover the string
 * constants, file-name helpers, battery-health rule, key hashing, shell-command runner, JSON
 * helpers, delete helpers and private-directory creation. Most checks come as an X_data slot that
 * adds rows and an X slot that reads each row with QFETCH. One lookup function maps a table's name
 * to the real table, so a single test body covers every table. TempAppDir and LogCapture keep
 * files and log messages inside each test, and childProcesses scans /proc to show that a killed
 * command leaves no child behind.
 */
#include "logcapture.h"
#include "platformpaths.h"
#include "rmusersettings.h"
#include "tempappdir.h"
#include "vocabulary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QtTest>

#include <unistd.h>

namespace {

// The texts as the files, the server and the pages know them, typed row by row.
const QStringList ApiProcessTexts = { QStringLiteral("CHECK_VALID_USER"), QStringLiteral("STORES"),
    QStringLiteral("FACILITIES"), QStringLiteral("UNITS"), QStringLiteral("USERS"),
    QStringLiteral("CONFIGURE_DEVICE"), QStringLiteral("PAPER_TYPES"), QStringLiteral("PATIENT_LIST"),
    QStringLiteral("PATIENT_DETAILS"), QStringLiteral("PATIENT_ORDER_DETAILS_PRESCRIPTION"),
    QStringLiteral("PATIENT_ORDER_DETAILS_ADMISSION"), QStringLiteral("BINDER_ADMISSION"),
    QStringLiteral("BINDER_PRESCRIPTION"), QStringLiteral("UPDATE_DEVICE_HEALTH"),
    QStringLiteral("PATIENT_NEXT_PREV_PAGE_INFO"), QStringLiteral("PRINT_FILE"),
    QStringLiteral("LOCAL_PRINT_SERVICE"), QStringLiteral("FORGOT_USER_PASSWORD"),
    QStringLiteral("CHECK_OTP"), QStringLiteral("RESET_PASSWORD"), QStringLiteral("CHANE_PASSWORD"),
    QStringLiteral("UPDATE_USER"), QStringLiteral("LU_CODE"), QStringLiteral("USER_GUIDE"),
    QStringLiteral("DASHBOARD"), QStringLiteral("GET_COMMAND_QUEUE"), QStringLiteral("UPDATE_COMMAND_QUEUE"),
    QStringLiteral("RECONFIGURE_DEVICE"), QStringLiteral("BINDER_VIEWER") }; // values 1..29

// Index i is value i. The null entry at 25 is skipped by addRows but still uses its index, so 52
// texts spread over values 0..52, which matches the size of 52 checked in tableSizesAndGaps.
const QStringList SettingsTexts = { QStringLiteral("MACHINE_ID"), QStringLiteral("ROLE_GROUP_CODE"),
    QStringLiteral("RESET_PASSCODE_ROLE"), QStringLiteral("PRINT_PORT"), QStringLiteral("USER_NAME"),
    QStringLiteral("FACILITY_CODE"), QStringLiteral("TIME_ZONE"), QStringLiteral("TIME_ZONE_NAME"),
    QStringLiteral("USER_CODE"), QStringLiteral("AUTO_PRINT_ORDER"), QStringLiteral("USB_MAC_ADDRESS"),
    QStringLiteral("PATIENTS_COUNT"), QStringLiteral("ROLE_TYPE"), QStringLiteral("UNIT_CODE"),
    QStringLiteral("ROLE_CODE"), QStringLiteral("PRINT_IP"), QStringLiteral("MACHINE_NO"),
    QStringLiteral("UNIT_NAME"), QStringLiteral("TOTAL_SYNC"), QStringLiteral("UUID_CODE"),
    QStringLiteral("DARFT_COUNT"), QStringLiteral("PRESCRIPTION_COUNT"), QStringLiteral("BOOK_COUNT"),
    QStringLiteral("SHOW_PRINT_ORDER_DIALOG"), QStringLiteral("PRINTER_ENABLED"),
    QString(), // 25 has no key
    QStringLiteral("CENTRAL_UPDATE"), QStringLiteral("CENTRAL_PRINT"), QStringLiteral("STORE_CODE"),
    QStringLiteral("STORE_NAME"), QStringLiteral("MOBILE_URL"), QStringLiteral("FACILITY_NAME"),
    QStringLiteral("PRINTER_NAME"), QStringLiteral("PRINT_COUNT"), QStringLiteral("BROADCAST_MESSAGE"),
    QStringLiteral("INFORMATION_TITLE"), QStringLiteral("INFORMATION_MESSAGE"), QStringLiteral("SWITCH_USER"),
    QStringLiteral("LOGOUT"), QStringLiteral("PUBLIC_IP"), QStringLiteral("LOACL_IP"),
    QStringLiteral("USB_IP"), QStringLiteral("WIFI_MAC_ADDRESS"), QStringLiteral("FIREWALL_STATUS"),
    QStringLiteral("FIREWALL_LAST_UPDATE"), QStringLiteral("FIREWALL_VERSION"),
    QStringLiteral("AUTO_UPDATE_STATUS"), QStringLiteral("LAST_DOWNLOADED_APP_VERSION"),
    QStringLiteral("COMMAND_NAME"), QStringLiteral("LAST_INTERNET_DOWN"), QStringLiteral("ROOT_PASS"),
    QStringLiteral("PUBLIC_IP_SERVICE"), QStringLiteral("PING_HOST") }; // values 0..52

// 27 texts at values 0..26 with no gap, matching the size of 27 checked in tableSizesAndGaps.
const QStringList StatisticsTexts = { QStringLiteral("LAST_LOGIN_DATE"), QStringLiteral("LAST_SYNC_DATE"),
    QStringLiteral("LAST_RESTART_DATE"), QStringLiteral("LAST_PRESCRIPTION_WRITTEN"),
    QStringLiteral("LAST_ADMISSION_WRITTEN"), QStringLiteral("LAST_PRINT_DATE"),
    QStringLiteral("LOGIN_ATTEMPTS"), QStringLiteral("WIFI_DRIVER_VERSION"), QStringLiteral("OS_LAST_UPDATE"),
    QStringLiteral("APPLICATION_VERSION"), QStringLiteral("APPLICATION_VERSION_TYPE"),
    QStringLiteral("OS_VERSION"), QStringLiteral("PENDING_ORDERS"), QStringLiteral("PENDING_PRINT_ORDERS"),
    QStringLiteral("BATTERY_HEALTH"), QStringLiteral("BATTERY_STATUS"), QStringLiteral("TOTAL_STORAGE"),
    QStringLiteral("USED_STORAGE"), QStringLiteral("FREE_STORAGE"), QStringLiteral("DOCTOR_DAY"),
    QStringLiteral("DEVICE_STATUS"), QStringLiteral("DEVICE_HEALTH"), QStringLiteral("PRINT_SERVICE_HEALTH"),
    QStringLiteral("LOCK_STATUS"), QStringLiteral("FACILITY_SYNC_TIMESTAMP"),
    QStringLiteral("UNIT_SYNC_TIMESTAMP"), QStringLiteral("RESIDENT_SYNC_TIMESTAMP") }; // values 0..26

// Casts the int to the table's enum key; QMap::value answers a default-constructed QString for a
// missing key, so a value with no entry reads as a null text, and the gap checks depend on that.
template<typename Enum> QString lookupIn(const QMap<Enum, QString> &table, int value)
{
    return table.value(static_cast<Enum>(value));
}

// The table named table, looked up by value; "?" for an unknown table name.
QString lookup(const QString &table, int value)
{
    // Each table that nameTables_data names needs a branch here; without one, lookup falls through
    // to "?" and every row of that table fails.
    if (table == QStringLiteral("APIPROCESS_TO_STR"))
        return lookupIn(APIPROCESS_TO_STR, value);
    if (table == QStringLiteral("PRIORITY_TO_STR"))
        return lookupIn(PRIORITY_TO_STR, value);
    if (table == QStringLiteral("TRANSACTION_TO_STR"))
        return lookupIn(TRANSACTION_TO_STR, value);
    if (table == QStringLiteral("UPDATE_ACTION_TO_STR"))
        return lookupIn(UPDATE_ACTION_TO_STR, value);
    if (table == QStringLiteral("UPDATE_COMMANDS_TO_STR"))
        return lookupIn(UPDATE_COMMANDS_TO_STR, value);
    if (table == QStringLiteral("PERCENTAGE_TAGS_TO_STR"))
        return lookupIn(PERCENTAGE_TAGS_TO_STR, value);
    if (table == QStringLiteral("BATTERY_TO_STR"))
        return lookupIn(BATTERY_TO_STR, value);
    if (table == QStringLiteral("CLOUD_STATE_TO_STR"))
        return lookupIn(CLOUD_STATE_TO_STR, value);
    if (table == QStringLiteral("LOCK_STATUS_TO_STR"))
        return lookupIn(LOCK_STATUS_TO_STR, value);
    if (table == QStringLiteral("RESTART_TARGET_FIELD_TO_STR"))
        return lookupIn(RESTART_TARGET_FIELD_TO_STR, value);
    if (table == QStringLiteral("SETTINGS_KEYS_TO_STR"))
        return lookupIn(SETTINGS_KEYS_TO_STR, value);
    if (table == QStringLiteral("STATISTICS_KEYS_TO_STR"))
        return lookupIn(STATISTICS_KEYS_TO_STR, value);
    if (table == QStringLiteral("ACTIVITY_SWITCHER_TO_STR"))
        return lookupIn(ACTIVITY_SWITCHER_TO_STR, value);
    if (table == QStringLiteral("WIFI_STATUS_TO_STR"))
        return lookupIn(WIFI_STATUS_TO_STR, value);
    if (table == QStringLiteral("RECONF_TARGET_TO_STR"))
        return lookupIn(RECONF_TARGET_TO_STR, value);
    if (table == QStringLiteral("INFO_FIELD_TO_STR")) {
        // The one table from text to value: answer the text whose value is asked.
        for (const QString &text : INFO_FIELD_TO_STR.keys())
            if (INFO_FIELD_TO_STR.value(text) == value)
                return text;
        // No text holds the asked value, so the answer is a null text, as for the enum-keyed
        // tables. If two texts shared a value, the first one returned by keys() would win.
        return QString();
    }
    // "?" never equals a listed text, because null texts are never added as rows, so a misspelt
    // table name fails its rows instead of quietly matching.
    return QStringLiteral("?");
}

// Row i gets the value firstValue + i. For example, addRows("APIPROCESS_TO_STR", 1,
// ApiProcessTexts) pairs "CHECK_VALID_USER" with 1 and "BINDER_VIEWER" with 29.
void addRows(const QString &table, int firstValue, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        // Only a null QString marks a gap; an empty but non-null text would still become a row.
        // The index keeps counting, so in SettingsTexts "CENTRAL_UPDATE" at index 26 keeps the
        // value 26.
        if (texts.at(i).isNull())
            continue;
        const int value = firstValue + i;
        // Row names such as "SETTINGS_KEYS_TO_STR 24" are unique because each table and value pair
        // occurs once. The three values must follow the column order set in nameTables_data:
        // table, value, text.
        QTest::addRow("%s %d", qPrintable(table), value) << table << value << texts.at(i);
    }
}

// Direct children of this process (any state, zombies included).
QStringList childProcesses()
{
    QStringList children;
    // Compared as text against the parent-pid field of each stat file.
    const QString self = QString::number(getpid());
    // Entries that are not processes either have no stat file and are skipped at the open, or do
    // not list this process as parent. /proc/self points at this process, whose parent is another
    // process, so it never matches.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        // A process can exit between the listing and the open; it is simply passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Latin-1 maps every byte to a character, so an arbitrary command name cannot break the
        // conversion.
        const QString text = QString::fromLatin1(stat.readAll());
        // "pid (comm) state ppid ...": comm may hold spaces, so read after the last ')'.
        const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        // For "1234 (my prog) S 99 ...", the text after ")" plus two characters is "S 99 ...", so
        // field 0 is the state and field 1 is the parent pid. The entry "1234 S" names both, so a
        // failed compare shows the leftover process and whether it is a zombie.
        if (fields.size() > 1 && fields.at(1) == self)
            children << pid + QStringLiteral(" ") + fields.at(0);
    }
    return children;
}

} // namespace

// QtTest runs the private slots in declaration order. A slot X that has an X_data slot runs once
// for each row that X_data adds, with the row's name shown on failure.
class TestVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void nameTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // API process values start at 1; the unused 0 is checked as a gap in tableSizesAndGaps.
        addRows(QStringLiteral("APIPROCESS_TO_STR"), 1, ApiProcessTexts);
        addRows(QStringLiteral("PRIORITY_TO_STR"), 0,
            { QStringLiteral("DynamicSync"), QStringLiteral("HighDynamicSync"), QStringLiteral("TotalSync"),
                QStringLiteral("MidHigh"), QStringLiteral("High") });
        addRows(QStringLiteral("TRANSACTION_TO_STR"), 0,
            { QStringLiteral("PRESCRIPTION"), QStringLiteral("ADMISSION") });
        addRows(QStringLiteral("UPDATE_ACTION_TO_STR"), 0,
            { QStringLiteral("INVALID"), QStringLiteral("DOWNLOAD_ONLY"), QStringLiteral("INSTALL_NOW"),
                QStringLiteral("DOWNLOAD_FORCE_INSTALL") });
        addRows(QStringLiteral("UPDATE_COMMANDS_TO_STR"), 0,
            { QStringLiteral("MESSAGE_ONLY"), QStringLiteral("DOWNLOAD_STARTED"),
                QStringLiteral("DOWNLOAD_ERROR"), QStringLiteral("UPDATE_INSTALLED"),
                QStringLiteral("UPDATE_AGAIN") });
        addRows(QStringLiteral("PERCENTAGE_TAGS_TO_STR"), 0,
            { QStringLiteral("UPLOAD_PERCENTAGE"), QStringLiteral("DOWNLOAD_PERCENTAGE") });
        // Value 0 is CHARGING, n = 1..19 gives HEALTH5..HEALTH95 for values 1..19, and HEALTHFULL
        // is value 20, which makes the 21 entries the size check expects.
        QStringList battery = { QStringLiteral("CHARGING") };
        for (int n = 1; n <= 19; ++n)
            battery << QStringLiteral("HEALTH%1").arg(5 * n);
        battery << QStringLiteral("HEALTHFULL");
        addRows(QStringLiteral("BATTERY_TO_STR"), 0, battery);
        addRows(QStringLiteral("CLOUD_STATE_TO_STR"), 0,
            { QStringLiteral("OFFLINE"), QStringLiteral("ONLINE"), QStringLiteral("SYNC_DOWNLOAD"),
                QStringLiteral("SYNC_UPLOAD"), QStringLiteral("SYNC_FINISHED") });
        // This table maps text to value, so these rows go through the reverse search in lookup.
        addRows(QStringLiteral("INFO_FIELD_TO_STR"), 0,
            { QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Phone"),
                QStringLiteral("Password") });
        addRows(QStringLiteral("LOCK_STATUS_TO_STR"), 0,
            { QStringLiteral("UNLOCKED"), QStringLiteral("LOCKED_WRONG_ATTEMPTS"),
                QStringLiteral("IDLE_LOCK") });
        addRows(QStringLiteral("RESTART_TARGET_FIELD_TO_STR"), 0,
            { QStringLiteral("Application"), QStringLiteral("Device") });
        addRows(QStringLiteral("SETTINGS_KEYS_TO_STR"), 0, SettingsTexts);
        addRows(QStringLiteral("STATISTICS_KEYS_TO_STR"), 0, StatisticsTexts);
        addRows(QStringLiteral("ACTIVITY_SWITCHER_TO_STR"), 0,
            { QStringLiteral("Adapter"), QStringLiteral("Transaction"), QStringLiteral("Backend") });
        addRows(QStringLiteral("WIFI_STATUS_TO_STR"), 0,
            { QStringLiteral("Connected"), QStringLiteral("Connecting"), QStringLiteral("Disconnected") });
        // Starts at 1, so 0 is a gap here too.
        addRows(QStringLiteral("RECONF_TARGET_TO_STR"), 1,
            { QStringLiteral("Reconfigure"), QStringLiteral("FactoryReset"),
                QStringLiteral("EraseAllData") });
    }

    void nameTables()
    {
        QFETCH(QString, table);
        QFETCH(int, value);
        QFETCH(QString, text);
        // Each row checks one value and text pair in both directions of use: the right text for
        // the value, and that the value is present.
        QCOMPARE(lookup(table, value), text);
    }

    // Together with the rows in nameTables_data, a size equal to the listed count proves the table
    // holds no entry beyond those checked. Each size must change whenever a table gains or loses
    // an entry.
    void tableSizesAndGaps()
    {
        QCOMPARE(APIPROCESS_TO_STR.size(), 29);
        QCOMPARE(PRIORITY_TO_STR.size(), 5);
        QCOMPARE(TRANSACTION_TO_STR.size(), 2);
        QCOMPARE(UPDATE_ACTION_TO_STR.size(), 4);
        QCOMPARE(UPDATE_COMMANDS_TO_STR.size(), 5);
        QCOMPARE(PERCENTAGE_TAGS_TO_STR.size(), 2);
        QCOMPARE(BATTERY_TO_STR.size(), 21);
        QCOMPARE(CLOUD_STATE_TO_STR.size(), 5);
        QCOMPARE(INFO_FIELD_TO_STR.size(), 4);
        QCOMPARE(LOCK_STATUS_TO_STR.size(), 3);
        QCOMPARE(RESTART_TARGET_FIELD_TO_STR.size(), 2);
        QCOMPARE(SETTINGS_KEYS_TO_STR.size(), 52);
        QCOMPARE(STATISTICS_KEYS_TO_STR.size(), 27);
        QCOMPARE(ACTIVITY_SWITCHER_TO_STR.size(), 3);
        QCOMPARE(WIFI_STATUS_TO_STR.size(), 3);
        QCOMPARE(RECONF_TARGET_TO_STR.size(), 3);

        // A value without a row reads as the empty text.
        QCOMPARE(lookup(QStringLiteral("SETTINGS_KEYS_TO_STR"), 25), QString());
        // Both tables start at 1, so 0 has no entry and reads as empty.
        QCOMPARE(lookup(QStringLiteral("APIPROCESS_TO_STR"), 0), QString());
        QCOMPARE(lookup(QStringLiteral("RECONF_TARGET_TO_STR"), 0), QString());
        // The text-to-value table matches exactly.
        QVERIFY(INFO_FIELD_TO_STR.contains(QStringLiteral("Name")));
        // Keys of the text-to-value table are compared case-sensitively, so "name" is not "Name".
        QVERIFY(!INFO_FIELD_TO_STR.contains(QStringLiteral("name")));
    }

    void constants_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SUPER_USER") << SUPER_USER << "SUPER_USER";
        QTest::newRow("VD_USER") << VD_USER << "VDADM";
        QTest::newRow("SUPPORT_USER") << SUPPORT_USER << "support_user";
        QTest::newRow("INITIAL_BATTERY_STATUS") << INITIAL_BATTERY_STATUS << "Discharging";
        QTest::newRow("TIME_STAMP_FORMAT") << TIME_STAMP_FORMAT << "yyyy-MM-dd hh:mm:ss";
        QTest::newRow("TIME_STAMP_DISP_FORMAT") << TIME_STAMP_DISP_FORMAT << "MM-dd-yyyy hh:mm:ss";
        QTest::newRow("DETAILED_TIME_STAMP_FORMAT")
            << DETAILED_TIME_STAMP_FORMAT << "yyyy-MM-dd hh:mm:ss.zzz";
        QTest::newRow("ORDER_TIME_STAMP_FORMAT") << ORDER_TIME_STAMP_FORMAT << "yyyyMMddhhmmsszzz";
        QTest::newRow("FILE_DATE_TIME_FORMAT") << FILE_DATE_TIME_FORMAT << "_yyyy_MM_dd_HH_mm_ss";
        QTest::newRow("FILE_DATE_TIME_DETAILED_FORMAT")
            << FILE_DATE_TIME_DETAILED_FORMAT << "_yyyy_MM_dd_HH_mm_ss_zzz";
        QTest::newRow("DATE_FORMAT") << DATE_FORMAT << "yyyy-MM-dd";
        QTest::newRow("RESIDENT_DATE_FORMAT") << RESIDENT_DATE_FORMAT << "dd/MM/yyyy";
        QTest::newRow("CRCL_DATE_DISPLAY_FORMAT") << CRCL_DATE_DISPLAY_FORMAT << "MM/dd/yyyy";
        QTest::newRow("TIME_FORMAT") << TIME_FORMAT << "hh:mm";
        QTest::newRow("DATE_WATCH_DOG_FORMAT") << DATE_WATCH_DOG_FORMAT << "dd/MM/yyyy";
        QTest::newRow("TIME_WATCH_DOG_FORMAT") << TIME_WATCH_DOG_FORMAT << "hh:mm:ss";
        QTest::newRow("DEFAULT_WPA_IDENTIFIER") << DEFAULT_WPA_IDENTIFIER << "EpaperDefaultWF";
        QTest::newRow("LOG_FILE_DATE_TIME_FORMAT") << LOG_FILE_DATE_TIME_FORMAT << "yyyy_MM_dd_HH_mm_ss";
        QTest::newRow("LOG_FILE_DATE_FORMAT") << LOG_FILE_DATE_FORMAT << "yyyy_MM_dd";
        // Joining with '|' turns the list into one text, so a single compare checks both the
        // entries and their order, which getFileExtension depends on.
        QTest::newRow("SupportedFileTypes") << SupportedFileTypes.join(QLatin1Char('|'))
                                            << QStringLiteral(".jpg|.png|.tar.gz|.gz|.zip|.jbin");
    }

    void constants()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("withoutSuffix");
        QTest::addColumn<QString>("nameOnly");
        QTest::addColumn<QString>("extension");
        // ".tar.gz" comes before ".gz" in SupportedFileTypes, so the whole double suffix is taken
        // as the extension.
        QTest::newRow("tar.gz before .gz") << "/a/b/report.tar.gz"
                                           << "/a/b/report"
                                           << "report.tar.gz"
                                           << ".tar.gz";
        QTest::newRow("plain gz") << "/x/archive.gz"
                                  << "/x/archive"
                                  << "archive.gz"
                                  << ".gz";
        QTest::newRow("jbin") << "/data/facilities.jbin"
                              << "/data/facilities"
                              << "facilities.jbin"
                              << ".jbin";
        // The rows expect the supported types to be tried in list order rather than by where they
        // occur in the name: ".png" is listed before ".gz", so here only ".png" is stripped.
        QTest::newRow("list order, not position") << "/x/a.gz.png"
                                                  << "/x/a.gz"
                                                  << "a.gz.png"
                                                  << ".png";
        // Once ".png" is found, the extension runs from that match to the end of the path, so
        // ".gz" after it goes along too.
        QTest::newRow("rest of the path") << "/x/a.png.gz"
                                          << "/x/a"
                                          << "a.png.gz"
                                          << ".png.gz";
        // A suffix at the very start of the name does not count as an extension, so a bare ".png"
        // is kept whole.
        QTest::newRow("match at 0 only") << ".png"
                                         << ".png"
                                         << ".png"
                                         << "";
        // Suffixes are matched with case, so ".PNG" is unknown and nothing is stripped.
        QTest::newRow("case-sensitive") << "/x/scan.PNG"
                                        << "/x/scan.PNG"
                                        << "scan.PNG"
                                        << "";
        QTest::newRow("unknown suffix") << "/x/notes.txt"
                                        << "/x/notes.txt"
                                        << "notes.txt"
                                        << "";
        // With no slash, the name is the whole path.
        QTest::newRow("no slash") << "photo.jpg"
                                  << "photo"
                                  << "photo.jpg"
                                  << ".jpg";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }

    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, withoutSuffix);
        QFETCH(QString, nameOnly);
        QFETCH(QString, extension);
        // With false, the answer keeps the directory and drops a known suffix; with true, it is
        // the part after the last slash, suffix included.
        QCOMPARE(getFileName(path, false), withoutSuffix);
        QCOMPARE(getFileName(path, true), nameOnly);
        QCOMPARE(getFileExtension(path), extension);
    }

    void batteryHealthRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("health");
        QTest::newRow("plain") << QStringLiteral("87") << QStringLiteral("87");
        QTest::newRow("full") << QStringLiteral("100") << QStringLiteral("100");
        // Above 100, 100 is subtracted once: 150 gives 50, and 250 gives 150 rather than 50.
        QTest::newRow("above 100 loses 100") << QStringLiteral("150") << QStringLiteral("50");
        QTest::newRow("only once") << QStringLiteral("250") << QStringLiteral("150");
        // Text that does not read as a number, and an empty text, both give "0".
        QTest::newRow("not a number") << QStringLiteral("good") << QStringLiteral("0");
        QTest::newRow("empty") << QString() << QStringLiteral("0");
    }

    void batteryHealthRule()
    {
        QFETCH(QString, stored);
        QFETCH(QString, health);
        QCOMPARE(batteryHealthText(stored), health);
    }

    void keyHash_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QString>("hex");
        // The algorithm is stored as an int in the row and turned back into
        // QCryptographicHash::Algorithm in keyHash.
        const int sha1 = QCryptographicHash::Sha1;
        // The same three letters split two ways expect one digest, so only the key joined with the
        // salt matters, not where the split falls.
        QTest::newRow("ab + c") << "ab"
                                << "c" << sha1 << "a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("a + bc") << "a"
                                << "bc" << sha1 << "a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("empty") << ""
                               << "" << sha1 << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        // A non-ASCII key, so the way the text becomes bytes is part of what the row pins.
        QTest::newRow("utf-8") << QString::fromUtf8("\xc3\xa9") << "" << sha1
                               << "bf15be717ac1b080b4f1c456692825891ff5073d";
        // The same input as the first row with another algorithm gives another, longer digest,
        // showing the algorithm argument is used. Digests are compared as lower-case hex.
        QTest::newRow("sha-256") << "ab"
                                 << "c" << int(QCryptographicHash::Sha256)
                                 << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    }

    void keyHash()
    {
        QFETCH(QString, key);
        QFETCH(QString, salt);
        QFETCH(int, algorithm);
        QFETCH(QString, hex);
        QCOMPARE(generateKeyHash(key, salt, QCryptographicHash::Algorithm(algorithm)), hex);
    }

    void shellCommandOutputs()
    {
        // Both outputs start as "stale", so the compares show they are replaced, not appended to.
        QString out = QStringLiteral("stale");
        QString err = QStringLiteral("stale");
        // The script ends with status 3; a non-zero exit still delivers both outputs.
        excuteShellCommand(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("printf 'Zo\\303\\253\\n'; printf 'warn' >&2; exit 3") },
            out, err, 5000);
        // The octal escapes in the script write UTF-8 bytes, and the runner is expected to give
        // them back as the same UTF-8 text.
        QCOMPARE(out, QString::fromUtf8("Zo\xc3\xab\n"));
        QCOMPARE(err, QStringLiteral("warn"));

        // A program that reads its standard input sees its end instead of waiting for ever: it
        // ends long before the time limit, however busy the machine.
        QElapsedTimer timer;
        timer.start();
        // The 60 s limit is far above the 20 s check, so the check passes only if cat sees its
        // input end, not if the runner waits for the limit.
        excuteShellCommand(QStringLiteral("/bin/cat"), {}, out, err, 60000);
        QVERIFY2(timer.elapsed() < 20000, "cat was left waiting for input");
        // out still held the first command's text, so an empty result shows it was replaced.
        QCOMPARE(out, QString());
    }

    void shellCommandKilledAtTimeout()
    {
        QString out;
        QString err;
        QElapsedTimer timer;
        timer.start();
        // exec makes sleep take the place of the shell, so the process that must be killed is the
        // direct child. The 300 ms limit cuts it long before its 60 s.
        excuteShellCommand(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("printf partial; exec sleep 60") }, out, err, 300);
        // Cut at the limit, not run to its end, however busy the machine.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        // Output written before the kill is kept.
        QCOMPARE(out, QStringLiteral("partial"));
        // Killed and reaped: no child (and so no zombie) is left behind.
        QCOMPARE(childProcesses(), QStringList());
    }

    void shellCommandMissingProgram()
    {
        QString out = QStringLiteral("stale");
        QString err = QStringLiteral("stale");
        QElapsedTimer timer;
        timer.start();
        // The path names no program, so it cannot start; the runner must report this at once.
        excuteShellCommand(QStringLiteral("/nonexistent/program"), { QStringLiteral("x") }, out, err, 60000);
        // Reported at once, not after the time limit, however busy the machine.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        // The "stale" texts are cleared even though nothing ran.
        QCOMPARE(out, QString());
        QCOMPARE(err, QString());
    }

    void jsonArrayLookups()
    {
        // The array mixes a numeric id 7, a bare string element, two elements whose id is the text
        // "7", and one with an empty id.
        const QJsonArray array = QJsonDocument::fromJson(R"([{"id":7,"name":"numeric"},"loose",
            {"id":"7","name":"first"},{"id":"7","name":"second"},{"id":"","name":"blank"}])")
                                     .array();
        QVERIFY(valueExistInsideObjectOfJsonArray(array, QStringLiteral("id"), QStringLiteral("7")));
        QVERIFY(!valueExistInsideObjectOfJsonArray(array, QStringLiteral("id"), QStringLiteral("8")));
        // The number 7 does not match the text "7"; only JSON string members are compared.
        QVERIFY(!valueExistInsideObjectOfJsonArray(QJsonArray { QJsonObject { { QStringLiteral("id"), 7 } } },
            QStringLiteral("id"), QStringLiteral("7")));
        QVERIFY(!valueExistInsideObjectOfJsonArray(QJsonArray(), QStringLiteral("id"), QStringLiteral("7")));

        // Of the two matches, the first in array order ("first") is returned, and the non-object
        // "loose" before it is passed over.
        QCOMPARE(findValueFromJsonArray(array, QStringLiteral("id"), QStringLiteral("7"))
                     .value(QStringLiteral("name"))
                     .toString(),
            QStringLiteral("first"));
        // No match gives an empty object.
        QVERIFY(findValueFromJsonArray(array, QStringLiteral("id"), QStringLiteral("9")).isEmpty());
        // An empty value finds nothing, even where an element holds an empty text.
        QVERIFY(findValueFromJsonArray(array, QStringLiteral("id"), QStringLiteral("")).isEmpty());
        // An empty key finds nothing, even though the value matches.
        QVERIFY(findValueFromJsonArray(array, QStringLiteral(""), QStringLiteral("7")).isEmpty());
    }

    void jsonObjectFromText()
    {
        // Collects the log messages sent while it lives; clear() empties it between cases.
        LogCapture log;
        QCOMPARE(jsonObjectFromString(QStringLiteral(R"({"a":"b"})")).value(QLatin1String("a")).toString(),
            QStringLiteral("b"));
        QVERIFY(log.messages().isEmpty());

        // Valid JSON that is an array, not an object, gives an empty object and exactly one debug
        // message.
        QVERIFY(jsonObjectFromString(QStringLiteral("[1,2]")).isEmpty());
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Document is not an object")), 1);

        // The failure names the error and where it is, never the text (it carries resident data).
        log.clear();
        // The object is not closed, so parsing fails. The text holds a resident name, which must
        // not reach the log.
        QVERIFY(jsonObjectFromString(QStringLiteral(R"({"resident":"Jane Secretname")")).isEmpty());
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("can not form json object, wrong input:")), 1);
        QVERIFY(!log.contains(QStringLiteral("Secretname")));
        // The first captured message is the failure message, and it gives the parse offset.
        QVERIFY(log.messages().constFirst().contains(QStringLiteral("offset")));
    }

    void valueFromJsonText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        // Only a string member counts; a number, a missing member, an array or invalid text all
        // give an empty text.
        QTest::newRow("string member") << R"({"k":"v","o":1})"
                                       << "v";
        QTest::newRow("number member") << R"({"k":1})"
                                       << "";
        QTest::newRow("missing member") << R"({"x":"v"})"
                                        << "";
        QTest::newRow("array") << R"(["k"])"
                               << "";
        QTest::newRow("not json") << "k=v"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void valueFromJsonText()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(getValueFromJsonObjString(text, QStringLiteral("k")), value);
    }

    void deleteHelpers()
    {
        // Scoped application folder; files made here go away with it.
        TempAppDir app;
        LogCapture log;
        const QString file = app.filePath(QStringLiteral("gone.txt"));
        // Opening for writing creates the empty file; the temporary QFile closes it at the end of
        // the statement.
        QFile(file).open(QIODevice::WriteOnly);
        deleteFile(file);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(log.count(QtInfoMsg,
                     QStringLiteral("file removed: ") + file + QStringLiteral(" with result true")),
            1);
        log.clear();
        // The file is already gone, so a second delete logs nothing.
        deleteFile(file);
        QVERIFY(log.messages().isEmpty());

        const QString dir = app.filePath(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/a/b")));
        QFile(dir + QStringLiteral("/a/b/f")).open(QIODevice::WriteOnly);
        // The tree holds nested folders and a file, so removal has to be recursive.
        QVERIFY(deleteDirectory(dir));
        QVERIFY(!QFileInfo::exists(dir));
        QCOMPARE(log.count(QtDebugMsg,
                     QStringLiteral("Directory ") + dir
                         + QStringLiteral(" deletion operation finished successfully")),
            1);
        // A second call fails and logs that the directory does not exist, once.
        QVERIFY(!deleteDirectory(dir));
        QCOMPARE(
            log.count(QtDebugMsg, QStringLiteral("the directory ") + dir + QStringLiteral(" does not exist")),
            1);
    }

    void privateDirectories()
    {
        TempAppDir app;
        // Two of the three folders do not exist yet, so every missing level is created.
        QVERIFY(makePrivateDirectory(app.filePath(QStringLiteral("data/residents/pages"))));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        for (const QString dir : { QStringLiteral("data"), QStringLiteral("data/residents"),
                 QStringLiteral("data/residents/pages") }) {
            const QFileDevice::Permissions permissions = QFileInfo(app.filePath(dir)).permissions();
            // The User flags depend on who runs the test, so they are masked out. What remains
            // must be exactly read, write and execute for the owner, with nothing for group or
            // others.
            QCOMPARE(permissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                owner);
        }
        // The application folder existed already: its mode is not changed.
        QVERIFY(QFileInfo(app.appDir()).permissions() & QFileDevice::ReadOther);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestVocabulary)
#include "tst_vocabulary.moc"
