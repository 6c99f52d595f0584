#pragma once

// The one place through which both programs read and write their data files: whole files as
// text or bytes, JSON documents and files holding a JSON array of records, each optionally
// encrypted with the local-file cipher under the device key (the settings UUID_CODE and
// WIFI_MAC_ADDRESS of epaper_settings, read at every call).
//
// Class operations only; they keep no state and may run on any thread. Nothing serialises
// two writers of one file: each file belongs to one component. Every write goes to a
// temporary file that replaces the target only when all of it was written, so a power loss
// or a full disk leaves the old file intact, and a write that returned true is on the disk
// (data, rename and folder synced); new files are readable by the owner only.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class FileManager : public QObject
{
    Q_OBJECT

public:
    static FileManager *instance();

    // True when path names an existing file or folder.
    static bool file_exists(const QString &path);
    // Null document when the file is missing (with a warning), unreadable, fails
    // authentication or is not JSON.
    static QJsonDocument loadJson(const QString &path, const bool &decrypt);
    // Writes path + suffix: compact JSON encrypted, or indented plain JSON. True only when
    // every byte was written and the file replaced; on any failure the old file stays.
    static bool saveJson(const QJsonDocument &document, const QString &path, const bool &encrypt,
        const QString &suffix = QString());
    // True only when every byte was written and the file replaced.
    static bool saveFile(const QByteArray &data, const QString &path, const bool &encrypt);
    // The file as UTF-8 text (up to the first zero byte); empty on any failure. With
    // removeAfterRead the file is deleted, but only after it was read (and, when asked,
    // decrypted) successfully, so a failed read never loses it.
    static QString readFile(const QString &path, const bool &decrypt, const bool &removeAfterRead = false);
    // The non-empty lines of a text file.
    static QStringList readStringListFromFile(const QString &path, const bool &removeAfterRead = false);
    // The Base64 encrypted form under the device key; empty for empty input.
    static QByteArray encryptData(const QByteArray &data);
    // The plaintext of encryptData's form; empty when it fails authentication.
    static QByteArray decryptData(const QByteArray &sealed);
    // "file_data" of the last element of responseData.patientMetadata; empty when missing.
    static QString readInkPointsFromFile(const QString &path, const bool &decrypt);
    // Appends object to the array file unless an equal element is there; true when saved.
    static bool insertObjIntoJsonArrayFile(
        const QString &path, const QJsonObject &object, const bool &encrypted);
    // Drops every element whose member key reads value; deletes the file when none is left.
    static void removeObjectFromJsonArrayFile(
        const QString &path, const QString &value, const bool &encrypted, const QString &key);
    // Drops every element whose bookCover.book_no reads bookNumber; deletes the file when
    // none is left.
    static void removeArchivedAdmissionBookFromJsonArrayFile(
        const QString &path, const QString &bookNumber, const bool &encrypted);

public slots:
    QString loadFile(QString fileName);
    void stopManager();

private:
    FileManager();
    ~FileManager() override;

    QMutex m_mutex;
    static FileManager *_instance;
};

// Marker files "<path>.lock" beside files that an upload, a print or a command is working
// on. A marker excludes nobody: it tells the queues which files are in transfer.
class TransactionLock : public QObject
{
    Q_OBJECT

public:
    // True when the marker exists already or was created.
    static bool tryLock(const QString &path);
    // True when the marker was removed (false when there was none).
    static bool tryUnlock(const QString &path);
    static bool isLocked(const QString &path);
    // Removes every entry of folder matching "*.lock" (any case).
    static void unLockAllFiles(const QString &folder);
};
