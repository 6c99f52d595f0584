#include "datafiles.h"
#include "epaperstats.h"
#include "filebytes.h"
#include "gatedreplacer.h"
#include "heldwrite.h"
#include "leftlockfile.h"
#include "logcapture.h"
#include "platformpaths.h"
#include "rmusersettings.h"
#include "smalldisk.h"
#include "storeaccess.h"
#include "tempappdir.h"
#include "vocabulary.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LoopKeys = 300;
// How long a test waits for a store's writer to be done with a healthy disk: a bound on the wait,
// never a measure of the code.
constexpr int AwaitMs = 10000;
// How long a test waits for a child program's first write: an instrumented child on a busy
// two-core machine may take seconds to start.
constexpr int ChildStartMs = 30000;

QString key(SettingsKeys k)
{
    return SETTINGS_KEYS_TO_STR.value(k);
}

// What a writer of the settings file in the kill test leaves: every key with one generation.
bool isCompleteGeneration(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != LoopKeys + 1 || !lines.last().isEmpty())
        return false;
    const QByteArray generation = lines.first().mid(lines.first().indexOf("::") + 2);
    for (int i = 0; i < LoopKeys; ++i) {
        if (lines.at(i).mid(lines.at(i).indexOf("::") + 2) != generation)
            return false;
    }
    return true;
}

// Child process of the kill test: rewrites the settings for ever, one generation per store.
int storeLoop(const QString &appDir)
{
    PlatformPaths::setApplicationDir(appDir);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    RMUserSettings settings;
    const QString padding(480, QLatin1Char('p'));
    for (int generation = 0;; ++generation) {
        const QString value = QString::number(generation) + padding;
        for (int i = 0; i < LoopKeys; ++i)
            settings[QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'))] = value;
        settings.store();
    }
}

// The file's inode: a store replaces a file by renaming a new one over it.
ino_t inode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QString stat(StatisticsKeys k)
{
    return STATISTICS_KEYS_TO_STR.value(k);
}

// Puts a named pipe in place of the file: a reading of it does not return until somebody opens
// the pipe for writing, as on a disk that stopped answering. reached() opens it once a reader
// waits there: the reader's opening returns, and a reading of the bytes is held in the middle
// until release(); feed() gives it bytes meanwhile.
//
// reached() alone is fit for a QTRY_ condition: those evaluate it again after it held, and once
// it holds it stays true without touching the pipe. A condition that released or fed the reader
// would do so again, or fail once the reader let go of the pipe before the writer replaced it.
class StalledFile
{
public:
    explicit StalledFile(const QString &path)
        : m_path(QFile::encodeName(path))
    {
    }
    ~StalledFile()
    {
        if (m_fed >= 0)
            ::close(m_fed);
    }
    StalledFile(const StalledFile &) = delete;
    StalledFile &operator=(const StalledFile &) = delete;

    bool stall()
    {
        const QString path = QFile::decodeName(m_path);
        return (!QFile::exists(path) || QFile::remove(path)) && ::mkfifo(m_path.constData(), 0600) == 0;
    }
    // True once a reader came to the pipe and was let in (see above); false while nobody reads
    // there. Never waits at the pipe itself: one that a writer replaced meanwhile would hold it
    // for good.
    bool reached()
    {
        if (m_fed < 0)
            m_fed = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return m_fed >= 0;
    }
    // Gives the reader held at the pipe bytes (at most a pipe's buffer) without ending its
    // reading; false while nobody reads there.
    bool feed(const QByteArray &bytes)
    {
        return reached() && ::write(m_fed, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Lets the reader held at the pipe go on (it reads what it was fed, or nothing); false while
    // nobody reads there.
    bool release()
    {
        if (!reached())
            return false;
        const int fd = m_fed;
        m_fed = -1;
        return ::close(fd) == 0;
    }
    // The pipe was replaced by a file (a reading does not wait any more).
    bool replaced() const
    {
        struct stat info
        {
        };
        return ::stat(m_path.constData(), &info) == 0 && S_ISREG(info.st_mode);
    }

private:
    QByteArray m_path;
    int m_fed = -1;
};

// Whether the thread tid of this process is blocked (waits for something) rather than running.
bool isWaiting(pid_t tid)
{
    const QByteArray stat = readFileBytes(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    const int state = stat.lastIndexOf(')') + 2;
    return state > 1 && state < stat.size() && (stat.at(state) == 'S' || stat.at(state) == 'D');
}

// The rows of a test that runs on each of the two stores.
void addStoreRows()
{
    QTest::addColumn<bool>("statistics");
    QTest::newRow("statistics") << true;
    QTest::newRow("settings") << false;
}

// One of the two stores of a test's application folder, written and read alike.
class StoreUnderTest
{
public:
    StoreUnderTest(const TempAppDir &app, bool statistics, std::shared_ptr<FileReplacer> disk = {})
    {
        if (statistics)
            m_stats = std::make_unique<EPaperStats>(
                app.filePath(QStringLiteral("conf/Vardeon_stats.ini")), QSettings::IniFormat, nullptr, disk);
        else
            m_settings = std::make_unique<RMUserSettings>(QString(), nullptr, disk);
    }
    void write(const QString &k, const QString &value)
    {
        if (m_stats) {
            m_stats->setValue(k, value);
        } else {
            (*m_settings)[k] = value;
            m_settings->store();
        }
    }
    QString read(const QString &k)
    {
        return m_stats ? m_stats->value(k).toString() : QString((*m_settings)[k]);
    }
    bool waitForIdle(int ms) { return m_stats ? m_stats->waitForIdle(ms) : m_settings->waitForIdle(ms); }
    // Reads the file again.
    void sync() { m_stats ? m_stats->sync() : m_settings->sync(); }
    QString filePath() const { return m_stats ? m_stats->fileName() : m_settings->filePath(); }

private:
    std::unique_ptr<EPaperStats> m_stats;
    std::unique_ptr<RMUserSettings> m_settings;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line"); // how the value stands in the file; empty: not checked
        QTest::newRow("url") << "https://care.example.org/api/v2/"
                             << QByteArray("MOBILE_URL::https://care.example.org/api/v2/\n");
        QTest::newRow("ipv6") << "fe80::1" << QByteArray("MOBILE_URL::fe80::1\n");
        QTest::newRow("separators") << "a::b::" << QByteArray("MOBILE_URL::a::b::\n");
        QTest::newRow("line feed") << "first\nsecond" << QByteArray("MOBILE_URL::first\\nsecond\n");
        QTest::newRow("carriage return") << "a\r\nb" << QByteArray("MOBILE_URL::a\\r\\nb\n");
        QTest::newRow("backslashes") << "C:\\new\\" << QByteArray("MOBILE_URL::C:\\\\new\\\\\n");
        QTest::newRow("backslash n text") << "\\n" << QByteArray("MOBILE_URL::\\\\n\n");
        QTest::newRow("NUL") << QString(QLatin1String("a\0b", 3)) << QByteArray("MOBILE_URL::a\\0b\n");
        QTest::newRow("backslash zero text") << "\\0" << QByteArray("MOBILE_URL::\\\\0\n");
        QTest::newRow("utf-8") << QString::fromUtf8("Zo\xc3\xab Unit")
                               << QByteArray("MOBILE_URL::Zo\xc3\xab Unit\n");
        QTest::newRow("spaces kept") << "  padded  " << QByteArray("MOBILE_URL::  padded  \n");
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, line);
        TempAppDir app;
        {
            RMUserSettings settings;
            settings[key(MOBILE_URL)] = value;
            settings.store();
            QVERIFY(settings.waitForIdle(AwaitMs));
        }
        QCOMPARE(readFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin"))), line);
        RMUserSettings reread;
        QCOMPARE(QString(reread[key(MOBILE_URL)]), value);
    }

    // The one accessor of both stores: empty and inert without them, by key with them.
    void storeAccessByKey()
    {
        TempAppDir app;
        QCOMPARE(setting(UNIT_CODE), QString());
        setSetting(UNIT_CODE, QStringLiteral("lost"));
        storeSettings();
        QCOMPARE(statistic(PENDING_ORDERS, QStringLiteral("none")), QStringLiteral("none"));
        setStatistic(PENDING_ORDERS, 3);
        QCOMPARE(batteryHealth(), QStringLiteral("100"));
        QVERIFY(!QFile::exists(app.filePath(QStringLiteral("conf/Vardeon.cbin"))));

        RMUserSettings settings;
        EPaperStats stats(app.filePath(QStringLiteral("conf/Vardeon_stats.ini")), QSettings::IniFormat);
        epaper_settings = &settings;
        epaper_stats = &stats;
        setSetting(UNIT_CODE, QStringLiteral("U7"));
        storeSettings();
        setStatistic(PENDING_ORDERS, 3);
        setStatistic(BATTERY_HEALTH, QStringLiteral("150"));
        const QString unit = setting(UNIT_CODE);
        const QString pending = statistic(PENDING_ORDERS);
        const QString health = batteryHealth();
        epaper_settings = nullptr;
        epaper_stats = nullptr;
        QCOMPARE(unit, QStringLiteral("U7"));
        QCOMPARE(pending, QStringLiteral("3"));
        QCOMPARE(health, QStringLiteral("50"));
        QVERIFY(settings.waitForIdle(AwaitMs));
        RMUserSettings reread;
        QCOMPARE(QString(reread[key(UNIT_CODE)]), QStringLiteral("U7"));
    }

    void multiLineValueCannotInjectAnEntry()
    {
        TempAppDir app;
        {
            RMUserSettings settings;
            settings[key(FACILITY_NAME)] = "Oak House\nMOBILE_URL::https://attacker.example";
            settings.store();
            QVERIFY(settings.waitForIdle(AwaitMs));
        }
        RMUserSettings reread;
        QCOMPARE(QString(reread[key(MOBILE_URL)]), QString());
        QCOMPARE(QString(reread[key(FACILITY_NAME)]),
            QStringLiteral("Oak House\nMOBILE_URL::https://attacker.example"));
    }

    // Server text may carry a NUL (a broadcast message with "\u0000"): no entry of the file may
    // be lost behind it, least of all the device identity that every encrypted file depends on.
    void valueWithNulLosesNoEntry()
    {
        TempAppDir app;
        {
            RMUserSettings settings;
            for (const QString &k : SETTINGS_KEYS_TO_STR)
                settings[k] = QStringLiteral("v-") + k;
            settings[key(BROADCAST_MESSAGE)]
                = QStringLiteral("Fire drill") + QChar(0) + QStringLiteral("at 3");
            settings.store();
            QVERIFY(settings.waitForIdle(AwaitMs));
        }
        // Written escaped: a reader that stops at a NUL still finds every entry.
        QVERIFY(!readFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin"))).contains('\0'));
        RMUserSettings reread;
        for (const QString &k : SETTINGS_KEYS_TO_STR) {
            if (k != key(BROADCAST_MESSAGE))
                QCOMPARE(QString(reread[k]), QStringLiteral("v-") + k);
        }
        QCOMPARE(QString(reread[key(BROADCAST_MESSAGE)]),
            QStringLiteral("Fire drill") + QChar(0) + QStringLiteral("at 3"));
    }

    // A file that an older writer left with a raw NUL in a value is read past it.
    void rawNulInFileEndsNothing()
    {
        TempAppDir app;
        QDir().mkpath(app.filePath(QStringLiteral("conf")));
        QVERIFY(writeFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin")),
            QByteArray("BROADCAST_MESSAGE::a") + '\0'
                + QByteArray("b\nUUID_CODE::u-1\nWIFI_MAC_ADDRESS::02:00:00:00:00:01\n")));
        RMUserSettings settings;
        QCOMPARE(QString(settings[key(UUID_CODE)]), QStringLiteral("u-1"));
        QCOMPARE(QString(settings[key(WIFI_MAC_ADDRESS)]), QStringLiteral("02:00:00:00:00:01"));
        QCOMPARE(QString(settings[key(BROADCAST_MESSAGE)]), QString(QLatin1String("a\0b", 3)));
    }

    void fileLinesAreParsed()
    {
        TempAppDir app;
        QDir().mkpath(app.filePath(QStringLiteral("conf")));
        QVERIFY(writeFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin")),
            "UNIT_CODE::U1\nno separator here\n\nUNIT_NAME::\nPRINT_IP::fe80::2\nUNIT_CODE::U2\n"
            "OLD_STYLE::C:\\temp\\x\n"));
        RMUserSettings settings;
        QCOMPARE(QString(settings[key(UNIT_CODE)]), QStringLiteral("U2")); // the last line wins
        QCOMPARE(QString(settings[key(PRINT_IP)]), QStringLiteral("fe80::2"));
        QCOMPARE(QString(settings[QStringLiteral("OLD_STYLE")]),
            QStringLiteral("C:\\temp\\x")); // unknown escapes stay as written
        // "UNIT_NAME::" sets the empty value; an empty value is not written back.
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        const QByteArray written = readFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin")));
        QVERIFY(!written.contains("UNIT_NAME"));
        QVERIFY(!written.contains("no separator"));
    }

    // A file edited by hand elsewhere: byte order mark, CR LF line ends, no final line end.
    void handEditedFileIsRead()
    {
        TempAppDir app;
        QDir().mkpath(app.filePath(QStringLiteral("conf")));
        QVERIFY(writeFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin")),
            "\xEF\xBB\xBF"
            "FACILITY_CODE::F1\r\nUNIT_CODE::U1\r\nSTORE_CODE::S9"));
        RMUserSettings settings;
        QCOMPARE(QString(settings[key(FACILITY_CODE)]), QStringLiteral("F1"));
        QCOMPARE(QString(settings[key(UNIT_CODE)]), QStringLiteral("U1"));
        QCOMPARE(QString(settings[key(STORE_CODE)]), QStringLiteral("S9"));
    }

    void emptyValuesLiveOnlyInMemory()
    {
        TempAppDir app;
        {
            RMUserSettings settings;
            settings[key(USER_CODE)] = "U-17";
            settings.store();
            settings[key(USER_CODE)] = "";
            QCOMPARE(QString(settings[key(LOGOUT)]), QString()); // never set: added empty
            settings.store();
            QVERIFY(settings.waitForIdle(AwaitMs));
        }
        QCOMPARE(readFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin"))), QByteArray());
        RMUserSettings reread;
        QCOMPARE(QString(reread[key(USER_CODE)]), QString());
    }

    void destructionDoesNotStore()
    {
        TempAppDir app;
        {
            RMUserSettings settings;
            settings[key(UNIT_CODE)] = "U1";
            settings.store();
            settings[key(UNIT_NAME)] = "Ward 3";
            QVERIFY(settings.waitForIdle(AwaitMs));
        }
        QCOMPARE(
            readFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin"))), QByteArray("UNIT_CODE::U1\n"));
    }

    // A store that would change no byte leaves the file alone (nothing to sync); one that
    // changes a value, or finds the file changed by another writer, replaces it.
    void storeThatChangesNothingLeavesTheFile()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon.cbin"));
        RMUserSettings settings;
        settings[key(UNIT_CODE)] = "U1";
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        const ino_t first = inode(path);
        QVERIFY(first != 0);
        settings[key(UNIT_CODE)] = "U1";
        settings[key(USER_CODE)] = ""; // empty values are not written
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        QCOMPARE(inode(path), first);

        settings[key(UNIT_CODE)] = "U2";
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        QVERIFY(inode(path) != first);
        QCOMPARE(readFileBytes(path), QByteArray("UNIT_CODE::U2\n"));

        QVERIFY(writeFileBytes(path, "UNIT_CODE::U9\n"));
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        QCOMPARE(readFileBytes(path), QByteArray("UNIT_CODE::U2\n"));
    }

    void restartingStopsEveryWrite()
    {
        TempAppDir app;
        RMUserSettings settings;
        settings[key(UUID_CODE)] = "uuid-1";
        settings[key(USER_CODE)] = "U-17";
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        const QString path = app.filePath(QStringLiteral("conf/Vardeon.cbin"));
        const QByteArray before = readFileBytes(path);
        const QDateTime modified = QFileInfo(path).lastModified();

        settings.deviceRestarting(QStringLiteral("Restarting the application"));
        settings[key(UUID_CODE)] = "uuid-2";
        settings.store();
        settings.logoutApp();
        settings.clearSettingsFile();
        QCOMPARE(readFileBytes(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        // Memory still changes.
        QCOMPARE(QString(settings[key(USER_CODE)]), QString());
    }

    // A reset deletes the settings file right after announcing the restart; a write that was
    // running on another thread at that moment must not bring the file back.
    void restartingWaitsForAWriteOnAnotherThread()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon.cbin"));
        for (int round = 0; round < 20; ++round) {
            RMUserSettings settings;
            QAtomicInt stop(0);
            std::thread writer([&settings, &stop] {
                for (int i = 0; !stop.loadAcquire(); ++i) {
                    settings[QStringLiteral("WRITER")] = QString::number(i);
                    settings.store();
                }
            });
            while (!QFile::exists(path))
                QThread::yieldCurrentThread();
            settings.deviceRestarting(QStringLiteral("is restarting..."));
            QVERIFY(QFile::remove(path));
            stop.storeRelease(1);
            writer.join();
            QVERIFY2(!QFile::exists(path), qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    void partialResets_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("logoutApp") << QStringLiteral("logoutApp")
                                   << QStringList { QStringLiteral("STORE_CODE"),
                                          QStringLiteral("FACILITY_CODE"), QStringLiteral("UNIT_CODE"),
                                          QStringLiteral("TIME_ZONE"), QStringLiteral("UUID_CODE"),
                                          QStringLiteral("STORE_NAME"), QStringLiteral("WIFI_MAC_ADDRESS"),
                                          QStringLiteral("MOBILE_URL") };
        QTest::newRow("appBackFromLoginToConfig")
            << "appBackFromLoginToConfig"
            << QStringList { QStringLiteral("UUID_CODE"), QStringLiteral("TIME_ZONE"),
                   QStringLiteral("AUTO_PRINT_ORDER"), QStringLiteral("WIFI_MAC_ADDRESS"),
                   QStringLiteral("MOBILE_URL") };
        QTest::newRow("reconfigureApp")
            << QStringLiteral("reconfigureApp")
            << QStringList { QStringLiteral("USER_CODE"), QStringLiteral("TIME_ZONE"),
                   QStringLiteral("WIFI_MAC_ADDRESS"), QStringLiteral("MOBILE_URL") };
    }

    void partialResets()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, kept);
        TempAppDir app;
        RMUserSettings settings;
        for (const QString &k : SETTINGS_KEYS_TO_STR)
            settings[k] = QStringLiteral("v-") + k;
        settings[QStringLiteral("NOT_A_KEY")] = QStringLiteral("x");
        QVERIFY(QMetaObject::invokeMethod(&settings, [&] {
            if (operation == QStringLiteral("logoutApp"))
                settings.logoutApp();
            else if (operation == QStringLiteral("appBackFromLoginToConfig"))
                settings.appBackFromLoginToConfig();
            else
                settings.reconfigureApp();
        }));
        QVERIFY(settings.waitForIdle(AwaitMs));

        QStringList inFile;
        for (const QByteArray &line :
            readFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin"))).split('\n'))
            if (!line.isEmpty())
                inFile << QString::fromUtf8(line);
        inFile.sort();
        QStringList expected;
        for (const QString &k : kept)
            expected << k + QStringLiteral("::v-") + k;
        expected.sort();
        QCOMPARE(inFile, expected);
        for (const QString &k : SETTINGS_KEYS_TO_STR)
            QCOMPARE(QString(settings[k]), kept.contains(k) ? QStringLiteral("v-") + k : QString());
    }

    void syncReadsOtherWritersAndKeepsMemory()
    {
        TempAppDir app;
        RMUserSettings settings;
        settings[key(MOBILE_URL)] = "https://old.example";
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        settings[key(PRINT_IP)] = "10.0.0.9"; // only in memory
        QVERIFY(writeFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin")),
            "MOBILE_URL::https://new.example\nUNIT_NAME::Ward 3\n"));
        settings.sync();
        QCOMPARE(QString(settings[key(MOBILE_URL)]), QStringLiteral("https://new.example"));
        QCOMPARE(QString(settings[key(UNIT_NAME)]), QStringLiteral("Ward 3"));
        QCOMPARE(QString(settings[key(PRINT_IP)]), QStringLiteral("10.0.0.9"));
    }

    // A reading of the file while a store is still on its way keeps what was stored.
    void syncKeepsStoredValuesOnTheirWay()
    {
        TempAppDir app;
        const auto disk = std::make_shared<GatedReplacer>();
        RMUserSettings settings(QString(), nullptr, disk);
        settings[key(MOBILE_URL)] = "https://old.example";
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        disk->hold(GatedReplacer::BeforeWrite);
        settings[key(MOBILE_URL)] = "https://new.example";
        settings.store();
        QVERIFY(disk->waitUntilHeld(AwaitMs));
        settings.sync();
        QCOMPARE(QString(settings[key(MOBILE_URL)]), QStringLiteral("https://new.example"));
        disk->open();
        QVERIFY(settings.waitForIdle(AwaitMs));
        settings.sync();
        QCOMPARE(QString(settings[key(MOBILE_URL)]), QStringLiteral("https://new.example"));
    }

    // Only what this store handed over and the file does not hold yet is kept over the file: a
    // key another program changed meanwhile takes its new value, even while a write of ours is
    // held up (the web manager reads the tablet's file while its own writer is still starting).
    void syncWhileAWriteIsOnItsWayTakesOtherKeysFromTheFile()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon.cbin"));
        QVERIFY(QDir().mkpath(app.filePath(QStringLiteral("conf"))));
        QVERIFY(writeFileBytes(path, "UNIT_NAME::Ward 3\nPRINT_IP::10.0.0.1\nSTORE_NAME::North\n"));
        const auto disk = std::make_shared<GatedReplacer>();
        RMUserSettings settings(QString(), nullptr, disk);
        QCOMPARE(QString(settings[key(FACILITY_NAME)]), QString()); // read, so in memory, empty
        disk->hold(GatedReplacer::BeforeWrite);
        settings[key(MOBILE_URL)] = "https://ours.example";
        settings.erase(key(PRINT_IP));
        settings.store();
        QVERIFY(disk->waitUntilHeld(AwaitMs));
        QVERIFY(writeFileBytes(path,
            "UNIT_NAME::Ward 4\nPRINT_IP::10.0.0.2\nSTORE_NAME::South\nFACILITY_NAME::Home 1\n"
            "MOBILE_URL::https://theirs.example\n"));
        settings.sync();
        QCOMPARE(QString(settings[key(UNIT_NAME)]), QStringLiteral("Ward 4"));
        QCOMPARE(QString(settings[key(STORE_NAME)]), QStringLiteral("South"));
        QCOMPARE(QString(settings[key(FACILITY_NAME)]), QStringLiteral("Home 1"));
        QCOMPARE(QString(settings[key(MOBILE_URL)]), QStringLiteral("https://ours.example"));
        QCOMPARE(QString(settings[key(PRINT_IP)]), QString());

        // Once our write is in the file, the file decides for every key again.
        disk->open();
        QVERIFY(settings.waitForIdle(AwaitMs));
        QVERIFY(writeFileBytes(path, "MOBILE_URL::https://later.example\nPRINT_IP::10.0.0.3\n"));
        settings.sync();
        QCOMPARE(QString(settings[key(MOBILE_URL)]), QStringLiteral("https://later.example"));
        QCOMPARE(QString(settings[key(PRINT_IP)]), QStringLiteral("10.0.0.3"));
    }

    // A write of the store that lands while the file is read is not taken as read: the bytes read
    // may be older than it, so the value it carries stays over them until a later reading.
    void writeLandingWhileTheFileIsReadKeepsItsValue_data() { addStoreRows(); }

    void writeLandingWhileTheFileIsReadKeepsItsValue()
    {
        QFETCH(bool, statistics);
        TempAppDir app;
        StoreUnderTest store(app, statistics);
        store.write(QStringLiteral("UNIT_CODE"), QStringLiteral("U1"));
        QVERIFY(store.waitForIdle(AwaitMs));
        const QByteArray before = readFileBytes(store.filePath());
        StalledFile file(store.filePath());
        QVERIFY(file.stall());

        std::atomic<bool> read { false };
        std::thread reading([&] {
            store.sync();
            read = true;
        });
        // The reading has the file open and the bytes from before in hand, and waits for more.
        QTRY_VERIFY_WITH_TIMEOUT(file.reached(), AwaitMs);
        QVERIFY(file.feed(before));
        store.write(QStringLiteral("UNIT_CODE"), QStringLiteral("U2"));
        QVERIFY(store.waitForIdle(AwaitMs));
        QVERIFY(file.replaced());
        QVERIFY(file.release());
        QTRY_VERIFY_WITH_TIMEOUT(read, AwaitMs);
        reading.join();
        QCOMPARE(store.read(QStringLiteral("UNIT_CODE")), QStringLiteral("U2"));
        store.sync();
        QCOMPARE(store.read(QStringLiteral("UNIT_CODE")), QStringLiteral("U2"));
    }

    void webManagerOpensTheTabletsFiles()
    {
        QTemporaryDir root;
        PlatformPaths::setApplicationDir(root.path() + QStringLiteral("/VardeonWebManager/bin"));
        const QString tabletConf = root.path() + QStringLiteral("/Vardeon/bin/conf");
        QVERIFY(QDir().mkpath(tabletConf));
        QVERIFY(writeFileBytes(tabletConf + QStringLiteral("/Vardeon.cbin"), "STORE_NAME::North\n"));
        RMUserSettings settings(QStringLiteral("Vardeon"));
        QCOMPARE(settings.filePath(), tabletConf + QStringLiteral("/Vardeon.cbin"));
        QCOMPARE(QString(settings[key(STORE_NAME)]), QStringLiteral("North"));
        QCOMPARE(EPaperStats::defaultPath(QStringLiteral("Vardeon")),
            tabletConf + QStringLiteral("/Vardeon_stats.ini"));
        QCOMPARE(EPaperStats::defaultPath(),
            root.path() + QStringLiteral("/VardeonWebManager/bin/conf/Vardeon_stats.ini"));
        PlatformPaths::setApplicationDir(QString());
    }

    void instanceIsRenewedAfterDestruction()
    {
        TempAppDir app;
        RMUserSettings *first = RMUserSettings::instance();
        QCOMPARE(RMUserSettings::instance(), first);
        (*first)[key(UNIT_CODE)] = "U9";
        first->store();
        delete first;
        RMUserSettings *second = RMUserSettings::instance();
        QCOMPARE(QString((*second)[key(UNIT_CODE)]), QStringLiteral("U9"));
        QCOMPARE(RMUserSettings::instance(), second);
        delete second;
    }

    void filesArePrivate()
    {
        TempAppDir app;
        {
            // The statistics store may write first and create the folder.
            EPaperStats first(app.filePath(QStringLiteral("conf/Vardeon_stats.ini")), QSettings::IniFormat);
            first.setValue(QStringLiteral("LAST_RESTART_DATE"), QStringLiteral("2024-05-01 08:30:00"));
        }
        RMUserSettings settings;
        settings[key(ROOT_PASS)] = "sealed";
        settings.store();
        EPaperStats stats(app.filePath(QStringLiteral("conf/Vardeon_stats.ini")), QSettings::IniFormat);
        stats.setValue(QStringLiteral("LOCK_STATUS"), QStringLiteral("UNLOCKED"));
        stats.sync();
        QVERIFY(settings.waitForIdle(AwaitMs) && stats.waitForIdle(AwaitMs));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto mask = ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(QFileInfo(app.filePath(QStringLiteral("conf"))).permissions() & mask,
            ownerOnly | QFileDevice::ExeOwner);
        QCOMPARE(
            QFileInfo(app.filePath(QStringLiteral("conf/Vardeon.cbin"))).permissions() & mask, ownerOnly);
        QCOMPARE(QFileInfo(app.filePath(QStringLiteral("conf/Vardeon_stats.ini"))).permissions() & mask,
            ownerOnly);
        // Rewrites keep the mode.
        stats.setValue(QStringLiteral("LOCK_STATUS"), QStringLiteral("IDLE_LOCK"));
        stats.sync();
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs) && stats.waitForIdle(AwaitMs));
        QCOMPARE(
            QFileInfo(app.filePath(QStringLiteral("conf/Vardeon.cbin"))).permissions() & mask, ownerOnly);
        QCOMPARE(QFileInfo(app.filePath(QStringLiteral("conf/Vardeon_stats.ini"))).permissions() & mask,
            ownerOnly);
    }

    // A store killed at any moment, and any reader at any moment, sees a whole file.
    void killedWriterNeverLeavesAPartialFile()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon.cbin"));
        for (int round = 0; round < 4; ++round) {
            QProcess writer;
            writer.start(
                QCoreApplication::applicationFilePath(), { QStringLiteral("--store-loop"), app.appDir() });
            QVERIFY(writer.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), ChildStartMs);
            int reads = 0;
            QByteArray seen;
            for (; reads < 40 + round * 40; ++reads) {
                seen = readFileBytes(path);
                QVERIFY2(isCompleteGeneration(seen),
                    qPrintable(QStringLiteral("read %1: %2 bytes").arg(reads).arg(seen.size())));
            }
            writer.kill();
            QVERIFY(writer.waitForFinished());
            QVERIFY(isCompleteGeneration(readFileBytes(path)));
        }
    }

    void usableFromManyThreads()
    {
        TempAppDir app;
        RMUserSettings settings;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t, &settings] {
                const QString k = QStringLiteral("THREAD_%1").arg(t);
                for (int i = 0; i < 300; ++i) {
                    settings[k] = QString::number(i);
                    const QString read = settings[key(MOBILE_URL)];
                    Q_UNUSED(read)
                    if (i % 50 == 0)
                        settings.store();
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        settings.store();
        QVERIFY(settings.waitForIdle(AwaitMs));
        RMUserSettings reread;
        for (int t = 0; t < 4; ++t)
            QCOMPARE(QString(reread[QStringLiteral("THREAD_%1").arg(t)]), QStringLiteral("299"));
    }

    void statisticsRoundTrip()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        {
            EPaperStats stats(path, QSettings::IniFormat);
            stats.setValue(QStringLiteral("BATTERY_HEALTH"), 87);
            stats.setValue(QStringLiteral("LAST_SYNC_DATE"), QStringLiteral("2024-05-01 08:30:00"));
        }
        const QByteArray text = readFileBytes(path);
        QVERIFY(text.startsWith("[General]\n"));
        QVERIFY(text.contains("BATTERY_HEALTH=87\n"));
        EPaperStats reread(path, QSettings::IniFormat);
        QCOMPARE(reread.value(QStringLiteral("BATTERY_HEALTH")).toInt(), 87);
        QCOMPARE(
            reread.value(QStringLiteral("LAST_SYNC_DATE")).toString(), QStringLiteral("2024-05-01 08:30:00"));
        QCOMPARE(reread.value(QStringLiteral("LAST_PRINT_DATE"), QStringLiteral("absent")).toString(),
            QStringLiteral("absent"));
    }

    void unchangedStatisticIsNotWrittenAgain()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        EPaperStats stats(path, QSettings::IniFormat);
        stats.setValue(QStringLiteral("PENDING_ORDERS"), QStringLiteral("1"));
        QVERIFY(stats.waitForIdle(AwaitMs));
        // Another program changes the file (QSettings objects of one process share their data).
        QVERIFY(writeFileBytes(path, "[General]\nPENDING_ORDERS=15\n"));
        stats.setValue(QStringLiteral("PENDING_ORDERS"),
            QStringLiteral("1")); // same as this store holds: nothing to write
        stats.sync();
        QCOMPARE(stats.value(QStringLiteral("PENDING_ORDERS")).toString(), QStringLiteral("15"));
    }

    // Several statistics set together reach the file in one write;
    // setting them again to the same values leaves the file alone.
    void statisticsSetTogether()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        epaper_stats = new EPaperStats(path, QSettings::IniFormat);
        const QList<QPair<StatisticsKeys, QVariant>> values { { BATTERY_HEALTH, 87 },
            { BATTERY_STATUS, QStringLiteral("Charging") }, { FREE_STORAGE, QStringLiteral("3 GB") } };
        setStatistics(values);
        QVERIFY(epaper_stats->waitForIdle(AwaitMs));
        const QByteArray written = readFileBytes(path);
        const ino_t first = inode(path);
        setStatistics(values);
        delete epaper_stats;
        epaper_stats = nullptr;
        for (const char *line : { "BATTERY_HEALTH=87\n", "BATTERY_STATUS=Charging\n", "FREE_STORAGE=3 GB\n" })
            QVERIFY2(written.contains(line), line);
        QCOMPARE(inode(path), first);
        QCOMPARE(readFileBytes(path), written);
    }

    void stoppedStatisticsWriteNothing()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        {
            EPaperStats stats(path, QSettings::IniFormat);
            stats.setValue(QStringLiteral("BATTERY_HEALTH"), 40);
            stats.setValue(QStringLiteral("PENDING_ORDERS"), QStringLiteral("03"));
            stats.stopWriting();
            // What was set before the stop is on disk.
            QVERIFY(readFileBytes(path).contains("PENDING_ORDERS=03"));
            QVERIFY(QFile::remove(path));
            stats.setValue(QStringLiteral("BATTERY_HEALTH"), 41);
            stats.sync();
            QVERIFY(!QFile::exists(path));
        }
        QVERIFY(!QFile::exists(path));
    }

    // A statistic written on another thread reaches the file by itself, without the owning thread
    // handling a single event: the web manager and the device report read the file.
    void statisticReachesTheFileAtOnce()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        EPaperStats stats(path, QSettings::IniFormat);
        const QString k = STATISTICS_KEYS_TO_STR.value(PENDING_PRINT_ORDERS);
        for (int round = 1; round <= 40; ++round) {
            const QByteArray line = k.toLatin1() + '=' + QByteArray::number(round) + '\n';
            std::thread writer([&] { stats.setValue(k, round); });
            writer.join();
            QVERIFY(stats.waitForIdle(AwaitMs));
            QVERIFY2(readFileBytes(path).contains(line), qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // The statistics file holds the bytes QSettings writes for the same values, and its values
    // read back as QSettings reads them: the web manager and older versions read it unchanged.
    void statisticsFileIsQSettingsText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("time") << QVariant(QStringLiteral("2024-05-01 08:30:00"));
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("integer") << QVariant(87);
        QTest::newRow("negative") << QVariant(-3);
        QTest::newRow("large") << QVariant(qint64(1) << 40);
        QTest::newRow("switch") << QVariant(true);
        QTest::newRow("fraction") << QVariant(2.5);
        QTest::newRow("separators") << QVariant(QStringLiteral("a=b;c,d"));
        QTest::newRow("semicolon only") << QVariant(QStringLiteral(";"));
        QTest::newRow("comma only") << QVariant(QStringLiteral(","));
        QTest::newRow("quotes and backslashes") << QVariant(QStringLiteral("say \"hi\" C:\\x\\"));
        QTest::newRow("control characters") << QVariant(QStringLiteral("l1\nl2\tt\r\a\b\f\v\x01\x1f"));
        QTest::newRow("spaces at the ends") << QVariant(QStringLiteral(" padded "));
        QTest::newRow("at sign") << QVariant(QStringLiteral("@home"));
        QTest::newRow("marker text") << QVariant(QStringLiteral("@Invalid()"));
        QTest::newRow("non-ASCII") << QVariant(
            QString::fromUtf8("Zo\xc3\xab \xc3\x9cnit \xe6\x97\xa5 \xf0\x9f\x98\x80\x7f"));
        QTest::newRow("hex digits after an escape") << QVariant(QString::fromUtf8("\xc3\xa9"
                                                                                  "1aF9g"));
        QTest::newRow("NUL") << QVariant(QString(QLatin1String("a\0"
                                                               "1b",
            4)));
        QTest::newRow("bytes") << QVariant(QByteArray("\x01raw,=\xff"));
        QTest::newRow("invalid") << QVariant();
    }

    void statisticsFileIsQSettingsText()
    {
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QVariantMap values { { QStringLiteral("LAST_SYNC_DATE"), QStringLiteral("2024-05-01") },
            { QStringLiteral("KEY"), value }, { QStringLiteral("a_lower"), 1 },
            { QString::fromUtf8("N\xc3\xa4me key"), 2 } };
        const QString byQt = dir.filePath(QStringLiteral("qt.ini"));
        {
            QSettings settings(byQt, QSettings::IniFormat);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        const QString path = dir.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        {
            EPaperStats stats(path, QSettings::IniFormat);
            stats.setValues(values);
        }
        QCOMPARE(readFileBytes(path), readFileBytes(byQt));
        const QSettings qt(byQt, QSettings::IniFormat);
        EPaperStats reread(byQt, QSettings::IniFormat);
        for (const QString &k : qt.allKeys())
            QCOMPARE(reread.value(k), qt.value(k));
    }

    // A file written by hand (or by another program) reads as QSettings reads it: a ";" outside
    // quotes starts a comment.
    void handWrittenStatisticsReadAsQSettingsReads_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("semicolon only") << QByteArray("KEY=;");
        QTest::newRow("comment after a value") << QByteArray("KEY=a;b");
        QTest::newRow("comment after spaces") << QByteArray("KEY = x ; comment");
        QTest::newRow("comment after a list") << QByteArray("KEY=a,b;c,d");
        QTest::newRow("comment after quotes") << QByteArray("KEY=\"a\";b");
        QTest::newRow("quoted semicolon") << QByteArray("KEY=\"a;b\"");
        QTest::newRow("quoted semicolon only") << QByteArray("KEY=\";\"");
        QTest::newRow("escaped semicolon") << QByteArray("KEY=\\;x");
        QTest::newRow("commented line") << QByteArray(";KEY=hidden");
        QTest::newRow("equals in a comment") << QByteArray("KEY;=b");
    }

    void handWrittenStatisticsReadAsQSettingsReads()
    {
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stats.ini"));
        QVERIFY(writeFileBytes(path, "[General]\n" + line + "\nNEXT=2\n"));
        const QSettings qt(path, QSettings::IniFormat);
        EPaperStats stats(path, QSettings::IniFormat);
        for (const QString &k : { QStringLiteral("KEY"), QStringLiteral("NEXT") })
            QCOMPARE(stats.value(k, QStringLiteral("absent")), qt.value(k, QStringLiteral("absent")));
    }

    // A lock file that QSettings left behind with this process's id (a copy of the folder or a
    // crash caught it) holds no write up: the value is in the file at once.
    void lockFileLeftBehindHoldsNoWriteUp()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        QVERIFY(QDir().mkpath(app.filePath(QStringLiteral("conf"))));
        QVERIFY(leaveLockFile(path + QStringLiteral(".lock")));
        EPaperStats stats(path, QSettings::IniFormat);
        QElapsedTimer clock;
        clock.start();
        stats.setValue(stat(LOGIN_ATTEMPTS), QStringLiteral("3"));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QVERIFY(stats.waitForIdle(AwaitMs));
        QVERIFY(readFileBytes(path).contains("LOGIN_ATTEMPTS=3\n"));
    }

    // The folder turns read-only while a write waits on the lock file of a write under way in
    // this process: the next write returns within a second, from the GUI thread and from any
    // other, its value holds in memory, the log says the file cannot be written, and the values
    // reach the file once it can be written again.
    void statisticsWriteReturnsWhenTheFolderTurnsReadOnly_data()
    {
        QTest::addColumn<bool>("fromGuiThread");
        QTest::newRow("GUI thread") << true;
        QTest::newRow("another thread") << false;
    }

    void statisticsWriteReturnsWhenTheFolderTurnsReadOnly()
    {
        QFETCH(bool, fromGuiThread);
        const QString reason = SmallDisk::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        TempAppDir app;
        const QString conf = app.filePath(QStringLiteral("conf"));
        const QString path = conf + QStringLiteral("/Vardeon_stats.ini");
        QVERIFY(QDir().mkpath(conf));
        EPaperStats stats(path, QSettings::IniFormat);
        stats.setValue(stat(LOGIN_ATTEMPTS), QStringLiteral("1"));
        SmallDisk disk;
        QVERIFY2(disk.mountOver(conf, 512), qPrintable(disk.error()));
        QVERIFY(leaveLockFile(path + QStringLiteral(".lock")));
        LogCapture log;

        std::atomic<pid_t> firstThread { 0 };
        std::atomic<bool> firstReturned { false };
        std::thread first([&] {
            firstThread = ::gettid();
            stats.setValue(stat(LOGIN_ATTEMPTS), QStringLiteral("2"));
            firstReturned = true;
        });
        // Awaited without handling events: the GUI thread does nothing but the writes below.
        QDeadlineTimer patience(5000);
        bool underWay = false;
        while (!underWay && !patience.hasExpired()) {
            underWay = firstReturned || (firstThread && isWaiting(firstThread));
            QThread::yieldCurrentThread();
        }
        QVERIFY(underWay);
        // The first value is in the file before the folder turns read-only: one write fails after.
        QVERIFY(stats.waitForIdle(AwaitMs));
        // A file open for writing keeps the file system from turning read-only until it is closed.
        QTRY_VERIFY2(disk.makeReadOnly(), qPrintable(disk.error()));
        std::atomic<qint64> took { -1 };
        const auto second = [&] {
            QElapsedTimer clock;
            clock.start();
            stats.setValue(stat(LOCK_STATUS), QStringLiteral("LOCKED_WRONG_ATTEMPTS"));
            took = clock.elapsed();
        };
        std::thread other;
        if (fromGuiThread)
            second();
        else
            other = std::thread(second);
        QTRY_VERIFY_WITH_TIMEOUT(took >= 0 && firstReturned, 5000);
        first.join();
        if (other.joinable())
            other.join();
        QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QCOMPARE(stats.value(stat(LOGIN_ATTEMPTS)).toString(), QStringLiteral("2"));
        QCOMPARE(stats.value(stat(LOCK_STATUS)).toString(), QStringLiteral("LOCKED_WRONG_ATTEMPTS"));
        QTRY_COMPARE(log.count(QtWarningMsg, QStringLiteral("the statistics file cannot be written")), 1);

        QVERIFY2(disk.makeWritable(), qPrintable(disk.error()));
        stats.sync();
        QVERIFY(stats.waitForIdle(AwaitMs));
        const QByteArray text = readFileBytes(path);
        QVERIFY2(text.contains("LOGIN_ATTEMPTS=2\n") && text.contains("LOCK_STATUS=LOCKED_WRONG_ATTEMPTS\n"),
            text.constData());
    }

    // A disk that stops answering holds a writer up for less than a second and a reader not at
    // all, also behind another thread's write; what was written reaches the file once the disk
    // answers again. For both stores.
    void stalledDiskHoldsNoCallerUp_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("statistics") << QStringLiteral("statistics");
        QTest::newRow("settings") << QStringLiteral("settings");
    }

    void stalledDiskHoldsNoCallerUp()
    {
        QFETCH(QString, store);
        TempAppDir app;
        RMUserSettings settings;
        EPaperStats stats(app.filePath(QStringLiteral("conf/Vardeon_stats.ini")), QSettings::IniFormat);
        const bool statistics = store == QLatin1String("statistics");
        const QString path = statistics ? stats.fileName() : settings.filePath();
        const std::function<void(const QString &, const QString &)> write
            = [&](const QString &k, const QString &value) {
                  if (statistics) {
                      stats.setValue(k, value);
                  } else {
                      settings[k] = value;
                      settings.store();
                  }
              };
        const auto read
            = [&](const QString &k) { return statistics ? stats.value(k).toString() : QString(settings[k]); };
        write(QStringLiteral("UNIT_CODE"), QStringLiteral("U1"));
        // That write ends before the disk stalls: one still under way would put its file over the
        // stalled one, and the writes below would not stall at all.
        QVERIFY(statistics ? stats.waitForIdle(AwaitMs) : settings.waitForIdle(AwaitMs));
        StalledFile file(path);
        QVERIFY(file.stall());

        std::atomic<bool> firstReturned { false };
        std::thread first([&] {
            write(QStringLiteral("UNIT_CODE"), QStringLiteral("U2"));
            firstReturned = true;
        });
        QTRY_COMPARE(read(QStringLiteral("UNIT_CODE")), QStringLiteral("U2"));
        QElapsedTimer clock;
        clock.start();
        write(QStringLiteral("UNIT_NAME"), QStringLiteral("Ward 3"));
        const qint64 took = clock.elapsed();
        QCOMPARE(read(QStringLiteral("UNIT_NAME")), QStringLiteral("Ward 3"));
        QTRY_VERIFY(firstReturned);
        first.join();
        QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));

        QTRY_VERIFY_WITH_TIMEOUT(file.reached(), AwaitMs); // the writer waits at the pipe
        QVERIFY(file.release());
        const QByteArray unit = statistics ? "UNIT_NAME=Ward 3\n" : "UNIT_NAME::Ward 3\n";
        QTRY_VERIFY(file.replaced() && readFileBytes(path).contains(unit));
        QVERIFY(readFileBytes(path).contains(statistics ? "UNIT_CODE=U2\n" : "UNIT_CODE::U2\n"));
    }

    // Values set while the disk refuses them reach the file once it takes them again, with no
    // further call: a restart after that finds them.
    void refusedValuesReachTheFileWhenTheDiskTakesThem_data() { addStoreRows(); }

    void refusedValuesReachTheFileWhenTheDiskTakesThem()
    {
        QFETCH(bool, statistics);
        const QString reason = SmallDisk::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        TempAppDir app;
        const QString conf = app.filePath(QStringLiteral("conf"));
        QVERIFY(QDir().mkpath(conf));
        SmallDisk disk;
        QVERIFY2(disk.mountOver(conf, 512), qPrintable(disk.error()));
        LogCapture log;
        {
            StoreUnderTest store(app, statistics);
            store.write(QStringLiteral("UNIT_CODE"), QStringLiteral("U1"));
            QVERIFY(store.waitForIdle(AwaitMs));
            QVERIFY2(disk.makeReadOnly(), qPrintable(disk.error()));
            store.write(QStringLiteral("UNIT_CODE"), QStringLiteral("U2"));
            QTRY_COMPARE(log.count(QtWarningMsg, QStringLiteral("cannot be written")), 1);
            QVERIFY2(disk.makeWritable(), qPrintable(disk.error()));
            QVERIFY(store.waitForIdle(AwaitMs));
        }
        StoreUnderTest restarted(app, statistics);
        QCOMPARE(restarted.read(QStringLiteral("UNIT_CODE")), QStringLiteral("U2"));
    }

    // A value the disk refused is tried once more when the store ends (a normal exit).
    void refusedValuesAreWrittenAtExit_data() { addStoreRows(); }

    void refusedValuesAreWrittenAtExit()
    {
        QFETCH(bool, statistics);
        TempAppDir app;
        const auto disk = std::make_shared<GatedReplacer>();
        {
            StoreUnderTest store(app, statistics, disk);
            disk->refuse(true);
            store.write(QStringLiteral("UNIT_CODE"), QStringLiteral("U2"));
            QVERIFY(disk->waitForEnded(1, AwaitMs));
            disk->refuse(false);
        }
        StoreUnderTest restarted(app, statistics);
        QCOMPARE(restarted.read(QStringLiteral("UNIT_CODE")), QStringLiteral("U2"));
    }

    // Writes to a store return without waiting for the disk, however long it holds the write
    // under way: the calling thread is never seen waiting, and the values read back at once.
    void storeWritesNeverWaitForTheDisk_data() { addStoreRows(); }

    void storeWritesNeverWaitForTheDisk()
    {
        QFETCH(bool, statistics);
        TempAppDir app;
        const auto disk = std::make_shared<GatedReplacer>();
        StoreUnderTest store(app, statistics, disk);
        disk->hold(GatedReplacer::BeforeWrite);
        store.write(QStringLiteral("UNIT_CODE"), QStringLiteral("U0"));
        QVERIFY(disk->waitUntilHeld(AwaitMs));

        std::atomic<pid_t> caller { 0 };
        std::atomic<bool> returned { false };
        std::thread writer([&] {
            caller = ::gettid();
            for (int i = 1; i <= 5; ++i)
                store.write(QStringLiteral("UNIT_CODE"), QStringLiteral("U%1").arg(i));
            returned = true;
        });
        bool seenWaiting = false;
        while (!returned) {
            if (caller && isWaiting(caller) && !returned)
                seenWaiting = true;
            QThread::yieldCurrentThread();
        }
        writer.join();
        QVERIFY(!seenWaiting);
        QCOMPARE(disk->ended(), 0);
        QCOMPARE(store.read(QStringLiteral("UNIT_CODE")), QStringLiteral("U5"));

        disk->open();
        QVERIFY(store.waitForIdle(AwaitMs));
        StoreUnderTest restarted(app, statistics);
        QCOMPARE(restarted.read(QStringLiteral("UNIT_CODE")), QStringLiteral("U5"));
    }

    // A program that starts while another one replaces a store's file leaves that write alone:
    // the web manager, which only reads the tablet's stores, and a writer of the same file alike.
    // The other program's write then puts its bytes in place.
    void anotherProgramsWriteUnderWayIsLeftAlone_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("writes");
        for (const QString &file : { DataFiles::settingsFile, DataFiles::statisticsFile }) {
            QTest::newRow(qPrintable(QStringLiteral("web manager starts, %1").arg(file))) << file << false;
            QTest::newRow(qPrintable(QStringLiteral("writer starts, %1").arg(file))) << file << true;
        }
    }

    void anotherProgramsWriteUnderWayIsLeftAlone()
    {
        QFETCH(QString, file);
        QFETCH(bool, writes);
        QTemporaryDir root;
        const QString tabletDir = root.filePath(QStringLiteral("Vardeon/bin"));
        const QString path = tabletDir + QStringLiteral("/conf/") + file;
        QVERIFY(QDir().mkpath(tabletDir + QStringLiteral("/conf")));
        QVERIFY(writeFileBytes(path, "UNIT_CODE=U1\n"));
        HeldWrite tablet;
        QVERIFY(tablet.start(path, "UNIT_CODE=U2\n"));
        const QString temporary = tablet.temporaryFile();
        QVERIFY(!temporary.isEmpty());
        {
            PlatformPaths::setApplicationDir(
                writes ? tabletDir : root.filePath(QStringLiteral("VardeonWebManager/bin")));
            const QString name = writes ? QString() : QStringLiteral("Vardeon");
            RMUserSettings settings(name);
            EPaperStats stats(EPaperStats::defaultPath(name), QSettings::IniFormat);
            if (writes) {
                settings[QStringLiteral("UNIT_NAME")] = QStringLiteral("Ward 3");
                settings.store();
                stats.setValue(QStringLiteral("UNIT_NAME"), QStringLiteral("Ward 3"));
            } else {
                settings.sync();
                stats.sync();
            }
            QVERIFY(settings.waitForIdle(AwaitMs) && stats.waitForIdle(AwaitMs));
            PlatformPaths::setApplicationDir(QString());
        }
        QVERIFY2(QFile::exists(temporary), "the other program's write under way lost its temporary file");
        QVERIFY2(tablet.finish(), "the other program's write failed");
        QCOMPARE(readFileBytes(path), QByteArray("UNIT_CODE=U2\n"));
    }

    // Before its first write a store removes the temporary files that unfinished writes of its file
    // left (a crash or a power cut ended their program), and nothing else: not a write under way
    // of a running program, not a file that merely looks like a temporary one, not another file's.
    void onlyLeftoversOfEndedWritesAreRemoved_data() { addStoreRows(); }

    void onlyLeftoversOfEndedWritesAreRemoved()
    {
        QFETCH(bool, statistics);
        TempAppDir app;
        const QString conf = app.filePath(QStringLiteral("conf/"));
        QVERIFY(QDir().mkpath(conf));
        const QString path = conf + (statistics ? DataFiles::statisticsFile : DataFiles::settingsFile);
        HeldWrite crashed;
        QVERIFY(crashed.start(path, "UNIT_CODE=U0\n"));
        QVERIFY(crashed.crash());
        const QString leftover = crashed.temporaryFile();
        QVERIFY(!leftover.isEmpty());
        HeldWrite otherFileCrashed;
        QVERIFY(otherFileCrashed.start(conf + QStringLiteral("other.ini"), "x"));
        QVERIFY(otherFileCrashed.crash());
        HeldWrite running;
        QVERIFY(running.start(path, "UNIT_CODE=U9\n"));
        QStringList kept { running.temporaryFile(), otherFileCrashed.temporaryFile() };
        for (const QString &name :
            { QStringLiteral("Vardeon_stats.ini.backup"), QStringLiteral("Vardeon.cbin.backup"),
                QStringLiteral("Vardeon.cbin.a1B2c3"), QStringLiteral("Vardeon_stats.ini.Zz9y8X") }) {
            kept << conf + name;
            QVERIFY(writeFileBytes(conf + name, "kept"));
        }
        LogCapture log;
        {
            StoreUnderTest store(app, statistics);
            store.write(QStringLiteral("UNIT_NAME"), QStringLiteral("Ward 3"));
            QVERIFY(store.waitForIdle(AwaitMs));
        }
        for (const QString &file : kept)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY2(!QFile::exists(leftover), qPrintable(leftover));
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("removed a temporary file an unfinished write left:")), 1);
        QVERIFY(running.finish());
        QCOMPARE(readFileBytes(path), QByteArray("UNIT_CODE=U9\n"));
    }

    // A write that fails while newer values are handed over leaves its place to them: the newest
    // values reach the file, never the failed ones over them.
    void newerValuesWinOverAFailedWrite_data() { addStoreRows(); }

    void newerValuesWinOverAFailedWrite()
    {
        QFETCH(bool, statistics);
        TempAppDir app;
        const auto disk = std::make_shared<GatedReplacer>();
        {
            StoreUnderTest store(app, statistics, disk);
            disk->hold(GatedReplacer::BeforeWrite);
            store.write(QStringLiteral("LOGIN_ATTEMPTS"), QStringLiteral("1"));
            QVERIFY(disk->waitUntilHeld(AwaitMs));
            store.write(QStringLiteral("LOGIN_ATTEMPTS"), QStringLiteral("2"));
            disk->refuse(true);
            disk->open();
            QVERIFY(disk->waitForEnded(1, AwaitMs));
            disk->refuse(false);
            QVERIFY(store.waitForIdle(AwaitMs));
        }
        StoreUnderTest restarted(app, statistics);
        QCOMPARE(restarted.read(QStringLiteral("LOGIN_ATTEMPTS")), QStringLiteral("2"));
    }

    // New bytes handed over while a failed write waits for its next try are written at once, not
    // after that pause (here an hour).
    void newBytesDoNotWaitForAFailedWritesPause()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        const auto disk = std::make_shared<GatedReplacer>();
        const int hourMs = 3600 * 1000;
        LatestFileWriter writer(path, QStringLiteral("the file"), 0600, disk, RetryPauses { hourMs, hourMs });
        disk->refuse(true);
        QCOMPARE(writer.wait(writer.queue("refused"), AwaitMs), LatestFileWriter::Failed);
        disk->refuse(false);
        const LatestFileWriter::Outcome outcome = writer.wait(writer.queue("new"), AwaitMs);
        QVERIFY2(outcome == LatestFileWriter::Written,
            qPrintable(
                QStringLiteral("outcome %1: the new bytes wait for the failed write's pause").arg(outcome)));
        QCOMPARE(readFileBytes(path), QByteArray("new"));
    }

    // stop() returns only once a replacement under way has ended, so the file can be removed
    // right after without a write bringing it back.
    void stopWaitsForAReplacementUnderWay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        const auto disk = std::make_shared<GatedReplacer>();
        LatestFileWriter writer(path, QStringLiteral("the file"), 0600, disk);
        disk->refuse(true);
        writer.queue("new");
        QVERIFY(disk->waitForEnded(1, AwaitMs));
        // The write is tried again, and held once it has begun to replace the file.
        disk->hold(GatedReplacer::Replacing);
        disk->refuse(false);
        QVERIFY(disk->waitUntilHeld(AwaitMs));

        std::atomic<pid_t> caller { 0 };
        std::atomic<bool> returned { false };
        bool idle = false;
        std::thread stopper([&] {
            caller = ::gettid();
            idle = writer.stop();
            returned = true;
        });
        while (!returned && !(caller && isWaiting(caller)))
            QThread::yieldCurrentThread();
        const bool returnedWhileHeld = returned;
        disk->open();
        stopper.join();
        QVERIFY(!returnedWhileHeld);
        QVERIFY(idle);
        QCOMPARE(readFileBytes(path), QByteArray("new"));
        QVERIFY(QFile::remove(path));
        QCOMPARE(writer.queue("later"), quint64(0));
        QVERIFY(writer.waitForIdle(AwaitMs));
        QVERIFY(!QFile::exists(path));
    }

    // Values set from several threads while a write is held up all reach the file: the newest of
    // each is written after the held one.
    void statisticsFromManyThreads()
    {
        TempAppDir app;
        const QString path = app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));
        const auto disk = std::make_shared<GatedReplacer>();
        EPaperStats stats(path, QSettings::IniFormat, nullptr, disk);
        disk->hold(GatedReplacer::BeforeWrite);
        stats.setValue(QStringLiteral("KEY_HELD"), 1);
        QVERIFY(disk->waitUntilHeld(AwaitMs));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t, &stats] {
                for (int i = 0; i < 200; ++i)
                    stats.setValue(QStringLiteral("KEY_%1").arg(t), i);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        disk->open();
        QVERIFY(stats.waitForIdle(AwaitMs));
        EPaperStats reread(path, QSettings::IniFormat);
        QCOMPARE(reread.value(QStringLiteral("KEY_HELD")).toInt(), 1);
        for (int t = 0; t < 4; ++t)
            QCOMPARE(reread.value(QStringLiteral("KEY_%1").arg(t)).toInt(), 199);
    }
};

int main(int argc, char **argv)
{
    if (HeldWrite::isChild(argc, argv))
        return HeldWrite::childMain(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--store-loop") == 0)
        return storeLoop(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
