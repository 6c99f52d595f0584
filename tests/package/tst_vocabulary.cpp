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
const QStringList ApiProcessTexts = { "CHECK_VALID_USER", "STORES", "FACILITIES", "UNITS", "USERS",
    "CONFIGURE_DEVICE", "PAPER_TYPES", "PATIENT_LIST", "PATIENT_DETAILS",
    "PATIENT_ORDER_DETAILS_PRESCRIPTION", "PATIENT_ORDER_DETAILS_ADMISSION", "BINDER_ADMISSION",
    "BINDER_PRESCRIPTION", "UPDATE_DEVICE_HEALTH", "PATIENT_NEXT_PREV_PAGE_INFO", "PRINT_FILE",
    "LOCAL_PRINT_SERVICE", "FORGOT_USER_PASSWORD", "CHECK_OTP", "RESET_PASSWORD", "CHANE_PASSWORD",
    "UPDATE_USER", "LU_CODE", "USER_GUIDE", "DASHBOARD", "GET_COMMAND_QUEUE", "UPDATE_COMMAND_QUEUE",
    "RECONFIGURE_DEVICE", "BINDER_VIEWER" }; // values 1..29

const QStringList SettingsTexts = { "MACHINE_ID", "ROLE_GROUP_CODE", "RESET_PASSCODE_ROLE", "PRINT_PORT",
    "USER_NAME", "FACILITY_CODE", "TIME_ZONE", "TIME_ZONE_NAME", "USER_CODE", "AUTO_PRINT_ORDER",
    "USB_MAC_ADDRESS", "PATIENTS_COUNT", "ROLE_TYPE", "UNIT_CODE", "ROLE_CODE", "PRINT_IP", "MACHINE_NO",
    "UNIT_NAME", "TOTAL_SYNC", "UUID_CODE", "DARFT_COUNT", "PRESCRIPTION_COUNT", "BOOK_COUNT",
    "SHOW_PRINT_ORDER_DIALOG", "PRINTER_ENABLED",
    QString(), // 25 has no key
    "CENTRAL_UPDATE", "CENTRAL_PRINT", "STORE_CODE", "STORE_NAME", "MOBILE_URL", "FACILITY_NAME",
    "PRINTER_NAME", "PRINT_COUNT", "BROADCAST_MESSAGE", "INFORMATION_TITLE", "INFORMATION_MESSAGE",
    "SWITCH_USER", "LOGOUT", "PUBLIC_IP", "LOACL_IP", "USB_IP", "WIFI_MAC_ADDRESS", "FIREWALL_STATUS",
    "FIREWALL_LAST_UPDATE", "FIREWALL_VERSION", "AUTO_UPDATE_STATUS", "LAST_DOWNLOADED_APP_VERSION",
    "COMMAND_NAME", "LAST_INTERNET_DOWN", "ROOT_PASS", "PUBLIC_IP_SERVICE", "PING_HOST" }; // values 0..52

const QStringList StatisticsTexts = { "LAST_LOGIN_DATE", "LAST_SYNC_DATE", "LAST_RESTART_DATE",
    "LAST_PRESCRIPTION_WRITTEN", "LAST_ADMISSION_WRITTEN", "LAST_PRINT_DATE", "LOGIN_ATTEMPTS",
    "WIFI_DRIVER_VERSION", "OS_LAST_UPDATE", "APPLICATION_VERSION", "APPLICATION_VERSION_TYPE", "OS_VERSION",
    "PENDING_ORDERS", "PENDING_PRINT_ORDERS", "BATTERY_HEALTH", "BATTERY_STATUS", "TOTAL_STORAGE",
    "USED_STORAGE", "FREE_STORAGE", "DOCTOR_DAY", "DEVICE_STATUS", "DEVICE_HEALTH", "PRINT_SERVICE_HEALTH",
    "LOCK_STATUS", "FACILITY_SYNC_TIMESTAMP", "UNIT_SYNC_TIMESTAMP",
    "RESIDENT_SYNC_TIMESTAMP" }; // values 0..26

template<typename Enum> QString lookupIn(const QMap<Enum, QString> &table, int value)
{
    return table.value(static_cast<Enum>(value));
}

// The table named table, looked up by value; "?" for an unknown table name.
QString lookup(const QString &table, int value)
{
    if (table == "APIPROCESS_TO_STR")
        return lookupIn(APIPROCESS_TO_STR, value);
    if (table == "PRIORITY_TO_STR")
        return lookupIn(PRIORITY_TO_STR, value);
    if (table == "TRANSACTION_TO_STR")
        return lookupIn(TRANSACTION_TO_STR, value);
    if (table == "UPDATE_ACTION_TO_STR")
        return lookupIn(UPDATE_ACTION_TO_STR, value);
    if (table == "UPDATE_COMMANDS_TO_STR")
        return lookupIn(UPDATE_COMMANDS_TO_STR, value);
    if (table == "PERCENTAGE_TAGS_TO_STR")
        return lookupIn(PERCENTAGE_TAGS_TO_STR, value);
    if (table == "BATTERY_TO_STR")
        return lookupIn(BATTERY_TO_STR, value);
    if (table == "CLOUD_STATE_TO_STR")
        return lookupIn(CLOUD_STATE_TO_STR, value);
    if (table == "LOCK_STATUS_TO_STR")
        return lookupIn(LOCK_STATUS_TO_STR, value);
    if (table == "RESTART_TARGET_FIELD_TO_STR")
        return lookupIn(RESTART_TARGET_FIELD_TO_STR, value);
    if (table == "SETTINGS_KEYS_TO_STR")
        return lookupIn(SETTINGS_KEYS_TO_STR, value);
    if (table == "STATISTICS_KEYS_TO_STR")
        return lookupIn(STATISTICS_KEYS_TO_STR, value);
    if (table == "ACTIVITY_SWITCHER_TO_STR")
        return lookupIn(ACTIVITY_SWITCHER_TO_STR, value);
    if (table == "WIFI_STATUS_TO_STR")
        return lookupIn(WIFI_STATUS_TO_STR, value);
    if (table == "RECONF_TARGET_TO_STR")
        return lookupIn(RECONF_TARGET_TO_STR, value);
    if (table == "INFO_FIELD_TO_STR") {
        // The one table from text to value: answer the text whose value is asked.
        for (const QString &text : INFO_FIELD_TO_STR.keys())
            if (INFO_FIELD_TO_STR.value(text) == value)
                return text;
        return QString();
    }
    return QStringLiteral("?");
}

void addRows(const QString &table, int firstValue, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).isNull())
            continue;
        const int value = firstValue + i;
        QTest::addRow("%s %d", qPrintable(table), value) << table << value << texts.at(i);
    }
}

// Direct children of this process (any state, zombies included).
QStringList childProcesses()
{
    QStringList children;
    const QString self = QString::number(getpid());
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // "pid (comm) state ppid ...": comm may hold spaces, so read after the last ')'.
        const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            children << pid + " " + fields.at(0);
    }
    return children;
}

} // namespace

class TestVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void nameTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        addRows("APIPROCESS_TO_STR", 1, ApiProcessTexts);
        addRows("PRIORITY_TO_STR", 0, { "DynamicSync", "HighDynamicSync", "TotalSync", "MidHigh", "High" });
        addRows("TRANSACTION_TO_STR", 0, { "PRESCRIPTION", "ADMISSION" });
        addRows("UPDATE_ACTION_TO_STR", 0,
            { "INVALID", "DOWNLOAD_ONLY", "INSTALL_NOW", "DOWNLOAD_FORCE_INSTALL" });
        addRows("UPDATE_COMMANDS_TO_STR", 0,
            { "MESSAGE_ONLY", "DOWNLOAD_STARTED", "DOWNLOAD_ERROR", "UPDATE_INSTALLED", "UPDATE_AGAIN" });
        addRows("PERCENTAGE_TAGS_TO_STR", 0, { "UPLOAD_PERCENTAGE", "DOWNLOAD_PERCENTAGE" });
        QStringList battery = { "CHARGING" };
        for (int n = 1; n <= 19; ++n)
            battery << QStringLiteral("HEALTH%1").arg(5 * n);
        battery << "HEALTHFULL";
        addRows("BATTERY_TO_STR", 0, battery);
        addRows("CLOUD_STATE_TO_STR", 0,
            { "OFFLINE", "ONLINE", "SYNC_DOWNLOAD", "SYNC_UPLOAD", "SYNC_FINISHED" });
        addRows("INFO_FIELD_TO_STR", 0, { "Name", "Email", "Phone", "Password" });
        addRows("LOCK_STATUS_TO_STR", 0, { "UNLOCKED", "LOCKED_WRONG_ATTEMPTS", "IDLE_LOCK" });
        addRows("RESTART_TARGET_FIELD_TO_STR", 0, { "Application", "Device" });
        addRows("SETTINGS_KEYS_TO_STR", 0, SettingsTexts);
        addRows("STATISTICS_KEYS_TO_STR", 0, StatisticsTexts);
        addRows("ACTIVITY_SWITCHER_TO_STR", 0, { "Adapter", "Transaction", "Backend" });
        addRows("WIFI_STATUS_TO_STR", 0, { "Connected", "Connecting", "Disconnected" });
        addRows("RECONF_TARGET_TO_STR", 1, { "Reconfigure", "FactoryReset", "EraseAllData" });
    }

    void nameTables()
    {
        QFETCH(QString, table);
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(lookup(table, value), text);
    }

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
        QCOMPARE(lookup("SETTINGS_KEYS_TO_STR", 25), QString());
        QCOMPARE(lookup("APIPROCESS_TO_STR", 0), QString());
        QCOMPARE(lookup("RECONF_TARGET_TO_STR", 0), QString());
        // The text-to-value table matches exactly.
        QVERIFY(INFO_FIELD_TO_STR.contains("Name"));
        QVERIFY(!INFO_FIELD_TO_STR.contains("name"));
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
        QTest::newRow("SupportedFileTypes")
            << SupportedFileTypes.join('|') << ".jpg|.png|.tar.gz|.gz|.zip|.jbin";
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
        QTest::newRow("list order, not position") << "/x/a.gz.png"
                                                  << "/x/a.gz"
                                                  << "a.gz.png"
                                                  << ".png";
        QTest::newRow("rest of the path") << "/x/a.png.gz"
                                          << "/x/a"
                                          << "a.png.gz"
                                          << ".png.gz";
        QTest::newRow("match at 0 only") << ".png"
                                         << ".png"
                                         << ".png"
                                         << "";
        QTest::newRow("case-sensitive") << "/x/scan.PNG"
                                        << "/x/scan.PNG"
                                        << "scan.PNG"
                                        << "";
        QTest::newRow("unknown suffix") << "/x/notes.txt"
                                        << "/x/notes.txt"
                                        << "notes.txt"
                                        << "";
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
        QCOMPARE(getFileName(path, false), withoutSuffix);
        QCOMPARE(getFileName(path, true), nameOnly);
        QCOMPARE(getFileExtension(path), extension);
    }

    void keyHash_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QString>("hex");
        const int sha1 = QCryptographicHash::Sha1;
        QTest::newRow("ab + c") << "ab"
                                << "c" << sha1 << "a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("a + bc") << "a"
                                << "bc" << sha1 << "a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("empty") << ""
                               << "" << sha1 << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        QTest::newRow("utf-8") << QString::fromUtf8("\xc3\xa9") << "" << sha1
                               << "bf15be717ac1b080b4f1c456692825891ff5073d";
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
        QString out = "stale";
        QString err = "stale";
        excuteShellCommand(
            "/bin/sh", { "-c", "printf 'Zo\\303\\253\\n'; printf 'warn' >&2; exit 3" }, out, err, 5000);
        QCOMPARE(out, QString::fromUtf8("Zo\xc3\xab\n"));
        QCOMPARE(err, QString("warn"));

        // A program that reads its standard input sees its end instead of waiting for ever.
        QElapsedTimer timer;
        timer.start();
        excuteShellCommand("/bin/cat", {}, out, err, 5000);
        QVERIFY2(timer.elapsed() < 4000, "cat was left waiting for input");
        QCOMPARE(out, QString());
    }

    void shellCommandKilledAtTimeout()
    {
        QString out;
        QString err;
        QElapsedTimer timer;
        timer.start();
        excuteShellCommand("/bin/sh", { "-c", "printf partial; exec sleep 30" }, out, err, 300);
        QVERIFY2(timer.elapsed() < 1300, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(out, QString("partial"));
        // Killed and reaped: no child (and so no zombie) is left behind.
        QCOMPARE(childProcesses(), QStringList());
    }

    void shellCommandMissingProgram()
    {
        QString out = "stale";
        QString err = "stale";
        QElapsedTimer timer;
        timer.start();
        excuteShellCommand("/nonexistent/program", { "x" }, out, err, 20000);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(out, QString());
        QCOMPARE(err, QString());
    }

    void jsonArrayLookups()
    {
        const QJsonArray array = QJsonDocument::fromJson(R"([{"id":7,"name":"numeric"},"loose",
            {"id":"7","name":"first"},{"id":"7","name":"second"},{"id":"","name":"blank"}])")
                                     .array();
        QVERIFY(valueExistInsideObjectOfJsonArray(array, "id", "7"));
        QVERIFY(!valueExistInsideObjectOfJsonArray(array, "id", "8"));
        QVERIFY(!valueExistInsideObjectOfJsonArray(QJsonArray { QJsonObject { { "id", 7 } } }, "id", "7"));
        QVERIFY(!valueExistInsideObjectOfJsonArray(QJsonArray(), "id", "7"));

        QCOMPARE(findValueFromJsonArray(array, "id", "7").value("name").toString(), QString("first"));
        QVERIFY(findValueFromJsonArray(array, "id", "9").isEmpty());
        // An empty value finds nothing, even where an element holds an empty text.
        QVERIFY(findValueFromJsonArray(array, "id", "").isEmpty());
        QVERIFY(findValueFromJsonArray(array, "", "7").isEmpty());
    }

    void jsonObjectFromText()
    {
        LogCapture log;
        QCOMPARE(jsonObjectFromString(R"({"a":"b"})").value("a").toString(), QString("b"));
        QVERIFY(log.messages().isEmpty());

        QVERIFY(jsonObjectFromString("[1,2]").isEmpty());
        QCOMPARE(log.count(QtDebugMsg, "Document is not an object"), 1);

        // The failure names the error and where it is, never the text (it carries resident data).
        log.clear();
        QVERIFY(jsonObjectFromString(R"({"resident":"Jane Secretname")").isEmpty());
        QCOMPARE(log.count(QtDebugMsg, "can not form json object, wrong input:"), 1);
        QVERIFY(!log.contains("Secretname"));
        QVERIFY(log.messages().constFirst().contains("offset"));
    }

    void valueFromJsonText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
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
        QCOMPARE(getValueFromJsonObjString(text, "k"), value);
    }

    void deleteHelpers()
    {
        TempAppDir app;
        LogCapture log;
        const QString file = app.filePath("gone.txt");
        QFile(file).open(QIODevice::WriteOnly);
        deleteFile(file);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(log.count(QtInfoMsg, "file removed: " + file + " with result true"), 1);
        log.clear();
        deleteFile(file);
        QVERIFY(log.messages().isEmpty());

        const QString dir = app.filePath("tree");
        QVERIFY(QDir().mkpath(dir + "/a/b"));
        QFile(dir + "/a/b/f").open(QIODevice::WriteOnly);
        QVERIFY(deleteDirectory(dir));
        QVERIFY(!QFileInfo::exists(dir));
        QCOMPARE(log.count(QtDebugMsg, "Directory " + dir + " deletion operation finished successfully"), 1);
        QVERIFY(!deleteDirectory(dir));
        QCOMPARE(log.count(QtDebugMsg, "the directory " + dir + " does not exist"), 1);
    }

    void privateDirectories()
    {
        TempAppDir app;
        QVERIFY(makePrivateDirectory(app.filePath("data/residents/pages")));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        for (const QString dir : { "data", "data/residents", "data/residents/pages" }) {
            const QFileDevice::Permissions permissions = QFileInfo(app.filePath(dir)).permissions();
            QCOMPARE(permissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                owner);
        }
        // The application folder existed already: its mode is not changed.
        QVERIFY(QFileInfo(app.appDir()).permissions() & QFileDevice::ReadOther);
    }

    void superUserPinComesFromTheDevice_data()
    {
        QTest::addColumn<QString>("configured"); // null: no configuration file
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("warned");
        QTest::newRow("not provisioned") << QString() << DEFAULT_SUPER_USER_PIN << false;
        QTest::newRow("provisioned") << "4821"
                                     << "4821" << false;
        QTest::newRow("too long") << "48215" << DEFAULT_SUPER_USER_PIN << true;
        QTest::newRow("not digits") << "48a1" << DEFAULT_SUPER_USER_PIN << true;
        QTest::newRow("empty") << "" << DEFAULT_SUPER_USER_PIN << true;
    }

    void superUserPinComesFromTheDevice()
    {
        QFETCH(QString, configured);
        QFETCH(QString, pin);
        QFETCH(bool, warned);
        TempAppDir app;
        if (!configured.isNull()) {
            QSettings device(app.filePath("conf/Vardeon_device.ini"), QSettings::IniFormat);
            device.setValue("login/superUserPin", configured);
        }
        LogCapture log;
        QCOMPARE(superUserPin(), pin);
        QCOMPARE(log.count(QtWarningMsg, "superUserPin"), warned ? 1 : 0);
        if (!configured.isEmpty())
            QVERIFY(!log.contains(configured));
    }

    void webManagerReadsTheTabletsPin()
    {
        // Installed side by side: <root>/Vardeon/bin and <root>/VardeonWebManager/bin.
        QTemporaryDir root;
        PlatformPaths::setApplicationDir(root.path() + "/VardeonWebManager/bin");
        QSettings tablet(root.path() + "/Vardeon/bin/conf/Vardeon_device.ini", QSettings::IniFormat);
        tablet.setValue("login/superUserPin", "7305");
        tablet.sync();
        {
            RMUserSettings settings("Vardeon");
            epaper_settings = &settings;
            QCOMPARE(superUserPin(), QString("7305"));
            epaper_settings = nullptr;
        }
        QCOMPARE(superUserPin(), DEFAULT_SUPER_USER_PIN);
        PlatformPaths::setApplicationDir(QString());
    }
};

QTEST_GUILESS_MAIN(TestVocabulary)
#include "tst_vocabulary.moc"
