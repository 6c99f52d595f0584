#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The number of a new admission book: the local time in ORDER_TIME_STAMP_FORMAT, 17 digits
// (e.g. "20210204031414523").
QString getOrderTimeStamp();

// The admission book file "admissionOrders/<book_no>.ajbin": one encrypted JSON object
// {"bookCover": cover, "bookData": [page objects]}.
namespace AdmissionBook {

// The admission orders folder "<dataDir>admissionOrders" (dataDir ends with "/").
QString folder(const QString &dataDir);
// "admissionOrders/<book_no>.ajbin"; empty when the number cannot be a file name.
QString filePath(const QString &dataDir, const QString &bookNo);
// The downloaded form image of a paper type version: its ".png", or the file of another
// image type the server sent.
QString formImagePath(const QString &dataDir, const QString &versionCode);

// A value of the cover or a page as text (a whole JSON number without exponent).
QString text(const QJsonObject &object, const QString &key);

// Ending of the copies of ink that print renders of admission pages draw from.
inline QString inkCopySuffix()
{
    return QStringLiteral(".inkcopy");
}

// A page's "page_no" from a JSON number or a text of digits; 0 for anything else.
int pageNumber(const QJsonValue &value);

// The page's committed ink file: its "ink_File", or its working ink file with ".sbin" in
// place of its ending when the page names none.
QString committedInkOf(const QJsonObject &page);

// The book file's object; empty when the file is missing or cannot be read.
QJsonObject load(const QString &path);

// Writes {"bookCover": cover, "bookData": pages}, compact and encrypted, in one step.
bool save(const QString &path, const QJsonObject &cover, const QJsonArray &pages);

// Appends the working ink to the committed ink ("," in between unless the working ink
// begins with one) and only then deletes the working file. The working ink is synced first
// and the committed file is replaced in one step on the disk, so a crash or a power cut
// leaves the ink in one file or the other.
bool commitInk(const QString &working, const QString &committed);

} // namespace AdmissionBook
