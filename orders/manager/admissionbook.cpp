#include "admissionbook.h"

#include "datafiles.h"
#include "durablefile.h"
#include "filemanager.h"
#include "orderfiles.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>

#include <cmath>

QString getOrderTimeStamp()
{
    return QDateTime::currentDateTime().toString(ORDER_TIME_STAMP_FORMAT);
}

namespace AdmissionBook {

int pageNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInt();
    const QString text = value.toString();
    if (text.isEmpty())
        return 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            return 0;
    }
    return text.toInt();
}

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A whole number within the range of qint64 is written as an integer; any other number
    // (1e300, say) as the double's text, never converted out of range.
    const double number = value.toDouble();
    if (value.isDouble() && number >= -9223372036854775808.0 && number < 9223372036854775808.0
        && number == std::trunc(number))
        return QString::number(qint64(number));
    return value.toVariant().toString();
}

QString committedInkOf(const QJsonObject &page)
{
    const QString ink = page.value(QStringLiteral("ink_File")).toString();
    if (!ink.isEmpty())
        return ink;
    const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
    return working.isEmpty() ? QString() : OrderFiles::basePath(working) + QStringLiteral(".sbin");
}

QJsonObject load(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return QJsonObject();
    return FileManager::loadJson(path, true).object();
}

bool save(const QString &path, const QJsonObject &cover, const QJsonArray &pages)
{
    const QJsonObject book { { QStringLiteral("bookCover"), cover }, { QStringLiteral("bookData"), pages } };
    return FileManager::saveFile(QJsonDocument(book).toJson(QJsonDocument::Compact), path, true);
}

bool commitInk(const QString &working, const QString &committed)
{
    if (QFile::exists(working) && !DurableFile::syncFile(working))
        return false;
    const QString ink = FileManager::readFile(working, false, false);
    if (!ink.isEmpty()) {
        QFile committedFile(committed);
        if (committedFile.exists() && !committedFile.open(QIODevice::ReadOnly))
            return false;
        QByteArray content = committedFile.isOpen() ? committedFile.readAll() : QByteArray();
        committedFile.close();
        if (!ink.startsWith(QLatin1Char(',')))
            content += ',';
        content += ink.toUtf8();
        if (!OrderFiles::replaceFile(committed, content))
            return false;
    }
    // The ink is in the committed file on the disk: a working file left by a failed removal is
    // taken for committed at the next start.
    DurableFile::remove(working);
    return true;
}

QString folder(const QString &dataDir)
{
    return dataDir + DataFiles::admissionOrdersFolder;
}

QString filePath(const QString &dataDir, const QString &bookNo)
{
    // The number comes from the server for a book known to it: it must stay a plain name.
    if (bookNo.isEmpty() || !OrderFiles::isSafeNamePart(bookNo))
        return QString();
    return dataDir + DataFiles::admissionBook(bookNo);
}

// The form image as it was downloaded: its ending is that of the server's file, ".png"
// or another image type.
QString formImagePath(const QString &dataDir, const QString &versionCode)
{
    const QString folder = dataDir + DataFiles::paperFolder;
    const QString png = folder + versionCode + QStringLiteral(".png");
    if (versionCode.isEmpty() || !OrderFiles::isSafeNamePart(versionCode) || QFile::exists(png))
        return png;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QString &type : SupportedFileTypes) {
        const QString path = folder + versionCode + type;
        if (formats.contains(type.mid(1).toLatin1()) && QFile::exists(path))
            return path;
    }
    return png;
}

} // namespace AdmissionBook
