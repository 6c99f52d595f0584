/*
 * Reads the order archive kept under dataDir and turns it into rows for the viewer and the
 * admission binder. A prescription page is a ".vdf" ink file with encrypted sibling files of the
 * same stem: ".mbin" holds patient metadata and ".bbin" holds the page and book information. An
 * admission book is one encrypted JSON file with a "bookCover" object and a "bookData" array of
 * pages. Each resident also has an index file listing the vdf paths of their archived orders.
 * archivedFiles lists the archive folders that the row builders are then called on.
 */
#include "archiveindex.h"

#include "datafiles.h"
#include "filemanager.h"
#include "pagetext.h"
#include "residentrecords.h"
#include "safefilename.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace ArchiveIndex {

namespace {

const QString kVdf = QStringLiteral("vdf");

using ResidentRecords::text;

bool flag(const QJsonObject &object, const QString &key)
{
    // Missing or non-numeric values count as 0, so "abc" gives false and "2" gives true.
    return text(object, key, QStringLiteral("0")).toInt() != 0;
}

// The fields a prescription page and an admission page share: the page's own from page, the
// status and book fields from book (the page information itself, or the admission book's cover).
void fillOrderFields(ViewerModelItem &row, const QJsonObject &page, const QJsonObject &book)
{
    row.pageInfoCOde = text(page, QStringLiteral("page_info_code"));
    row.pageAddress = text(page, QStringLiteral("page_address"));
    row.paperTypeCode = text(page, QStringLiteral("paper_type_code"));
    row.paperTypeVersionCode = text(page, QStringLiteral("paper_type_version_code"));
    row.status = text(book, QStringLiteral("is_status"));
    row.bookId = text(book, QStringLiteral("book_id"));
    row.bookNo = text(book, QStringLiteral("book_no"));
    row.draft = flag(book, QStringLiteral("is_draft"));
    row.sync = false;
}

// An encrypted JSON text file of the archive, trimmed and with its white space simplified.
QString readSimplified(const QString &path)
{
    return FileManager::readFile(path, true).trimmed().simplified();
}

} // namespace

QString siblingFile(const QString &vdfFile, const QString &ending)
{
    // Replaces only the last extension: "orders/p1.vdf" with ".mbin" gives "orders/p1.mbin"; a
    // name with no dot gets the ending appended.
    const int dot = vdfFile.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? vdfFile : vdfFile.left(dot)) + ending;
}

QJsonObject pageMetaData(const QString &vdfFile)
{
    // An empty path yields an empty object instead of reading a file named only ".mbin".
    if (vdfFile.isEmpty())
        return {};
    return jsonObjectFromString(readSimplified(siblingFile(vdfFile, QStringLiteral(".mbin"))));
}

QString patientCodeOf(const QString &vdfFile)
{
    return text(pageMetaData(vdfFile), QStringLiteral("patient_code"));
}

QString residentIndexFile(const QString &dataDir, const QString &patientCode)
{
    const QString file = ResidentRecords::orderIndexFile(patientCode);
    // Empty when ResidentRecords gives no file for the code, so callers can refuse instead of
    // writing to dataDir itself.
    return file.isEmpty() ? QString() : dataDir + file;
}

bool addToResidentIndex(const QString &dataDir, const QString &patientCode, const QString &vdfFile)
{
    const QString file = residentIndexFile(dataDir, patientCode);
    if (file.isEmpty()) {
        qWarning() << "archived order not indexed: the patient code cannot be a file name";
        return false;
    }
    // The residents folder may not exist yet for a first order.
    makePrivateDirectory(dataDir + DataFiles::residentsFolder);
    return FileManager::insertObjIntoJsonArrayFile(file, QJsonObject { { kVdf, vdfFile } }, true);
}

void removeFromResidentIndex(const QString &dataDir, const QString &patientCode, const QString &vdfFile)
{
    const QString file = residentIndexFile(dataDir, patientCode);
    if (file.isEmpty())
        return;
    // Matches the entry whose "vdf" value equals vdfFile; a resident code with no index file is
    // silently skipped.
    FileManager::removeObjectFromJsonArrayFile(file, vdfFile, true, kVdf);
}

ViewerModelItem prescriptionViewerRow(const QString &vdfFile)
{
    const QString metaText = readSimplified(siblingFile(vdfFile, QStringLiteral(".mbin")));
    const QJsonObject meta = jsonObjectFromString(metaText);
    const QJsonObject info
        = jsonObjectFromString(readSimplified(siblingFile(vdfFile, QStringLiteral(".bbin"))));
    ViewerModelItem row;
    row.patientName = text(meta, QStringLiteral("patient_name"));
    row.patientCode = text(meta, QStringLiteral("patient_code"));
    row.unit = text(meta, QStringLiteral("unit_name"));
    row.crclData = PageText::clearanceText(
        text(meta, QStringLiteral("crcl")), text(meta, QStringLiteral("pat_chart_date")), false);
    // The simplified metadata text is kept whole, alongside the fields picked out of it.
    row.metaData = metaText;
    // A prescription page carries its own status and book fields, so the page information serves
    // as both page and book.
    fillOrderFields(row, info, info);
    row.dateTime = text(info, QStringLiteral("dis_dt_last_used"));
    row.vdfFile = vdfFile;
    row.admission = false;
    return row;
}

QVector<ViewerModelItem> admissionViewerRows(const QString &bookFile)
{
    const QJsonObject book = FileManager::loadJson(bookFile, true).object();
    const QJsonObject cover = book.value(QStringLiteral("bookCover")).toObject();
    const QString bookNo = text(cover, QStringLiteral("book_no"));
    const QString written = text(cover, QStringLiteral("page_trn_dt"));
    QVector<ViewerModelItem> rows;
    // Each page of the book becomes its own row, and all of them share the cover's book fields and
    // write time.
    for (const QJsonValue &value : book.value(QStringLiteral("bookData")).toArray()) {
        QJsonObject page = value.toObject();
        ViewerModelItem row;
        fillOrderFields(row, page, cover);
        // Normalises the page number through int: "07" becomes "7", and a missing or non-numeric
        // one becomes "0".
        row.pageNo = QString::number(text(page, QStringLiteral("page_no")).toInt());
        qInfo().noquote() << QStringLiteral("adding admission order to viewer model, page no=%1, book no=%2, "
                                            "page address=%3, page info code=%4")
                                 .arg(row.pageNo, bookNo, row.pageAddress, row.pageInfoCOde);
        row.metaData = text(page, QStringLiteral("meta_data"));
        row.dateTime = written;
        row.vdfFile = text(page, QStringLiteral("ink_File"));
        // Only the copy placed in admissionItem gets the cover's write time; the book file is not
        // changed.
        page.insert(QStringLiteral("dt_last_used"), written);
        row.admissionItem = QJsonArray { page };
        row.admission = true;
        rows.append(row);
    }
    return rows;
}

AdmissionModelItem admissionBinderRow(const QString &bookFile)
{
    const QJsonObject book = FileManager::loadJson(bookFile, true).object();
    const QJsonObject cover = book.value(QStringLiteral("bookCover")).toObject();
    AdmissionModelItem row;
    row.bookNo = text(cover, QStringLiteral("book_no"));
    row.bookId = text(cover, QStringLiteral("book_id"));
    row.dateTime = text(cover, QStringLiteral("page_trn_dt"));
    row.isDraft = text(cover, QStringLiteral("is_draft"), QStringLiteral("0"));
    row.pagesData = book.value(QStringLiteral("bookData")).toArray();
    // The page count comes from the cover's draft count, not from the size of bookData.
    row.pagesCount = ResidentRecords::twoDigitCount(text(cover, QStringLiteral("draft_cnt")));
    row.sync = false;
    return row;
}

ArchivedFiles archivedFiles(const QString &dataDir)
{
    auto list = [&dataDir](const QString &folder, const QString &pattern) {
        const QDir dir(dataDir + folder);
        QStringList paths;
        // Absolute paths, sorted by name without regard to case; a missing folder yields an empty
        // list.
        for (const QString &name : dir.entryList({ pattern }, QDir::Files, QDir::Name | QDir::IgnoreCase))
            paths.append(dir.absoluteFilePath(name));
        return paths;
    };
    return { list(DataFiles::prescriptionOrdersFolder, QStringLiteral("*.sbin")),
        list(DataFiles::admissionOrdersFolder, QStringLiteral("*.ajbin")) };
}

QString archivedBookFile(const QString &dataDir, const QString &bookNo)
{
    if (!SafeFileName::isSafe(bookNo)) {
        qWarning() << "archived admission book skipped: its number cannot be a file name";
        return QString();
    }
    const QString file = dataDir + DataFiles::admissionBook(bookNo);
    // Empty both for an unsafe number and for a book not yet archived, so callers test for empty
    // only.
    return QFile::exists(file) ? file : QString();
}

} // namespace ArchiveIndex
