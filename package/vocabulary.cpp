/*
 * Implements the stateless helpers of the vocabulary header: suffix-based path splitting, logged
 * file and folder removal, running a tool with a time limit, metatype registration, battery text,
 * time stamps, JSON look-ups and creating owner-only folders. getFileName and getFileExtension
 * share one suffix search, and getTimeStamp formats through getCurrentDateTime.
 */
#include "vocabulary.h"

#include "platformpaths.h"
#include "rmusersettings.h"
#include "toolprocess.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>

namespace {

// Position of the first entry of SupportedFileTypes (in list order, not the earliest
// position) that occurs in path after its first character; -1 when none does.
int supportedSuffixPosition(const QString &path)
{
    // List order wins over position. For "a.gz.jpg", ".jpg" is found at 4, so the name is "a.gz"
    // and the extension ".jpg". For "b.tar.gz", ".tar.gz" is tried before ".gz" and found at 1.
    for (const QString &suffix : SupportedFileTypes) {
        const int pos = path.indexOf(suffix, 0, Qt::CaseSensitive);
        // Only the first occurrence of each suffix is checked, so a path that starts with the
        // suffix skips it even if it occurs again later.
        if (pos > 0)
            return pos;
    }
    return -1;
}

} // namespace

QString getFileName(const QString &path, bool nameOnly)
{
    if (nameOnly)
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int pos = supportedSuffixPosition(path);
    return pos > 0 ? path.left(pos) : path;
}

QString getFileExtension(const QString &path)
{
    const int pos = supportedSuffixPosition(path);
    return pos > 0 ? path.mid(pos) : QString();
}

void deleteFile(const QString &path)
{
    if (!QFile::exists(path))
        return;
    const bool removed = QFile::remove(path);
    qInfo().noquote() << "file removed:" << path << "with result" << removed;
}

bool deleteDirectory(const QString &path)
{
    QDir dir(path);
    if (!dir.exists()) {
        qDebug().noquote() << QStringLiteral("the directory %1 does not exist").arg(path);
        return false;
    }
    const bool removed = dir.removeRecursively();
    qDebug().noquote() << QStringLiteral("Directory %1 deletion operation ").arg(path)
            + QLatin1String(removed ? "finished successfully" : "failed");
    return removed;
}

void excuteShellCommand(
    const QString &program, const QStringList &arguments, QString &out, QString &err, const int &waitMs)
{
    // A program that cannot be started (missing, not executable) fails at once; one still
    // running at the time-out is killed and reaped, so no zombie is left behind.
    const ToolProcess::Result result = ToolProcess::run(program, arguments, waitMs);
    out = QString::fromUtf8(result.out);
    err = QString::fromUtf8(result.err);
}

void registerVocabularyMetaTypes()
{
    qRegisterMetaType<Priority>("Priority");
    qRegisterMetaType<APIPROCESS>("APIPROCESS");
    qRegisterMetaType<CloudState>("CloudState");
    qRegisterMetaType<ActivitySwitcher>("ActivitySwitcher");
    qRegisterMetaType<ReconfigureTarget>("ReconfigureTarget");
    qRegisterMetaType<QEvent::Type>("QEvent::Type");
}

QString batteryHealthText(const QString &stored)
{
    int health = stored.toInt();
    // A stored "105" gives "5" and "85" stays "85"; text that is not a number gives "0".
    if (health > 100)
        health -= 100;
    return QString::number(health);
}

QString getCurrentDateTime(const QString &format)
{
    return QDateTime::currentDateTime().toString(format);
}

QString getTimeStamp()
{
    return getCurrentDateTime(DETAILED_TIME_STAMP_FORMAT);
}

bool valueExistInsideObjectOfJsonArray(const QJsonArray &array, const QString &key, const QString &value)
{
    // Elements that are not objects become empty objects and never match. The number 5 does not
    // equal the text "5".
    const QJsonValue wanted(value);
    for (const QJsonValue &element : array) {
        if (element.toObject().value(key) == wanted)
            return true;
    }
    return false;
}

QJsonObject findValueFromJsonArray(const QJsonArray &array, const QString &key, const QString &value)
{
    // An element whose value is the empty text is therefore never found.
    if (key.isEmpty() || value.isEmpty())
        return QJsonObject();
    const QJsonValue wanted(value);
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        if (object.value(key) == wanted)
            return object;
    }
    return QJsonObject();
}

QJsonObject jsonObjectFromString(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The text may carry resident data: log where and why it failed, never the text.
        qDebug().noquote() << getTimeStamp()
                           << "can not form json object, wrong input:" << error.errorString() << "at offset"
                           << error.offset;
        return QJsonObject();
    }
    if (!document.isObject()) {
        qDebug().noquote() << getTimeStamp() << "Document is not an object";
        return QJsonObject();
    }
    return document.object();
}

QString getValueFromJsonObjString(const QString &jsonText, const QString &key)
{
    if (jsonText.isEmpty())
        return QString();
    // Unlike jsonObjectFromString, nothing is logged: invalid text, a missing key or a value that
    // is not a string all give the empty text.
    return QJsonDocument::fromJson(jsonText.toUtf8()).object().value(key).toString();
}

bool makePrivateDirectory(const QString &path)
{
    // Create one level at a time so that every folder made here is private; folders that
    // already exist keep their mode.
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Walks up to the nearest existing ancestor and prepends each missing path, so folders are
    // made outermost first; with /a existing, /a/b/c gives [/a/b, /a/b/c]. At the root, path()
    // returns the path itself, which ends the walk.
    for (QString p = target; !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (p == QFileInfo(p).path())
            break;
    }
    for (const QString &dir : qAsConst(missing)) {
        // mkdir fails when something else made the folder first; that case still counts, because
        // the folder exists.
        if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir())
            return false;
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QFileInfo(target).isDir();
}
