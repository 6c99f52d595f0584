/*
 * Reads and writes the program's data files, optionally sealed with the device-bound cipher, and
 * keeps marker files that flag a file as being in transfer. Every encrypted read or write fetches
 * the UUID and Wi-Fi MAC from the global settings store at call time and passes them to Cipher. An
 * empty result from Cipher therefore means a refusal or a failed authentication. Writes go through
 * DurableFile, which replaces a file only once its new content is on the disk. The JSON-array
 * helpers load a whole array, change it in memory and save it back.
 */
#include "filemanager.h"

#include "cipher.h"
#include "durablefile.h"
#include "rmusersettings.h"
#include "vocabulary.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>
#include <QTextStream>

FileManager *FileManager::_instance = nullptr;

namespace {

// valid is false only when there is no settings store. Empty UUID or MAC texts still count as
// valid and yield a key.
struct DeviceKey
{
    bool valid = false;
    QString uuid;
    QString mac;
};

DeviceKey deviceKey()
{
    DeviceKey key;
    if (!epaper_settings) {
        qWarning() << "FileManager: no settings store, the device key is unknown";
        return key;
    }
    // Read anew on every call, so a changed UUID or MAC takes effect for the next encryption or
    // decryption.
    key.uuid = (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(UUID_CODE)];
    key.mac = (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)];
    key.valid = true;
    return key;
}

QByteArray encrypt(const QByteArray &plain)
{
    const DeviceKey key = deviceKey();
    // Without a settings store the result is empty, which callers treat like a refused encryption.
    return key.valid ? Cipher::data_double_encrypt(key.uuid, key.mac, plain) : QByteArray();
}

QByteArray decrypt(const QByteArray &sealed)
{
    const DeviceKey key = deviceKey();
    return key.valid ? Cipher::data_double_decrypt(key.uuid, key.mac, sealed) : QByteArray();
}

// Replaces target with bytes through a temporary file and a rename, so the old file stays
// whole until the new one is complete, and the new one is on the disk when this returns true.
// shownPath names the file in the warnings.
bool writeAtomically(const QString &target, const QByteArray &bytes, const QString &shownPath)
{
    const DurableFile::Result result = DurableFile::write(target, bytes, 0600);
    if (result == DurableFile::NotCreated)
        qWarning().noquote() << shownPath + QStringLiteral(" file can not be created");
    else if (result == DurableFile::NotWritten)
        qWarning().noquote() << shownPath + QStringLiteral(" file can not be written:") << qt_error_string();
    return result == DurableFile::Written;
}

QJsonArray loadArray(const QString &path, bool encrypted)
{
    // A missing, unreadable or undecryptable file, or one that holds an object, gives an empty
    // array.
    return FileManager::loadJson(path, encrypted).array();
}

} // namespace

FileManager::FileManager()
{
    qDebug() << "FileManager::FileManager()";
}

FileManager::~FileManager()
{
    qDebug() << "FileManager::~FileManager()";
}

FileManager *FileManager::instance()
{
    // Guards only the creation of the singleton; nothing here deletes the instance.
    static QMutex creation;
    QMutexLocker locker(&creation);
    if (!_instance)
        _instance = new FileManager();
    return _instance;
}

QString FileManager::loadFile(QString fileName)
{
    // m_mutex serialises loadFile with stopManager; the other members take no lock.
    QMutexLocker locker(&m_mutex);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void FileManager::stopManager()
{
    QMutexLocker locker(&m_mutex);
    qDebug() << "FileManager::stopManager()";
}

bool FileManager::file_exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QJsonDocument FileManager::loadJson(const QString &path, const bool &decrypt)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "file can not be opened:" << path;
        return QJsonDocument();
    }
    QByteArray bytes = file.readAll();
    file.close();
    // A file that fails authentication decrypts to empty bytes, so fromJson returns a null
    // document, just as for a missing file.
    if (decrypt)
        bytes = ::decrypt(bytes);
    return QJsonDocument::fromJson(bytes);
}

bool FileManager::saveJson(
    const QJsonDocument &document, const QString &path, const bool &encrypt, const QString &suffix)
{
    QByteArray bytes;
    if (encrypt) {
        // Encrypted before the file is touched: a refused document leaves the old file.
        bytes = ::encrypt(document.toJson(QJsonDocument::Compact));
        if (bytes.isEmpty())
            return false;
    } else {
        bytes = document.toJson(QJsonDocument::Indented);
    }
    // The file written is path + suffix, but the warnings name path alone.
    return writeAtomically(path + suffix, bytes, path);
}

bool FileManager::saveFile(const QByteArray &data, const QString &path, const bool &encrypt)
{
    qInfo().noquote() << "Saving data to file:" << path;
    QByteArray bytes = data;
    // Empty data is written as an empty file even when encrypt is set. Cipher returns nothing for
    // empty input, which would otherwise read as a failure.
    if (encrypt && !data.isEmpty()) {
        bytes = ::encrypt(data);
        if (bytes.isEmpty())
            return false;
    }
    return writeAtomically(path, bytes, path);
}

QString FileManager::readFile(const QString &path, const bool &decrypt, const bool &removeAfterRead)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Can not open the file ") + path
                + QStringLiteral(" for reading");
        return QString();
    }
    const QByteArray raw = file.readAll();
    // Comparing with the file size catches a short read that reported no error.
    const bool readWhole = file.error() == QFileDevice::NoError && raw.size() == file.size();
    file.close();
    QByteArray bytes = raw;
    if (decrypt)
        bytes = ::decrypt(raw);
    // An unreadable or undecryptable file stays: it may be read once the cause is gone.
    const bool success = readWhole && (!decrypt || raw.isEmpty() || !bytes.isEmpty());
    if (removeAfterRead && success)
        QFile::remove(path);
    // The text ends at the first zero byte, so the bytes a, b, c, zero, x, y, z come back as
    // "abc".
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

QStringList FileManager::readStringListFromFile(const QString &path, const bool &removeAfterRead)
{
    QStringList lines;
    if (!QFileInfo::exists(path))
        return lines;
    QFile file(path);
    // Text mode turns CRLF line ends into LF. Empty lines are dropped, so the list holds only
    // lines with characters.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << QStringLiteral("Can not open the file ") + path
                + QStringLiteral(" for reading");
        return lines;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString line;
    while (in.readLineInto(&line)) {
        if (!line.isEmpty())
            lines << line;
    }
    file.close();
    // Once opened, the file is removed whether or not every line was read.
    if (removeAfterRead)
        file.remove();
    return lines;
}

QByteArray FileManager::encryptData(const QByteArray &data)
{
    // Empty input returns empty without reading the settings store, matching Cipher's rule that
    // empty plaintext seals to nothing.
    if (data.isEmpty())
        return QByteArray();
    return ::encrypt(data);
}

QByteArray FileManager::decryptData(const QByteArray &sealed)
{
    if (sealed.isEmpty())
        return QByteArray();
    return ::decrypt(sealed);
}

QString FileManager::readInkPointsFromFile(const QString &path, const bool &decrypt)
{
    if (!QFileInfo::exists(path))
        return QString();
    // A missing key or wrong type along responseData.patientMetadata gives an empty array and so
    // an empty result. Only the last metadata entry's file_data is returned.
    const QJsonArray metadata = loadJson(path, decrypt)
                                    .object()
                                    .value(QStringLiteral("responseData"))
                                    .toObject()
                                    .value(QStringLiteral("patientMetadata"))
                                    .toArray();
    if (metadata.isEmpty())
        return QString();
    return metadata.last().toObject().value(QStringLiteral("file_data")).toString();
}

bool FileManager::insertObjIntoJsonArrayFile(
    const QString &path, const QJsonObject &object, const bool &encrypted)
{
    QJsonArray array;
    if (QFileInfo::exists(path))
        array = loadArray(path, encrypted);
    // contains compares whole objects by value, so an identical object is not added twice; the
    // file is saved either way.
    if (!array.contains(object))
        array.append(object);
    return saveJson(QJsonDocument(array), path, encrypted);
}

void FileManager::removeObjectFromJsonArrayFile(
    const QString &path, const QString &value, const bool &encrypted, const QString &key)
{
    if (!QFileInfo::exists(path))
        return;
    QJsonArray kept;
    for (const QJsonValue &element : loadArray(path, encrypted)) {
        // An element that is not an object, or that lacks key, reads as an empty string, so it is
        // removed only when value is empty.
        if (element.toObject().value(key).toString() != value)
            kept.append(element);
    }
    // An array left empty deletes the file rather than saving an empty array.
    if (kept.isEmpty())
        deleteFile(path);
    else
        saveJson(QJsonDocument(kept), path, encrypted);
}

void FileManager::removeArchivedAdmissionBookFromJsonArrayFile(
    const QString &path, const QString &bookNumber, const bool &encrypted)
{
    // There is no existence check here: a missing file is loaded as an empty array after
    // loadJson's warning, and then nothing is written.
    QJsonArray kept;
    for (const QJsonValue &element : loadArray(path, encrypted)) {
        const QString number = element.toObject()
                                   .value(QStringLiteral("bookCover"))
                                   .toObject()
                                   .value(QStringLiteral("book_no"))
                                   .toString();
        if (number != bookNumber)
            kept.append(element);
    }
    if (!kept.isEmpty()) {
        saveJson(QJsonDocument(kept), path, encrypted);
        return;
    }
    // Unlike the other helpers, the empty case removes the file with QFile::remove, without a
    // folder sync.
    if (QFileInfo::exists(path)) {
        const bool removed = QFile::remove(path);
        qInfo().noquote() << "file removed:" << path << "with result" << removed;
    }
}

bool TransactionLock::tryLock(const QString &path)
{
    const QString marker = path + QStringLiteral(".lock");
    // An existing marker also returns true, so the caller cannot tell a fresh lock from one
    // already held.
    if (FileManager::file_exists(marker))
        return true;
    // On the disk before the transfer it marks starts.
    if (!DurableFile::createEmpty(marker, 0600)) {
        qWarning().noquote() << "Unable to create transaction lock for file:" << marker;
        return false;
    }
    qInfo().noquote() << "Transaction locked successfully:" << marker;
    return true;
}

bool TransactionLock::tryUnlock(const QString &path)
{
    const QString marker = path + QStringLiteral(".lock");
    // False when the marker was not there. The removal is not synced to the disk.
    const bool removed = QFile::remove(marker);
    if (removed)
        qInfo().noquote() << "Transaction unlocked successfully:" << marker;
    else
        qInfo().noquote() << "Unable to unlock transaction:" << marker;
    return removed;
}

bool TransactionLock::isLocked(const QString &path)
{
    return FileManager::file_exists(path + QStringLiteral(".lock"));
}

void TransactionLock::unLockAllFiles(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Hidden entries and folders are matched too. The case-insensitive name order only sets the
    // order of the log lines.
    const QFileInfoList markers = dir.entryInfoList({ QStringLiteral("*.lock") },
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &marker : markers) {
        // A folder named like a marker is removed only when empty: a marker holds nothing.
        if (marker.isDir())
            dir.rmdir(marker.fileName());
        else
            QFile::remove(marker.absoluteFilePath());
        // Logged for every match, including a removal that failed or a folder that was not empty.
        qInfo().noquote() << "lock released on file" << marker.absoluteFilePath();
    }
}
