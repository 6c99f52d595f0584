// What every start writes: the start-up statistics and the device settings that must exist.
#include "cipher.h"
#include "epaperstats.h"
#include "filebytes.h"
#include "logcapture.h"
#include "rmusersettings.h"
#include "startupsettings.h"
#include "tempappdir.h"
#include "vocabulary.h"

#include <QSettings>
#include <QtTest>

#include <ctime>

namespace {

// How long a test waits for a store to have written what it was given, on a healthy disk: a bound
// on the wait, never a measure of the code.
constexpr int kAwaitMs = 10000;

// The "key::value" lines of the settings file.
QMap<QString, QString> settingsFile(const QString &path)
{
    // Each line is split at its first "::", so a value may hold colons of its own; for example
    // "TIME_ZONE::+05:30" gives key TIME_ZONE and value "+05:30". A line with no separator, or one
    // that starts with it (split 0), is skipped, and a later duplicate key replaces an earlier
    // one.
    QMap<QString, QString> lines;
    for (const QByteArray &line : readFileBytes(path).split('\n')) {
        const int split = line.indexOf("::");
        if (split > 0)
            lines.insert(QString::fromUtf8(line.left(split)), QString::fromUtf8(line.mid(split + 2)));
    }
    return lines;
}

} // namespace

// Each test function runs against a fresh temporary application folder with both stores opened on
// it, so no test sees what another wrote.
class TestStartupSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timeZoneText_data();
    void timeZoneText();
    void firstStartThenSecondStart();
    void timeZoneFromTheEnvironment();
    void statistics();
    void storedUnlockAttempts_data();
    void storedUnlockAttempts();
    void filesOfTheApplicationFolder();
    void dataFoldersAreMadePrivate();

private:
    void startStores();
    void stopStores();

    // Owned here so that cleanup can drop the folder only after the stores that write into it are
    // closed.
    std::unique_ptr<TempAppDir> m_app;
    QString m_osFile;
};

void TestStartupSettings::init()
{
    // The tests read the stores' files from under this folder, so it exists before startStores
    // opens them.
    m_app = std::make_unique<TempAppDir>();
    // fillDeviceSettings is handed this path whether or not a test wrote the file, so both the
    // present and the absent case go through it.
    m_osFile = m_app->path() + QStringLiteral("/system.conf");
    startStores();
}

void TestStartupSettings::cleanup()
{
    // The stores are deleted before the folder goes, so any last write lands while the folder
    // still exists.
    stopStores();
    m_app.reset();
}

void TestStartupSettings::startStores()
{
    // epaper_settings and epaper_stats are the globals that StartupSettings is checked against;
    // each start replaces them, so a second start reads what the first left on disk.
    epaper_settings = RMUserSettings::instance();
    // INI format matches the QSettings that the statistics test opens on the same file.
    epaper_stats = new EPaperStats(EPaperStats::defaultPath(), QSettings::IniFormat);
}

void TestStartupSettings::stopStores()
{
    delete epaper_stats;
    epaper_stats = nullptr;
    // Both pointers are nulled so that a later startStores, as in firstStartThenSecondStart,
    // begins from nothing held in memory.
    delete epaper_settings;
    epaper_settings = nullptr;
}

void TestStartupSettings::timeZoneText_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    // Offsets are seconds east of UTC. The half-hour rows check minutes: 5*3600+1800 = 19800 s is
    // 5 h 30 min, giving "+05:30". The negative rows check that the sign applies to the whole
    // offset: -12600 s gives "-03:30".
    QTest::newRow("UTC") << 0 << "+00:00";
    QTest::newRow("five hours behind") << -5 * 3600 << "-05:00";
    QTest::newRow("five and a half ahead") << 5 * 3600 + 1800 << "+05:30";
    QTest::newRow("three and a half behind") << -(3 * 3600 + 1800) << "-03:30";
    QTest::newRow("fourteen ahead") << 14 * 3600 << "+14:00";
}

void TestStartupSettings::timeZoneText()
{
    QFETCH(int, offset);
    QFETCH(QString, text);
    QCOMPARE(StartupSettings::timeZoneText(offset), text);
}

void TestStartupSettings::firstStartThenSecondStart()
{
    {
        // The QSettings is scoped so that it is destroyed, and its file written, before
        // fillDeviceSettings reads it.
        QSettings os(m_osFile, QSettings::IniFormat);
        os.setValue(QStringLiteral("DeveloperPassword"), QStringLiteral("r00t-Secret"));
    }
    // The capture starts before the fill so that anything logged during it can be searched for the
    // password.
    LogCapture log;
    StartupSettings::fillDeviceSettings(m_osFile);
    // The settings store writes in the background; the wait has to end before the file is read
    // below.
    QVERIFY(epaper_settings->waitForIdle(kAwaitMs));
    const QString file = m_app->filePath(QStringLiteral("conf/Vardeon.cbin"));
    QMap<QString, QString> first = settingsFile(file);
    const QString uuid = first.value(QStringLiteral("UUID_CODE"));
    // A parseable UUID must be written; the brace check means it is stored without the braces that
    // QUuid's default text form carries.
    QVERIFY(!QUuid(uuid).isNull());
    QVERIFY(!uuid.startsWith(QLatin1Char('{')));
    // Sign, two-digit hours, colon, two-digit minutes: the form that timeZoneText produces.
    QVERIFY(first.value(QStringLiteral("TIME_ZONE"))
                .contains(QRegularExpression(QStringLiteral("^[+-]\\d\\d:\\d\\d$"))));
    QCOMPARE(first.value(QStringLiteral("SHOW_PRINT_ORDER_DIALOG")), QStringLiteral("0"));
    for (const char *key :
        { "PRINTER_ENABLED", "CENTRAL_UPDATE", "CENTRAL_PRINT", "AUTO_PRINT_ORDER", "AUTO_UPDATE_STATUS" })
        QCOMPARE(first.value(QLatin1String(key)), QStringLiteral("1"));
    QCOMPARE(first.value(QStringLiteral("LAST_DOWNLOADED_APP_VERSION")), QStringLiteral("1.0.198 MVP"));
    // The developer password is stored encrypted under the device key, and never logged.
    const QString rootPass = first.value(QStringLiteral("ROOT_PASS"));
    QVERIFY(!rootPass.isEmpty());
    QVERIFY(!rootPass.contains(QStringLiteral("r00t-Secret")));
    // The stored UUID and the WIFI_MAC_ADDRESS value read back through the store must decrypt the
    // stored text to the password, so those two values are what it is tied to.
    QCOMPARE(Cipher::data_double_decrypt(first.value(QStringLiteral("UUID_CODE")),
                 (*epaper_settings)[QStringLiteral("WIFI_MAC_ADDRESS")], rootPass.toUtf8()),
        QByteArray("r00t-Secret"));
    QVERIFY(!log.contains(QStringLiteral("r00t-Secret")));

    // The user changed switches; the next start keeps them and the device's identity.
    (*epaper_settings)[QStringLiteral("PRINTER_ENABLED")] = QStringLiteral("0");
    (*epaper_settings)[QStringLiteral("USB_MAC_ADDRESS")] = QStringLiteral("02:00:00:00:00:aa");
    (*epaper_settings)[QStringLiteral("TIME_ZONE")] = QStringLiteral("+09:99");
    (*epaper_settings)[QStringLiteral("LAST_DOWNLOADED_APP_VERSION")] = QStringLiteral("1.0.200 MVP");
    // Stored before stopStores so that the changes are on disk when the second start reads them.
    epaper_settings->store();
    // With the operating system file gone, the second start runs as if no developer password were
    // set.
    QFile::remove(m_osFile);
    stopStores();
    startStores();
    StartupSettings::fillDeviceSettings(m_osFile);
    QVERIFY(epaper_settings->waitForIdle(kAwaitMs));
    const QMap<QString, QString> second = settingsFile(file);
    // The identity and the user's switches survive. TIME_ZONE and LAST_DOWNLOADED_APP_VERSION are
    // rewritten: the bad "+09:99" becomes the current offset again, and the version returns to the
    // running one.
    QCOMPARE(second.value(QStringLiteral("UUID_CODE")), uuid);
    QCOMPARE(second.value(QStringLiteral("PRINTER_ENABLED")), QStringLiteral("0"));
    QCOMPARE(second.value(QStringLiteral("USB_MAC_ADDRESS")), QStringLiteral("02:00:00:00:00:aa"));
    QCOMPARE(second.value(QStringLiteral("TIME_ZONE")), first.value(QStringLiteral("TIME_ZONE")));
    QCOMPARE(second.value(QStringLiteral("LAST_DOWNLOADED_APP_VERSION")), QStringLiteral("1.0.198 MVP"));
    // No operating system file: an empty password, stored as such.
    QVERIFY(!second.contains(QStringLiteral("ROOT_PASS")));
    QVERIFY((*epaper_settings)[QStringLiteral("ROOT_PASS")].isEmpty());
}

void TestStartupSettings::timeZoneFromTheEnvironment()
{
    // TZ is saved here and restored, or unset, after the fill so that later tests keep the
    // process's zone. tzset makes the C library reread TZ after each change. "EST5" is five hours
    // behind UTC, so the expected text is -05:00.
    const QByteArray previous = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "EST5");
    tzset();
    StartupSettings::fillDeviceSettings(m_osFile);
    QVERIFY(epaper_settings->waitForIdle(kAwaitMs));
    const QByteArray file = readFileBytes(m_app->filePath(QStringLiteral("conf/Vardeon.cbin")));
    if (had)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
    // The key must begin a line, at the start of the file or after a newline, so that a longer key
    // merely ending in TIME_ZONE cannot match; the file's text is printed on failure.
    QVERIFY2(
        file.contains("\nTIME_ZONE::-05:00\n") || file.startsWith("TIME_ZONE::-05:00\n"), file.constData());
}

void TestStartupSettings::statistics()
{
    // The argument is the attempt count, expected back as LOGIN_ATTEMPTS "2".
    StartupSettings::writeStatistics(2);
    QVERIFY(epaper_stats->waitForIdle(kAwaitMs));
    const QSettings stats(m_app->filePath(QStringLiteral("conf/Vardeon_stats.ini")), QSettings::IniFormat);
    const QMap<QString, QString> expected { { QStringLiteral("APPLICATION_VERSION"),
                                                QStringLiteral("1.0.198 MVP") },
        { QStringLiteral("APPLICATION_VERSION_TYPE"), QStringLiteral("MVP") },
        { QStringLiteral("LOGIN_ATTEMPTS"), QStringLiteral("2") },
        { QStringLiteral("DOCTOR_DAY"), QStringLiteral("15-06-2020") },
        { QStringLiteral("DEVICE_STATUS"), QStringLiteral("Active") },
        { QStringLiteral("DEVICE_HEALTH"), QStringLiteral("Enabled") },
        { QStringLiteral("PRINT_SERVICE_HEALTH"), QStringLiteral("Enabled") } };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(stats.value(it.key()).toString(), it.value());
    // The restart time is parsed with the same TIME_STAMP_FORMAT and must lie within a minute of
    // now, which allows a slow run but catches a fixed or stale date.
    const QDateTime restarted = QDateTime::fromString(
        stats.value(QStringLiteral("LAST_RESTART_DATE")).toString(), TIME_STAMP_FORMAT);
    QVERIFY(restarted.isValid());
    QVERIFY(qAbs(restarted.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestStartupSettings::storedUnlockAttempts_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("attempts");
    // Absent, non-numeric and negative stored values all read as 0; a positive count such as "3"
    // reads back as that number.
    QTest::newRow("none") << QVariant() << 0;
    QTest::newRow("three") << QVariant(QStringLiteral("3")) << 3;
    QTest::newRow("not a number") << QVariant(QStringLiteral("x")) << 0;
    QTest::newRow("negative") << QVariant(QStringLiteral("-2")) << 0;
}

void TestStartupSettings::storedUnlockAttempts()
{
    QFETCH(QVariant, stored);
    QFETCH(int, attempts);
    // The "none" row writes nothing, so it reads a key never set in the fresh store.
    if (stored.isValid())
        epaper_stats->setValue(QStringLiteral("LOGIN_ATTEMPTS"), stored);
    QCOMPARE(StartupSettings::storedUnlockAttempts(), attempts);
}

void TestStartupSettings::filesOfTheApplicationFolder()
{
    // Both files are expected under conf/ of the folder passed in, whatever that folder is.
    const StartupSettings::AppFiles files = StartupSettings::appFiles(QStringLiteral("/opt/Vardeon/bin"));
    QCOMPARE(files.settingsFile, QStringLiteral("/opt/Vardeon/bin/conf/Vardeon.cbin"));
    QCOMPARE(files.statsFile, QStringLiteral("/opt/Vardeon/bin/conf/Vardeon_stats.ini"));
}

// Missing folders are made readable by the program's user alone; one already there is kept with
// what it holds.
void TestStartupSettings::dataFoldersAreMadePrivate()
{
    // The trailing slash lets folder names be appended directly below.
    const QString data = m_app->path() + QStringLiteral("/fresh-data/");
    // A folder that already exists, holding a file, must come through makeDataFolders with the
    // file still there.
    QVERIFY(QDir().mkpath(data + QStringLiteral("residents")));
    QFile kept(data + QStringLiteral("residents/P1.jbin"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    StartupSettings::makeDataFolders(data);
    QVERIFY(kept.exists());
    for (const QString &folder :
        { QStringLiteral("UserGuide"), QStringLiteral("printQueue"), QStringLiteral("commandQueue") }) {
        const QFileInfo info(data + folder);
        QVERIFY2(info.isDir(), qPrintable(folder));
        // Only the group and other read and write bits must be clear; the owner's bits and the
        // execute bits are not checked.
        QCOMPARE(info.permissions()
                & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
    }
}

QTEST_GUILESS_MAIN(TestStartupSettings)
#include "tst_startupsettings.moc"
