/*
 * Builds a resident's list of order entries from server pages, archived ink files and the
 * resident's archive index. Each function takes the list by value and returns it changed.
 * withIndex walks the index and sends each element to withServerPage or withArchivedPage,
 * depending on whether it names an archived file. withFurtherPages adds the pages of a further
 * server reply that the cached record does not already hold, and records the new ones in the
 * index.
 */
#include "residentorders.h"

#include "archiveindex.h"
#include "datafiles.h"
#include "filemanager.h"
#include "residentrecords.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QtDebug>

#include <utility>

using ResidentRecords::text;

namespace ResidentOrders {

namespace {

const QString kCode = QStringLiteral("page_info_code");

QSet<QString> codesOf(const QJsonArray &pages)
{
    QSet<QString> codes;
    for (const QJsonValue &value : pages)
        codes.insert(text(value.toObject(), kCode));
    return codes;
}

// The first entry of the same page: by page info code, or by ink file when there is none.
int findEntry(const QJsonArray &orders, const QString &pageInfoCode, const QString &vdfFile)
{
    // Only the first match is returned; any later entry for the same page stays in the list.
    for (int i = 0; i < orders.size(); ++i) {
        const QJsonObject entry = orders.at(i).toObject();
        if (pageInfoCode.isEmpty() ? text(entry, QStringLiteral("vdfFile")) == vdfFile
                                   : text(entry, kCode) == pageInfoCode)
            return i;
    }
    return -1;
}

} // namespace

QJsonArray withServerPage(QJsonArray orders, const QJsonObject &page)
{
    // A server page is appended at the end only when valueExistInsideObjectOfJsonArray finds no
    // entry with its page info code.
    if (!valueExistInsideObjectOfJsonArray(orders, kCode, text(page, kCode)))
        orders.append(ResidentRecords::serverOrderEntry(page));
    return orders;
}

QJsonArray withArchivedPage(QJsonArray orders, const QString &vdfFile, const QString &blankPaperPath)
{
    // The page's info is read from the ink file's ".bbin" sibling and parsed as a JSON object
    // after trimming.
    const QJsonObject info = jsonObjectFromString(
        FileManager::readFile(ArchiveIndex::siblingFile(vdfFile, QStringLiteral(".bbin")), true).trimmed());
    const QString pageInfoCode = text(info, kCode);
    QJsonObject entry;
    const int replaced = findEntry(orders, pageInfoCode, vdfFile);
    // A replaced entry passes on only its image path, paper codes and page address; it is then
    // removed, because the new entry goes to the front.
    if (replaced >= 0) {
        qInfo() << "changing the value for sync of existing patient order";
        const QJsonObject old = orders.at(replaced).toObject();
        for (const char *key :
            { "imagePath", "paper_type_code", "page_address", "paper_type_version_code" }) {
            if (old.contains(QLatin1String(key)))
                entry.insert(QLatin1String(key), old.value(QLatin1String(key)));
        }
        orders.removeAt(replaced);
    }
    // Without a page info code, the paper type and page address come from the info under the keys
    // PaperTypeCode and pageAddress.
    if (pageInfoCode.isEmpty()) {
        entry.insert(QStringLiteral("PaperTypeCode"), text(info, QStringLiteral("paper_type_code")));
        entry.insert(QStringLiteral("pageAddress"), text(info, QStringLiteral("page_address")));
    }
    // An entry that still has no image shows the blank paper from the paper subfolder.
    if (text(entry, QStringLiteral("imagePath")).isEmpty())
        entry.insert(QStringLiteral("imagePath"), DataFiles::paperSubfolder + blankPaperPath);
    qInfo().noquote() << "insert archived prescription Order:" << vdfFile;
    // One reading of the clock fills every timestamp, so they agree.
    const QDateTime now = QDateTime::currentDateTime();
    entry.insert(kCode, pageInfoCode);
    entry.insert(QStringLiteral("dt_last_used"), now.toString(TIME_STAMP_FORMAT));
    entry.insert(QStringLiteral("dis_dt_last_used"), now.toString(TIME_STAMP_FORMAT));
    entry.insert(QStringLiteral("patient_date"), now.toString(DATE_FORMAT));
    entry.insert(QStringLiteral("patient_time"), now.toString(TIME_FORMAT));
    entry.insert(QStringLiteral("sync"), QStringLiteral("0"));
    entry.insert(QStringLiteral("vdfFile"), vdfFile);
    orders.prepend(entry);
    return orders;
}

std::optional<QJsonArray> withIndex(
    const QString &dataDir, const QString &patientCode, QJsonArray orders, const QString &blankPaperPath)
{
    const QString index = ArchiveIndex::residentIndexFile(dataDir, patientCode);
    // nullopt tells the caller there is no index to apply, which is different from a list the
    // index left unchanged.
    if (index.isEmpty() || !QFile::exists(index))
        return std::nullopt;
    qInfo().noquote() << "parsing additional prescriptions for patient:" << index;
    for (const QJsonValue &value : FileManager::loadJson(index, true).array()) {
        const QJsonObject element = value.toObject();
        const QString vdf = text(element, QStringLiteral("vdf"));
        // Elements are applied in index order, so a later archived page ends up in front of
        // earlier ones.
        if (vdf.isEmpty())
            orders = withServerPage(std::move(orders), element);
        else
            orders = withArchivedPage(std::move(orders), vdf, blankPaperPath);
    }
    return orders;
}

QJsonArray withFurtherPages(const CacheFolder &cache, const QString &patientCode, const QJsonDocument &reply,
    bool opened, QJsonArray orders)
{
    qInfo().noquote() << "parsePatientNextPrevJsonDocument for:" << patientCode;
    const QString record = ResidentRecords::residentFile(patientCode);
    const QString index = ArchiveIndex::residentIndexFile(cache.dir(), patientCode);
    if (record.isEmpty() || index.isEmpty()) {
        qWarning() << "further pages skipped: the patient code cannot be a file name";
        return orders;
    }
    // Pages whose codes are in the cached record are skipped; codes already in the index are not
    // added to it again.
    const QSet<QString> known
        = codesOf(cache.load(record).object().value(QStringLiteral("pageInfoData")).toArray());
    const QSet<QString> indexed = codesOf(FileManager::loadJson(index, true).array());
    // For an opened resident, the last entry is dropped before the reply's new pages are appended.
    if (opened && !orders.isEmpty())
        orders.removeLast();
    for (const QJsonValue &value : ResidentRecords::responseArray(reply, QStringLiteral("pageInfoData"))) {
        const QJsonObject page = value.toObject();
        if (known.contains(text(page, kCode)))
            continue;
        // A new page is added to the index even when the resident is not opened, so withIndex
        // finds it later.
        if (!indexed.contains(text(page, kCode)))
            FileManager::insertObjIntoJsonArrayFile(index, page, true);
        if (opened)
            orders = withServerPage(std::move(orders), page);
    }
    return orders;
}

} // namespace ResidentOrders
