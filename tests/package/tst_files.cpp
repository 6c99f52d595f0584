/*
 * Tests how FileManager saves and loads plain and encrypted JSON and byte files, reads text,
 * string lists and ink points, and edits JSON array files; it also tests removeFileType and
 * TransactionLock's lock-marker files. Before each test, init creates a fresh temporary app
 * directory with a private data folder. It also creates a settings store holding a device UUID and
 * MAC, published through the global epaper_settings. The encrypted cases check that the stored
 * bytes decrypt with Cipher::data_double_decrypt using exactly that pair. LogCapture records the
 * Qt log so each test can assert which messages a call produced, and FileSizeLimit simulates a
 * full disk.
 */
#include "cipher.h"
#include "filebytes.h"
#include "filemanager.h"
#include "fileops.h"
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

// Device identity that init writes into the settings store. Every encrypted-file check decrypts
// with this exact pair, so the two constants must stay the ones init stores.
const QString Uuid = QStringLiteral("0c5a1d7e-92f4-4b8a-a1e3-55d0f6c2b917");
const QString Mac = QStringLiteral("b8:27:eb:aa:01:02");

// Fixture for the array-file tests; two records built with the same id are equal as whole JSON
// objects, which the insert test relies on.
QJsonObject record(const QString &id)
{
    return QJsonObject { { QStringLiteral("id"), id },
        { QStringLiteral("resident"), QStringLiteral("Ann Example") } };
}

// Makes every write beyond limit bytes fail in this process, as a full disk would.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored first because a write past RLIMIT_FSIZE otherwise raises that signal,
    // which ends the process by default; with it ignored, the write just returns an error. Only
    // the soft limit changes, and the old limits are kept so they can be put back.
    explicit FileSizeLimit(rlim_t limit)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the saved limits when the scope ends, so the checks after the block, and later
    // tests, can write files of any size again.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }

private:
    // Limits in force before the constructor ran.
    rlimit m_previous {};
};

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary app directory; resetting it in cleanup discards every file a test wrote.
    std::unique_ptr<TempAppDir> m_app;
    // Owns the store that epaper_settings points at while a test runs.
    std::unique_ptr<RMUserSettings> m_settings;

    // Resolves a name under the data folder of the temporary app, for example path("facilities")
    // gives <app dir>/data/facilities.
    QString path(const QString &relative) const
    {
        return m_app->filePath(QStringLiteral("data/") + relative);
    }

private slots:
    // QtTest calls this before every test function, and before every data row, so no file or lock
    // marker carries over between cases.
    void init()
    {
        m_app = std::make_unique<TempAppDir>();
        QVERIFY(makePrivateDirectory(m_app->filePath(QStringLiteral("data"))));
        m_settings = std::make_unique<RMUserSettings>();
        (*m_settings)[SETTINGS_KEYS_TO_STR.value(UUID_CODE)] = Uuid;
        (*m_settings)[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)] = Mac;
        // Publishes the store globally; the encrypting code paths find the key only through this
        // pointer.
        epaper_settings = m_settings.get();
    }

    // The global pointer is cleared before the store is destroyed, so nothing can see a dangling
    // pointer between the two steps.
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

    // saveJson appends the suffix argument to the name, which is why the file is read back as
    // facilities.jbin. The non-ASCII facility name checks that text survives UTF-8 both ways.
    void jsonRoundTrip()
    {
        QFETCH(bool, encrypted);
        const QJsonDocument document(
            QJsonObject { { QStringLiteral("facility"), QString::fromUtf8("Zo\xc3\xab House") },
                { QStringLiteral("units"), 3 } });
        QVERIFY(FileManager::saveJson(
            document, path(QStringLiteral("facilities")), encrypted, QStringLiteral(".jbin")));
        const QByteArray stored = readFileBytes(path(QStringLiteral("facilities.jbin")));
        if (encrypted) {
            // Base64 text only, holding the compact JSON.
            QVERIFY(!stored.contains('{'));
            QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, stored), document.toJson(QJsonDocument::Compact));
        } else {
            QCOMPARE(stored, document.toJson(QJsonDocument::Indented));
        }
        QCOMPARE(FileManager::loadJson(path(QStringLiteral("facilities.jbin")), encrypted), document);
        // Owner, group and others (Qt's "user" bits repeat the owner's for the current user).
        QCOMPARE(int(QFileInfo(path(QStringLiteral("facilities.jbin"))).permissions() & 0x7077), 0x6000);
    }

    void loadJsonFailures()
    {
        LogCapture log;
        QVERIFY(FileManager::loadJson(path(QStringLiteral("missing.jbin")), true).isNull());
        QCOMPARE(log.count(QtWarningMsg,
                     QStringLiteral("file can not be opened: ") + path(QStringLiteral("missing.jbin"))),
            1);

        log.clear();
        QVERIFY(writeFileBytes(path(QStringLiteral("broken.json")), "{\"a\":"));
        QVERIFY(FileManager::loadJson(path(QStringLiteral("broken.json")), false).isNull());
        QVERIFY(log.messages().isEmpty());

        // Another device's key: authentication fails, the document reads as missing.
        QVERIFY(writeFileBytes(path(QStringLiteral("foreign.jbin")),
            Cipher::data_double_encrypt(Uuid, QStringLiteral("other-mac"), "{\"a\":1}")));
        QVERIFY(FileManager::loadJson(path(QStringLiteral("foreign.jbin")), true).isNull());
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Decryption authentication failed")), 1);
    }

    // The first save creates a small valid file, so the test can prove that the refused save
    // leaves it untouched. Called without a suffix, saveJson writes to the given name as it
    // stands.
    void refusedEncryptionKeepsTheOldFile()
    {
        QVERIFY(
            FileManager::saveJson(QJsonDocument(QJsonArray { 1 }), path(QStringLiteral("big.jbin")), true));
        const QByteArray before = readFileBytes(path(QStringLiteral("big.jbin")));
        LogCapture log;
        // Compact JSON of 3,500,000+ bytes: its encrypted form could never be read back.
        const QJsonDocument tooBig(QJsonArray { QString(3500000, QLatin1Char('x')) });
        QVERIFY(!FileManager::saveJson(tooBig, path(QStringLiteral("big.jbin")), true));
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("requesting encryption for data with length=")), 1);
        QCOMPARE(readFileBytes(path(QStringLiteral("big.jbin"))), before);
    }

    // The parent folders do not exist, so no file can be opened. saveJson and saveFile both return
    // false and both log the same "can not be created" warning, which is why the count goes from 1
    // to 2. saveFile logs its info line before it tries to create the file.
    void writesThatCannotStartFail()
    {
        LogCapture log;
        const QString nowhere = path(QStringLiteral("no/such/folder/orders"));
        QVERIFY(
            !FileManager::saveJson(QJsonDocument(QJsonObject()), nowhere, false, QStringLiteral(".jbin")));
        QCOMPARE(log.count(QtWarningMsg, nowhere + QStringLiteral(" file can not be created")), 1);
        QVERIFY(!FileManager::saveFile("x", nowhere, false));
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Saving data to file: ") + nowhere), 1);
        QCOMPARE(log.count(QtWarningMsg, nowhere + QStringLiteral(" file can not be created")), 2);
    }

    // A full disk is not reported as a saved file, and the old file stays whole.
    void fullDiskIsAFailure()
    {
        // Both original files are 1000 bytes, written before the limit applies.
        const QByteArray old(1000, 'o');
        QVERIFY(writeFileBytes(path(QStringLiteral("order.sbin")), old));
        QVERIFY(writeFileBytes(path(QStringLiteral("order.jbin")), old));
        LogCapture log;
        {
            FileSizeLimit limit(8192);
            QVERIFY(
                !FileManager::saveFile(QByteArray(20000, 'n'), path(QStringLiteral("order.sbin")), false));
            QVERIFY(!FileManager::saveJson(QJsonDocument(QJsonArray { QString(20000, QLatin1Char('n')) }),
                path(QStringLiteral("order.jbin")), false));
            QVERIFY(FileManager::saveFile(QByteArray(100, 's'), path(QStringLiteral("small.sbin")), false));
        }
        // Both refused writes are reported the same way, whether they came from saveFile or
        // saveJson.
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("file can not be written")), 2);
        QCOMPARE(readFileBytes(path(QStringLiteral("order.sbin"))), old);
        QCOMPARE(readFileBytes(path(QStringLiteral("order.jbin"))), old);
        // QDir built from a path sorts by name by default, so the expected list is alphabetical;
        // path("") names the data folder itself.
        QCOMPARE(QDir(path(QStringLiteral(""))).entryList(QDir::Files),
            (QStringList { QStringLiteral("order.jbin"), QStringLiteral("order.sbin"),
                QStringLiteral("small.sbin") })); // no temporary file left
    }

    void saveFileWritesBytes_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }

    // saveFile keeps the name exactly as given. When encrypted, it stores the encryption of the
    // exact input bytes, and readFile returns them decoded as UTF-8.
    void saveFileWritesBytes()
    {
        QFETCH(bool, encrypted);
        const QByteArray data("3,4,5;6,7,8;\n");
        QVERIFY(FileManager::saveFile(data, path(QStringLiteral("ink.swbin")), encrypted));
        const QByteArray stored = readFileBytes(path(QStringLiteral("ink.swbin")));
        QCOMPARE(encrypted ? Cipher::data_double_decrypt(Uuid, Mac, stored) : stored, data);
        QCOMPARE(
            FileManager::readFile(path(QStringLiteral("ink.swbin")), encrypted), QString::fromUtf8(data));
    }

    void readFileAndRemoval_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("removed");
        QTest::newRow("plain") << QByteArray("queue\n") << false << "queue\n" << true;
        // Reading stops at the first zero byte, so five stored bytes give the two-character text
        // "ab".
        QTest::newRow("up to a zero byte") << QByteArray("ab\0cd", 5) << false << "ab" << true;
        // An empty file asked to be decrypted reads as empty text and is still removed.
        QTest::newRow("empty file") << QByteArray() << true << "" << true;
        QTest::newRow("encrypted") << Cipher::data_double_encrypt(Uuid, Mac, "pin") << true << "pin" << true;
        // Not readable with this device's key: kept, so nothing is lost.
        QTest::newRow("foreign key") << Cipher::data_double_encrypt(Uuid, QStringLiteral("x"), "pin") << true
                                     << QStringLiteral("") << false;
        // Bytes that were never encrypted fail to decrypt like a foreign key: empty text, and the
        // file stays.
        QTest::newRow("damaged") << QByteArray("not a sealed file") << true << "" << false;
    }

    void readFileAndRemoval()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, decrypt);
        QFETCH(QString, text);
        QFETCH(bool, removed);
        QVERIFY(writeFileBytes(path(QStringLiteral("cmd.jbin")), stored));
        QCOMPARE(FileManager::readFile(path(QStringLiteral("cmd.jbin")), decrypt, false), text);
        QVERIFY(QFile::exists(path(QStringLiteral("cmd.jbin"))));
        QCOMPARE(FileManager::readFile(path(QStringLiteral("cmd.jbin")), decrypt, true), text);
        QCOMPARE(!QFile::exists(path(QStringLiteral("cmd.jbin"))), removed);
    }

    // An empty path or an absent file gives empty text without any log message. A directory cannot
    // be opened as a file, so it gives a warning, and it survives even though removal was
    // requested.
    void readFileOfMissingOrUnopenable()
    {
        LogCapture log;
        QVERIFY(FileManager::readFile(QString(), false).isEmpty());
        QVERIFY(FileManager::readFile(path(QStringLiteral("absent")), true, true).isEmpty());
        QVERIFY(log.messages().isEmpty());
        QVERIFY(QDir().mkpath(path(QStringLiteral("a-folder"))));
        QVERIFY(FileManager::readFile(path(QStringLiteral("a-folder")), false, true).isEmpty());
        QCOMPARE(log.count(QtWarningMsg,
                     QStringLiteral("Can not open the file ") + path(QStringLiteral("a-folder"))
                         + QStringLiteral(" for reading")),
            1);
        QVERIFY(QFileInfo(path(QStringLiteral("a-folder"))).isDir());
    }

    // Blank lines are dropped and a trailing carriage return is trimmed, so five lines give three
    // names. Passing true deletes the file after reading, and a missing file yields an empty list
    // silently.
    void stringLists()
    {
        QVERIFY(writeFileBytes(path(QStringLiteral("ssids.txt")), "HomeNet\n\nCare Wing 2\r\n\nGuest\n"));
        QCOMPARE(FileManager::readStringListFromFile(path(QStringLiteral("ssids.txt")), false),
            (QStringList {
                QStringLiteral("HomeNet"), QStringLiteral("Care Wing 2"), QStringLiteral("Guest") }));
        QVERIFY(QFile::exists(path(QStringLiteral("ssids.txt"))));
        QCOMPARE(FileManager::readStringListFromFile(path(QStringLiteral("ssids.txt")), true).size(), 3);
        QVERIFY(!QFile::exists(path(QStringLiteral("ssids.txt"))));
        LogCapture log;
        QVERIFY(FileManager::readStringListFromFile(path(QStringLiteral("ssids.txt")), false).isEmpty());
        QVERIFY(log.messages().isEmpty());
    }

    void encryptDataUsesTheDeviceKey()
    {
        // Empty input returns empty output rather than an encryption of nothing.
        QVERIFY(FileManager::encryptData(QByteArray()).isEmpty());
        const QByteArray sealed = FileManager::encryptData("root secret");
        QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, sealed), QByteArray("root secret"));
    }

    // With no store published there is no key. The encrypted save fails before creating any file,
    // and encryptData returns empty; each logs a warning. m_settings still owns the store, so
    // cleanup frees it as usual.
    void withoutSettingsStoreNothingIsEncrypted()
    {
        epaper_settings = nullptr;
        LogCapture log;
        QVERIFY(!FileManager::saveFile("care data", path(QStringLiteral("x.jbin")), true));
        QVERIFY(!QFile::exists(path(QStringLiteral("x.jbin"))));
        QVERIFY(FileManager::encryptData("care data").isEmpty());
        QVERIFY(log.count(QtWarningMsg, QStringLiteral("no settings store")) >= 2);
        // Plain files do not need the key.
        QVERIFY(FileManager::saveFile("plain", path(QStringLiteral("p.txt")), false));
    }

    // The expected ink is the file_data of the last element of responseData.patientMetadata. An
    // empty array, a missing key or a non-object root gives empty text.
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
        // The raw JSON bytes are encrypted with saveFile, so readInkPointsFromFile is tested on
        // the decrypting path.
        QVERIFY(FileManager::saveFile(json, path(QStringLiteral("page.jbin")), true));
        QCOMPARE(FileManager::readInkPointsFromFile(path(QStringLiteral("page.jbin")), true), ink);
        QCOMPARE(FileManager::readInkPointsFromFile(path(QStringLiteral("absent.jbin")), true), QString());
    }

    // Inserting an object equal to one already stored keeps a single copy and leaves the order [1,
    // 2] unchanged, yet the stored bytes still change, so the file is rewritten every time.
    void arrayFileInsert()
    {
        const QString file = path(QStringLiteral("archive.ajbin"));
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(file, record(QStringLiteral("1")), true));
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(file, record(QStringLiteral("2")), true));
        const QByteArray before = readFileBytes(file);
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(
            file, record(QStringLiteral("1")), true)); // equal: one copy kept
        QVERIFY(readFileBytes(file) != before); // but written again
        QCOMPARE(FileManager::loadJson(file, true).array(),
            (QJsonArray { record(QStringLiteral("1")), record(QStringLiteral("2")) }));

        // A file that does not hold an array is replaced by a one-element array.
        QVERIFY(writeFileBytes(path(QStringLiteral("odd.jbin")), "{\"x\":1}"));
        // The odd file is plain, so the insert is called without encryption and reads the existing
        // object as not an array.
        QVERIFY(FileManager::insertObjIntoJsonArrayFile(
            path(QStringLiteral("odd.jbin")), record(QStringLiteral("3")), false));
        QCOMPARE(FileManager::loadJson(path(QStringLiteral("odd.jbin")), false).array(),
            QJsonArray { record(QStringLiteral("3")) });
    }

    void arrayFileRemove()
    {
        const QString file = path(QStringLiteral("pending.ajbin"));
        // The third object equals the first, so the file holds two string ids, "1" and "2", before
        // the numeric one is added.
        for (const QString id : { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1") })
            FileManager::insertObjIntoJsonArrayFile(file,
                QJsonObject {
                    { QStringLiteral("id"), id }, { QStringLiteral("n"), id + QStringLiteral("x") } },
                true);
        FileManager::insertObjIntoJsonArrayFile(file, QJsonObject { { QStringLiteral("id"), 1 } }, true);
        // Matching compares text: the string id "1" is removed, but the object whose id is the
        // number 1 survives.
        FileManager::removeObjectFromJsonArrayFile(file, QStringLiteral("1"), true, QStringLiteral("id"));
        QCOMPARE(FileManager::loadJson(file, true).array(),
            (QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("2") },
                              { QStringLiteral("n"), QStringLiteral("2x") } },
                QJsonObject { { QStringLiteral("id"), 1 } } }));

        LogCapture log;
        FileManager::removeObjectFromJsonArrayFile(file, QStringLiteral("2"), true, QStringLiteral("id"));
        FileManager::removeObjectFromJsonArrayFile(
            file, QStringLiteral(""), true, QStringLiteral("id")); // {"id":1} reads as no text
        // Once the last object is removed, the file is deleted rather than left holding an empty
        // array, and the deletion is logged once.
        QVERIFY(!QFile::exists(file));
        QCOMPARE(log.count(QtInfoMsg,
                     QStringLiteral("file removed: ") + file + QStringLiteral(" with result true")),
            1);
        log.clear();
        FileManager::removeObjectFromJsonArrayFile(file, QStringLiteral("2"), true, QStringLiteral("id"));
        QVERIFY(log.messages().isEmpty());
        QVERIFY(!QFile::exists(file));
    }

    // Books are matched by bookCover.book_no; as with the generic remover, deleting the last book
    // deletes the file.
    void admissionBookRemoval()
    {
        const QString file = path(QStringLiteral("archivedBooks.ajbin"));
        auto book = [](const QString &number) {
            return QJsonObject { { QStringLiteral("bookCover"),
                                     QJsonObject { { QStringLiteral("book_no"), number } } },
                { QStringLiteral("bookData"), QJsonArray() } };
        };
        FileManager::insertObjIntoJsonArrayFile(file, book(QStringLiteral("B-1")), true);
        FileManager::insertObjIntoJsonArrayFile(file, book(QStringLiteral("B-2")), true);
        FileManager::removeArchivedAdmissionBookFromJsonArrayFile(file, QStringLiteral("B-1"), true);
        QCOMPARE(FileManager::loadJson(file, true).array(), QJsonArray { book(QStringLiteral("B-2")) });

        LogCapture log;
        FileManager::removeArchivedAdmissionBookFromJsonArrayFile(file, QStringLiteral("B-2"), true);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(log.count(QtInfoMsg,
                     QStringLiteral("file removed: ") + file + QStringLiteral(" with result true")),
            1);

        // A missing file: the load warns, and no file is created.
        log.clear();
        FileManager::removeArchivedAdmissionBookFromJsonArrayFile(file, QStringLiteral("B-2"), true);
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("file can not be opened: ") + file), 1);
        QVERIFY(!QFile::exists(file));
    }

    // Only files whose suffix is exactly "bin" go: c.jbin and d.bin.keep stay. The call returns
    // true if at least one file was removed, logging each removal, and false when nothing matched
    // or the directory is missing.
    void removeFileTypeDeletesOnlyThatSuffix()
    {
        QTemporaryDir dir;
        for (const QString &name : { QStringLiteral("a.bin"), QStringLiteral("b.bin"),
                 QStringLiteral("c.jbin"), QStringLiteral("d.bin.keep") })
            QVERIFY(writeFileBytes(dir.path() + QStringLiteral("/") + name, "x"));
        LogCapture log;
        QVERIFY(removeFileType(dir.path(), QStringLiteral("bin")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
            (QStringList { QStringLiteral("c.jbin"), QStringLiteral("d.bin.keep") }));
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("file type removed:")), 2);
        QVERIFY(!removeFileType(dir.path(), QStringLiteral("png"))); // nothing matched
        QVERIFY(!removeFileType(dir.path() + QStringLiteral("/missing"), QStringLiteral("bin")));
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("the directory path is not exist")), 1);
    }

    // The marker is the target path plus ".lock" and is created empty. The order file itself is
    // never created, so locking does not need the target to exist, only its folder.
    void transactionMarkers()
    {
        const QString order = path(QStringLiteral("prescriptionOrders/P1_2024.sbin"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("prescriptionOrders"))));
        const QString marker = order + QStringLiteral(".lock");
        LogCapture log;
        QVERIFY(!TransactionLock::isLocked(order));
        QVERIFY(TransactionLock::tryLock(order));
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Transaction locked successfully: ") + marker), 1);
        QVERIFY(TransactionLock::isLocked(order));
        QCOMPARE(readFileBytes(marker), QByteArray());

        log.clear();
        // Locking a path whose marker already exists counts as success and writes no log.
        QVERIFY(TransactionLock::tryLock(order)); // already marked: true, silently
        QVERIFY(log.messages().isEmpty());

        QVERIFY(TransactionLock::tryUnlock(order));
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Transaction unlocked successfully: ") + marker), 1);
        // A second unlock finds no marker, so it returns false and logs at info level, not as a
        // warning.
        QVERIFY(!TransactionLock::tryUnlock(order));
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Unable to unlock transaction: ") + marker), 1);
        QVERIFY(!TransactionLock::isLocked(order));

        // The folder is missing, so the marker cannot be created; the warning names the marker
        // path, not the target.
        QVERIFY(!TransactionLock::tryLock(path(QStringLiteral("missing/x.png"))));
        QCOMPARE(log.count(QtWarningMsg,
                     QStringLiteral("Unable to create transaction lock for file: ")
                         + path(QStringLiteral("missing/x.png.lock"))),
            1);
    }

    // unLockAllFiles removes markers whose suffix is "lock" in any letter case, leaves other
    // files, and logs each release. A folder that does not exist is skipped without any message.
    void unlockAllMarkersOfAFolder()
    {
        const QString folder = path(QStringLiteral("printQueue"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFileBytes(folder + QStringLiteral("/page1.png"), "png"));
        QVERIFY(writeFileBytes(folder + QStringLiteral("/page1.png.lock"), ""));
        QVERIFY(writeFileBytes(folder + QStringLiteral("/page2.png.LOCK"), ""));
        LogCapture log;
        TransactionLock::unLockAllFiles(folder);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("page1.png") });
        QCOMPARE(log.count(QtInfoMsg,
                     QStringLiteral("lock released on file ") + folder + QStringLiteral("/page1.png.lock")),
            1);
        QCOMPARE(log.count(QtInfoMsg,
                     QStringLiteral("lock released on file ") + folder + QStringLiteral("/page2.png.LOCK")),
            1);
        log.clear();
        TransactionLock::unLockAllFiles(path(QStringLiteral("commandQueue")));
        QVERIFY(log.messages().isEmpty());
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
