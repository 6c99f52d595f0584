#include "cipher.h"
#include "filebytes.h"
#include "filemanager.h"
#include "logcapture.h"
#include "rmusersettings.h"
#include "tempappdir.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

const QString Uuid = QStringLiteral("0c5a1d7e-92f4-4b8a-a1e3-55d0f6c2b917");
const QString Mac = QStringLiteral("b8:27:eb:aa:01:02");

QJsonObject record(const QString &id)
{
    return QJsonObject { { "id", id }, { "resident", "Ann Example" } };
}

// Makes every write beyond limit bytes fail in this process, as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }

private:
    rlimit m_previous {};
};

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<RMUserSettings> m_settings;

    QString path(const QString &relative) const { return m_app->filePath("data/" + relative); }

private slots:
    void init()
    {
        m_app = std::make_unique<TempAppDir>();
        QVERIFY(makePrivateDirectory(m_app->filePath("data")));
        m_settings = std::make_unique<RMUserSettings>();
        (*m_settings)[SETTINGS_KEYS_TO_STR.value(UUID_CODE)] = Uuid;
        (*m_settings)[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)] = Mac;
        epaper_settings = m_settings.get();
    }

    void cleanup()
    {
        epaper_settings = nullptr;
        m_settings.reset();
        m_app.reset();
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }

    void jsonRoundTrip()
    {
        QFETCH(bool, encrypted);
        const QJsonDocument document(
            QJsonObject { { "facility", QString::fromUtf8("Zo\xc3\xab House") }, { "units", 3 } });
        QVERIFY(FileManager::saveJson(document, path("facilities"), encrypted, ".jbin"));
        const QByteArray stored = readFileBytes(path("facilities.jbin"));
        if (encrypted) {
            // Base64 text only, holding the compact JSON.
            QVERIFY(!stored.contains('{'));
            QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, stored), document.toJson(QJsonDocument::Compact));
        } else {
            QCOMPARE(stored, document.toJson(QJsonDocument::Indented));
        }
        QCOMPARE(FileManager::loadJson(path("facilities.jbin"), encrypted), document);
        // Owner, group and others (Qt's "user" bits repeat the owner's for the current user).
        QCOMPARE(int(QFileInfo(path("facilities.jbin")).permissions() & 0x7077), 0x6000);
    }

    void loadJsonFailures()
    {
        LogCapture log;
        QVERIFY(FileManager::loadJson(path("missing.jbin"), true).isNull());
        QCOMPARE(log.count(QtWarningMsg, "file can not be opened: " + path("missing.jbin")), 1);

        log.clear();
        QVERIFY(writeFileBytes(path("broken.json"), "{\"a\":"));
        QVERIFY(FileManager::loadJson(path("broken.json"), false).isNull());
        QVERIFY(log.messages().isEmpty());

        // Another device's key: authentication fails, the document reads as missing.
        QVERIFY(writeFileBytes(
            path("foreign.jbin"), Cipher::data_double_encrypt(Uuid, "other-mac", "{\"a\":1}")));
        QVERIFY(FileManager::loadJson(path("foreign.jbin"), true).isNull());
        QCOMPARE(log.count(QtWarningMsg, "Decryption authentication failed"), 1);
    }

    void refusedEncryptionKeepsTheOldFile()
    {
        QVERIFY(FileManager::saveJson(QJsonDocument(QJsonArray { 1 }), path("big.jbin"), true));
        const QByteArray before = readFileBytes(path("big.jbin"));
        LogCapture log;
        // Compact JSON of 3,500,000+ bytes: its encrypted form could never be read back.
        const QJsonDocument tooBig(QJsonArray { QString(3500000, QLatin1Char('x')) });
        QVERIFY(!FileManager::saveJson(tooBig, path("big.jbin"), true));
        QCOMPARE(log.count(QtCriticalMsg, "requesting encryption for data with length="), 1);
        QCOMPARE(readFileBytes(path("big.jbin")), before);
    }

    void writesThatCannotStartFail()
    {
        LogCapture log;
        const QString nowhere = path("no/such/folder/orders");
        QVERIFY(!FileManager::saveJson(QJsonDocument(QJsonObject()), nowhere, false, ".jbin"));
        QCOMPARE(log.count(QtWarningMsg, nowhere + " file can not be created"), 1);
        QVERIFY(!FileManager::saveFile("x", nowhere, false));
        QCOMPARE(log.count(QtInfoMsg, "Saving data to file: " + nowhere), 1);
        QCOMPARE(log.count(QtWarningMsg, nowhere + " file can not be created"), 2);
    }

    // A full disk is not reported as a saved file, and the old file stays whole.
    void fullDiskIsAFailure()
    {
        const QByteArray old(1000, 'o');
        QVERIFY(writeFileBytes(path("order.sbin"), old));
        QVERIFY(writeFileBytes(path("order.jbin"), old));
        LogCapture log;
        {
            FileSizeLimit limit(8192);
            QVERIFY(!FileManager::saveFile(QByteArray(20000, 'n'), path("order.sbin"), false));
            QVERIFY(!FileManager::saveJson(
                QJsonDocument(QJsonArray { QString(20000, 'n') }), path("order.jbin"), false));
            QVERIFY(FileManager::saveFile(QByteArray(100, 's'), path("small.sbin"), false));
        }
        QCOMPARE(log.count(QtWarningMsg, "file can not be written"), 2);
        QCOMPARE(readFileBytes(path("order.sbin")), old);
        QCOMPARE(readFileBytes(path("order.jbin")), old);
        QCOMPARE(QDir(path("")).entryList(QDir::Files),
            (QStringList { "order.jbin", "order.sbin", "small.sbin" })); // no temporary file left
    }

    void saveFileWritesBytes_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }

    void saveFileWritesBytes()
    {
        QFETCH(bool, encrypted);
        const QByteArray data("3,4,5;6,7,8;\n");
        QVERIFY(FileManager::saveFile(data, path("ink.swbin"), encrypted));
        const QByteArray stored = readFileBytes(path("ink.swbin"));
        QCOMPARE(encrypted ? Cipher::data_double_decrypt(Uuid, Mac, stored) : stored, data);
        QCOMPARE(FileManager::readFile(path("ink.swbin"), encrypted), QString::fromUtf8(data));
    }

    void readFileAndRemoval_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("removed");
        QTest::newRow("plain") << QByteArray("queue\n") << false << "queue\n" << true;
        QTest::newRow("up to a zero byte") << QByteArray("ab\0cd", 5) << false << "ab" << true;
        QTest::newRow("empty file") << QByteArray() << true << "" << true;
        QTest::newRow("encrypted") << Cipher::data_double_encrypt(Uuid, Mac, "pin") << true << "pin" << true;
        // Not readable with this device's key: kept, so nothing is lost.
        QTest::newRow("foreign key") << Cipher::data_double_encrypt(Uuid, "x", "pin") << true << "" << false;
        QTest::newRow("damaged") << QByteArray("not a sealed file") << true << "" << false;
    }

    void readFileAndRemoval()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, decrypt);
        QFETCH(QString, text);
        QFETCH(bool, removed);
        QVERIFY(writeFileBytes(path("cmd.jbin"), stored));
        QCOMPARE(FileManager::readFile(path("cmd.jbin"), decrypt, false), text);
        QVERIFY(QFile::exists(path("cmd.jbin")));
        QCOMPARE(FileManager::readFile(path("cmd.jbin"), decrypt, true), text);
        QCOMPARE(!QFile::exists(path("cmd.jbin")), removed);
    }

    void readFileOfMissingOrUnopenable()
    {
        LogCapture log;
        QVERIFY(FileManager::readFile(QString(), false).isEmpty());
        QVERIFY(FileManager::readFile(path("absent"), true, true).isEmpty());
        QVERIFY(log.messages().isEmpty());
        QVERIFY(QDir().mkpath(path("a-folder")));
        QVERIFY(FileManager::readFile(path("a-folder"), false, true).isEmpty());
        QCOMPARE(log.count(QtWarningMsg, "Can not open the file " + path("a-folder") + " for reading"), 1);
        QVERIFY(QFileInfo(path("a-folder")).isDir());
    }

    void stringLists()
    {
        QVERIFY(writeFileBytes(path("ssids.txt"), "HomeNet\n\nCare Wing 2\r\n\nGuest\n"));
        QCOMPARE(FileManager::readStringListFromFile(path("ssids.txt"), false),
            (QStringList { "HomeNet", "Care Wing 2", "Guest" }));
        QVERIFY(QFile::exists(path("ssids.txt")));
        QCOMPARE(FileManager::readStringListFromFile(path("ssids.txt"), true).size(), 3);
        QVERIFY(!QFile::exists(path("ssids.txt")));
        LogCapture log;
        QVERIFY(FileManager::readStringListFromFile(path("ssids.txt"), false).isEmpty());
        QVERIFY(log.messages().isEmpty());
    }

    void encryptDataUsesTheDeviceKey()
    {
        QVERIFY(FileManager::encryptData(QByteArray()).isEmpty());
        const QByteArray sealed = FileManager::encryptData("root secret");
        QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, sealed), QByteArray("root secret"));
    }

    void withoutSettingsStoreNothingIsEncrypted()
    {
        epaper_settings = nullptr;
        LogCapture log;
        QVERIFY(!FileManager::saveFile("care data", path("x.jbin"), true));
        QVERIFY(!QFile::exists(path("x.jbin")));
        QVERIFY(FileManager::encryptData("care data").isEmpty());
        QVERIFY(log.count(QtWarningMsg, "no settings store") >= 2);
        // Plain files do not need the key.
        QVERIFY(FileManager::saveFile("plain", path("p.txt"), false));
    }

    void inkPoints_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("ink");
        QTest::newRow("last of two") << QByteArray(
            R"({"responseData":{"patientMetadata":[{"file_data":"1,2;"},
                                                   {"file_data":"3,4;"}]}})")
                                     << "3,4;";
        QTest::newRow("empty array") << QByteArray(R"({"responseData":{"patientMetadata":[]}})") << "";
        QTest::newRow("no metadata") << QByteArray(R"({"responseData":{}})") << "";
        QTest::newRow("not an object") << QByteArray("[1]") << "";
    }

    void inkPoints()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, ink);
        QVERIFY(FileManager::saveFile(json, path("page.jbin"), true));
        QCOMPARE(FileManager::readInkPointsFromFile(path("page.jbin"), true), ink);
        QCOMPARE(FileManager::readInkPointsFromFile(path("absent.jbin"), true), QString());
    }

    void arrayFileInsert()
    {
        const QString file = path("archive.ajbin");
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(file, record("1"), true));
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(file, record("2"), true));
        const QByteArray before = readFileBytes(file);
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(file, record("1"), true)); // equal: one copy kept
        QVERIFY(readFileBytes(file) != before); // but written again
        QCOMPARE(FileManager::loadJson(file, true).array(), (QJsonArray { record("1"), record("2") }));

        // A file that does not hold an array is replaced by a one-element array.
        QVERIFY(writeFileBytes(path("odd.jbin"), "{\"x\":1}"));
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(path("odd.jbin"), record("3"), false));
        QCOMPARE(FileManager::loadJson(path("odd.jbin"), false).array(), QJsonArray { record("3") });
    }

    void arrayFileRemove()
    {
        const QString file = path("pending.ajbin");
        for (const QString id : { "1", "2", "1" })
            FileManager::insertObjIntoJsonArrayFile(
                file, QJsonObject { { "id", id }, { "n", id + "x" } }, true);
        FileManager::insertObjIntoJsonArrayFile(file, QJsonObject { { "id", 1 } }, true);
        FileManager::removeObjectFromJsonArrayFile(file, "1", true, "id");
        QCOMPARE(FileManager::loadJson(file, true).array(),
            (QJsonArray { QJsonObject { { "id", "2" }, { "n", "2x" } }, QJsonObject { { "id", 1 } } }));

        LogCapture log;
        FileManager::removeObjectFromJsonArrayFile(file, "2", true, "id");
        FileManager::removeObjectFromJsonArrayFile(file, "", true, "id"); // {"id":1} reads as no text
        QVERIFY(!QFile::exists(file));
        QCOMPARE(log.count(QtInfoMsg, "file removed: " + file + " with result true"), 1);
        log.clear();
        FileManager::removeObjectFromJsonArrayFile(file, "2", true, "id");
        QVERIFY(log.messages().isEmpty());
        QVERIFY(!QFile::exists(file));
    }

    void admissionBookRemoval()
    {
        const QString file = path("archivedBooks.ajbin");
        auto book = [](const QString &number) {
            return QJsonObject { { "bookCover", QJsonObject { { "book_no", number } } },
                { "bookData", QJsonArray() } };
        };
        FileManager::insertObjIntoJsonArrayFile(file, book("B-1"), true);
        FileManager::insertObjIntoJsonArrayFile(file, book("B-2"), true);
        FileManager::removeArchivedAdmissionBookFromJsonArrayFile(file, "B-1", true);
        QCOMPARE(FileManager::loadJson(file, true).array(), QJsonArray { book("B-2") });

        LogCapture log;
        FileManager::removeArchivedAdmissionBookFromJsonArrayFile(file, "B-2", true);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(log.count(QtInfoMsg, "file removed: " + file + " with result true"), 1);

        // A missing file: the load warns, and no file is created.
        log.clear();
        FileManager::removeArchivedAdmissionBookFromJsonArrayFile(file, "B-2", true);
        QCOMPARE(log.count(QtWarningMsg, "file can not be opened: " + file), 1);
        QVERIFY(!QFile::exists(file));
    }

    void transactionMarkers()
    {
        const QString order = path("prescriptionOrders/P1_2024.sbin");
        QVERIFY(QDir().mkpath(path("prescriptionOrders")));
        const QString marker = order + ".lock";
        LogCapture log;
        QVERIFY(!TransactionLock::isLocked(order));
        QVERIFY(TransactionLock::tryLock(order));
        QCOMPARE(log.count(QtInfoMsg, "Transaction locked successfully: " + marker), 1);
        QVERIFY(TransactionLock::isLocked(order));
        QCOMPARE(readFileBytes(marker), QByteArray());

        log.clear();
        QVERIFY(TransactionLock::tryLock(order)); // already marked: true, silently
        QVERIFY(log.messages().isEmpty());

        QVERIFY(TransactionLock::tryUnlock(order));
        QCOMPARE(log.count(QtInfoMsg, "Transaction unlocked successfully: " + marker), 1);
        QVERIFY(!TransactionLock::tryUnlock(order));
        QCOMPARE(log.count(QtInfoMsg, "Unable to unlock transaction: " + marker), 1);
        QVERIFY(!TransactionLock::isLocked(order));

        QVERIFY(!TransactionLock::tryLock(path("missing/x.png")));
        QCOMPARE(log.count(QtWarningMsg,
                     "Unable to create transaction lock for file: " + path("missing/x.png.lock")),
            1);
    }

    void unlockAllMarkersOfAFolder()
    {
        const QString folder = path("printQueue");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFileBytes(folder + "/page1.png", "png"));
        QVERIFY(writeFileBytes(folder + "/page1.png.lock", ""));
        QVERIFY(writeFileBytes(folder + "/page2.png.LOCK", ""));
        LogCapture log;
        TransactionLock::unLockAllFiles(folder);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { "page1.png" });
        QCOMPARE(log.count(QtInfoMsg, "lock released on file " + folder + "/page1.png.lock"), 1);
        QCOMPARE(log.count(QtInfoMsg, "lock released on file " + folder + "/page2.png.LOCK"), 1);
        log.clear();
        TransactionLock::unLockAllFiles(path("commandQueue"));
        QVERIFY(log.messages().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
