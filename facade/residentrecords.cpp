/*
 * Turns the care server's resident and order JSON into list rows, summaries, cards and order
 * entries, and derives cache file names from server values. Every field is read through text, so a
 * missing or non-scalar field becomes the fallback instead of failing, and numbers become text.
 * File names go through namedFile, which yields an empty name for a value SafeFileName rejects;
 * callers test for that. Order rows parse the order's "metadata" string as a JSON object of its
 * own for the patient name, unit and clearance.
 */
#include "residentrecords.h"

#include "datafiles.h"
#include "filemanager.h"
#include "pagetext.h"
#include "safefilename.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QtDebug>

namespace ResidentRecords {

namespace {

// The metadata arrives as a string; simplified trims it and collapses runs of whitespace before it
// is parsed as an object.
QJsonObject orderMeta(const QJsonObject &order)
{
    return jsonObjectFromString(text(order, QStringLiteral("metadata")).simplified());
}

// Clearance from the metadata's "crcl" and "pat_chart_date"; the last argument is false here,
// while residentCard passes true for its own fields.
QString clearanceOf(const QJsonObject &meta)
{
    return PageText::clearanceText(
        text(meta, QStringLiteral("crcl")), text(meta, QStringLiteral("pat_chart_date")), false);
}

// name is applied only to a value SafeFileName accepts; otherwise the result is the empty string,
// which callers read as no file.
QString namedFile(const QString &value, QString (*name)(const QString &))
{
    return SafeFileName::isSafe(value) ? name(value) : QString();
}

} // namespace

QString text(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    // Numbers use 'g' with 15 significant digits, so 12 gives "12" and 72.5 gives "72.5", with no
    // trailing ".0". Booleans, null, arrays, objects and missing keys give the fallback.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return fallback;
}

bool holdsNothing(const QJsonDocument &document)
{
    return document.isEmpty() || (document.isObject() && document.object().isEmpty())
        || (document.isArray() && document.array().isEmpty());
}

QJsonArray responseArray(const QJsonDocument &document, const QString &key)
{
    // Each lookup on a missing or wrongly typed value yields an empty value, so the chain ends in
    // an empty array instead of failing.
    return document.object().value(QStringLiteral("responseData")).toObject().value(key).toArray();
}

ResidentModelItem residentRow(const QJsonObject &record)
{
    ResidentModelItem row;
    row.name = text(record, QStringLiteral("name"));
    row.dop = text(record, QStringLiteral("patient_birth_dt"));
    row.room = text(record, QStringLiteral("room_no"));
    row.hcn = text(record, QStringLiteral("patient_odb"));
    row.unit = text(record, QStringLiteral("unit_name"));
    row.code = text(record, QStringLiteral("patient_code"));
    return row;
}

QJsonObject residentSummary(const QJsonObject &record)
{
    return QJsonObject {
        { QStringLiteral("patient_name"), text(record, QStringLiteral("name")) },
        { QStringLiteral("patient_birthDate"), text(record, QStringLiteral("patient_birth_dt")) },
        { QStringLiteral("patient_roomNum"), text(record, QStringLiteral("room_no")) },
        { QStringLiteral("patient_unitName"), text(record, QStringLiteral("unit_name")) },
        { QStringLiteral("patient_HCN"), text(record, QStringLiteral("patient_odb")) },
        { QStringLiteral("patient_code"), text(record, QStringLiteral("patient_code")) },
        { QStringLiteral("unit_code"), text(record, QStringLiteral("unit_code")) },
    };
}

QJsonObject residentCard(const QJsonObject &record)
{
    // Pairs of card key and record key; the static list is built once and reused on every call.
    static const QList<QPair<QString, QString>> fields {
        { QStringLiteral("patientPhoto"), QStringLiteral("patient_photo") },
        { QStringLiteral("patientName"), QStringLiteral("name") },
        { QStringLiteral("patientSex"), QStringLiteral("patient_sex") },
        { QStringLiteral("patientRoomNum"), QStringLiteral("room_no") },
        { QStringLiteral("patientProvince"), QStringLiteral("patient_province") },
        { QStringLiteral("patientODB"), QStringLiteral("patient_odb") },
        { QStringLiteral("patientBedNum"), QStringLiteral("bed_no") },
        { QStringLiteral("patientUnitName"), QStringLiteral("unit_name") },
        { QStringLiteral("patientDateOB"), QStringLiteral("patient_birth_dt") },
        { QStringLiteral("patientWeight"), QStringLiteral("patient_weight") },
        { QStringLiteral("patientHeight"), QStringLiteral("patient_height") },
    };
    QJsonObject card;
    for (const auto &field : fields)
        card.insert(field.first, text(record, field.second));
    // Clearance uses the record's own "patient_crcl" and its last date, with the last argument
    // true.
    card.insert(QStringLiteral("patientCrclData"),
        PageText::clearanceText(text(record, QStringLiteral("patient_crcl")),
            text(record, QStringLiteral("patient_crcl_last_dt")), true));
    return card;
}

QStringList allergies(const QJsonObject &record)
{
    QStringList list;
    // A non-object entry reads as an empty object, so it adds an empty string to the list.
    for (const QJsonValue &value : record.value(QStringLiteral("allergyData")).toArray())
        list.append(text(value.toObject(), QStringLiteral("allergy")));
    // "N/A" appears only when "allergyData" is missing, not an array, or empty.
    if (list.isEmpty())
        list.append(QStringLiteral("N/A"));
    return list;
}

QStringList cachedAllergies(const CacheFolder &cache, const QString &patientCode)
{
    const QString file = residentFile(patientCode);
    // An unusable code or an uncached record gives an empty list quietly; only a record that
    // exists but holds nothing is logged.
    if (file.isEmpty() || !cache.exists(file))
        return {};
    const QJsonDocument record = cache.load(file);
    if (holdsNothing(record)) {
        qWarning() << "Can not prepare order allergy list, patient details doesnot exist";
        return {};
    }
    return allergies(record.object());
}

QJsonObject serverOrderEntry(const QJsonObject &page)
{
    QJsonObject entry;
    // Copied through text, so numeric server values become strings and missing fields become empty
    // strings.
    for (const char *key :
        { "page_info_code", "dt_last_used", "dis_dt_last_used", "is_missing_sign", "page_address",
            "page_upload_location", "bg_meta_file", "paper_type_code", "paper_type_version_code" })
        entry.insert(QLatin1String(key), text(page, QLatin1String(key)));
    // The form image name is the paper subfolder, then the version code, then the extension that
    // getFileExtension takes from bg_meta_file.
    entry.insert(QStringLiteral("imagePath"),
        DataFiles::paperSubfolder + text(page, QStringLiteral("paper_type_version_code"))
            + getFileExtension(text(page, QStringLiteral("bg_meta_file"))));
    // When the timestamp is missing or does not parse with TIME_STAMP_FORMAT, both the date and
    // the time stay empty.
    const QDateTime used
        = QDateTime::fromString(text(page, QStringLiteral("dis_dt_last_used")), TIME_STAMP_FORMAT);
    entry.insert(QStringLiteral("patient_date"), used.isValid() ? used.toString(DATE_FORMAT) : QString());
    entry.insert(QStringLiteral("patient_time"), used.isValid() ? used.toString(TIME_FORMAT) : QString());
    entry.insert(QStringLiteral("sync"), QStringLiteral("1"));
    return entry;
}

QString residentFile(const QString &patientCode)
{
    return namedFile(patientCode, &DataFiles::resident);
}

QString orderIndexFile(const QString &patientCode)
{
    // The residents folder plus "/<code>.ajbin", beside the record file of the same code.
    return namedFile(patientCode, [](const QString &code) {
        return DataFiles::residentsFolder + QStringLiteral("/%1.ajbin").arg(code);
    });
}

QString formFile(const QString &pageInfoCode)
{
    return namedFile(pageInfoCode, &DataFiles::orderPage);
}

QString backgroundFile(const QString &versionCode, const QString &url)
{
    const QString extension = SafeFileName::extensionOf(url);
    // Both parts must be usable: a safe version code and a url from which SafeFileName can take an
    // extension.
    if (!SafeFileName::isSafe(versionCode) || extension.isEmpty())
        return QString();
    return DataFiles::paperSubfolder + versionCode + extension;
}

PrescriptionModelItem prescriptionRow(const QJsonObject &order)
{
    const QJsonObject meta = orderMeta(order);
    PrescriptionModelItem row;
    row.patientName = text(meta, QStringLiteral("patient_name"));
    row.patientCode = text(order, QStringLiteral("patient_code"));
    row.pageInfoCOde = text(order, QStringLiteral("page_info_code"));
    row.pageAddress = text(order, QStringLiteral("page_address"));
    row.dateTime = text(order, QStringLiteral("dis_dt_last_used"));
    row.unit = text(meta, QStringLiteral("unit_name"));
    row.metaData = text(order, QStringLiteral("metadata"));
    row.crclData = clearanceOf(meta);
    row.paperTypeCode = text(order, QStringLiteral("paper_type_code"));
    row.paperTypeVersionCode = text(order, QStringLiteral("paper_type_version_code"));
    row.status = text(order, QStringLiteral("is_status"));
    row.sync = true;
    return row;
}

AdmissionModelItem admissionRow(const QJsonObject &order)
{
    AdmissionModelItem row;
    row.bookId = text(order, QStringLiteral("book_id"));
    row.dateTime = text(order, QStringLiteral("last_update_dt"));
    // The draft count is padded for display, so "7" becomes "07".
    row.pagesCount = twoDigitCount(text(order, QStringLiteral("draft_cnt")));
    row.bookNo = text(order, QStringLiteral("book_no"));
    // is_draft is "0" when the field is missing.
    row.isDraft = text(order, QStringLiteral("is_draft"), QStringLiteral("0"));
    row.pagesData = order.value(QStringLiteral("book_pages")).toArray();
    row.sync = true;
    return row;
}

ViewerModelItem viewerRow(const QJsonObject &order)
{
    const QJsonObject meta = orderMeta(order);
    ViewerModelItem row;
    // Admission pages are recognised by group_template_code "NEWADMISSION". They carry a page
    // number and the order itself as admissionItem, while other pages carry the patient name, unit
    // and clearance from the metadata.
    row.admission = text(order, QStringLiteral("group_template_code")) == QLatin1String("NEWADMISSION");
    if (row.admission) {
        // Going through toInt normalises the page number: "03" becomes "3", and text that is not a
        // number becomes "0".
        row.pageNo = QString::number(text(meta, QStringLiteral("page_no")).toInt());
        row.admissionItem = QJsonArray { order };
    } else {
        row.patientName = text(meta, QStringLiteral("patient_name"));
        row.unit = text(meta, QStringLiteral("unit_name"));
        row.crclData = clearanceOf(meta);
    }
    row.pageInfoCOde = text(order, QStringLiteral("page_info_code"));
    row.metaData = text(order, QStringLiteral("metadata"));
    row.pageAddress = text(order, QStringLiteral("page_address"));
    row.dateTime = text(order, QStringLiteral("dis_dt_last_used"));
    row.patientCode = text(order, QStringLiteral("patient_code"));
    row.paperTypeCode = text(order, QStringLiteral("paper_type_code"));
    row.paperTypeVersionCode = text(order, QStringLiteral("paper_type_version_code"));
    row.status = text(order, QStringLiteral("is_status"));
    row.bookId = text(order, QStringLiteral("book_id"));
    row.bookNo = text(order, QStringLiteral("book_no"));
    // Any nonzero integer counts as a draft; text that is not a number reads as 0, so it is not a
    // draft.
    row.draft = text(order, QStringLiteral("is_draft"), QStringLiteral("0")).toInt() != 0;
    row.sync = true;
    return row;
}

QString twoDigitCount(const QString &count)
{
    // Only single-character counts are padded: "7" gives "07", while "12" and "" stay as they are.
    return count.size() == 1 ? QLatin1Char('0') + count : count;
}

} // namespace ResidentRecords
