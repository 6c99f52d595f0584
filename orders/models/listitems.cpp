/*
 * Maps each record's fields to positions for the list models: fieldNames() lists the role names in
 * position order and field(n) returns the value at that same position, so a record's name list and
 * its switch must change together. registerListModelTypes registers every record and its vector a
 * single time per process.
 */
#include "listitems.h"

#include <mutex>

// A position outside the record gives an invalid value; the models turn that into the empty
// text they answer for columns they do not have.

const QVector<QByteArray> &ResidentModelItem::fieldNames()
{
    // This function-local static is built on the first call, thread-safe since C++11, and the same
    // reference is returned after that. Here "name" is position 0 and role 257, and "code" is
    // position 5 and role 262.
    static const QVector<QByteArray> names { "name", "dop", "room", "hcn", "unit", "code" };
    return names;
}

QVariant ResidentModelItem::field(int position) const
{
    switch (position) {
    case 0:
        return name;
    case 1:
        return dop;
    case 2:
        return room;
    case 3:
        return hcn;
    case 4:
        return unit;
    case 5:
        return code;
    default:
        return {};
    }
}

const QVector<QByteArray> &PrescriptionModelItem::fieldNames()
{
    // There are thirteen names to match fieldCount 13; "status" at 11 and "sync" at 12 give roles
    // 268 and 269.
    static const QVector<QByteArray> names { "patientName", "patientCode", "pageInfoCOde", "pageAddress",
        "dateTime", "unit", "metaData", "vdfFile", "crclData", "paperTypeCode", "paperTypeVersionCode",
        "status", "sync" };
    return names;
}

QVariant PrescriptionModelItem::field(int position) const
{
    switch (position) {
    case 0:
        return patientName;
    case 1:
        return patientCode;
    case 2:
        return pageInfoCOde;
    case 3:
        return pageAddress;
    case 4:
        return dateTime;
    case 5:
        return unit;
    case 6:
        return metaData;
    case 7:
        return vdfFile;
    case 8:
        return crclData;
    case 9:
        return paperTypeCode;
    case 10:
        return paperTypeVersionCode;
    case 11:
        return status;
    case 12:
        // sync is a bool, so this position gives a boolean QVariant, unlike the text positions
        // before it.
        return sync;
    default:
        return {};
    }
}

const QVector<QByteArray> &AdmissionModelItem::fieldNames()
{
    // There are seven names; isDraft at 4 and sync at 6 are the columns
    // AdmissionSortFilterProxyModel reads.
    static const QVector<QByteArray> names { "bookId", "dateTime", "pagesCount", "bookNo", "isDraft",
        "pagesData", "sync" };
    return names;
}

QVariant AdmissionModelItem::field(int position) const
{
    switch (position) {
    case 0:
        return bookId;
    case 1:
        return dateTime;
    case 2:
        return pagesCount;
    case 3:
        return bookNo;
    case 4:
        return isDraft;
    case 5:
        // pagesData comes back as a QJsonArray wrapped in the QVariant, not as text.
        return pagesData;
    case 6:
        return sync;
    default:
        return {};
    }
}

const QVector<QByteArray> &LUModelItem::fieldNames()
{
    static const QVector<QByteArray> names { "id", "code", "desc" };
    return names;
}

QVariant LUModelItem::field(int position) const
{
    switch (position) {
    case 0:
        return id;
    case 1:
        return code;
    case 2:
        return desc;
    default:
        return {};
    }
}

const QVector<QByteArray> &ViewerModelItem::fieldNames()
{
    // There are nineteen names. bookNo 12, bookId 13, admission 16 and sync 18 are columns
    // PrescriptionSortFilterProxyModel reads by number, so adding a field before them shifts those
    // columns too.
    static const QVector<QByteArray> names { "patientName", "patientCode", "pageInfoCOde", "pageAddress",
        "pageNo", "dateTime", "unit", "metaData", "vdfFile", "crclData", "paperTypeCode",
        "paperTypeVersionCode", "bookNo", "bookId", "status", "admissionItem", "admission", "draft", "sync" };
    return names;
}

QVariant ViewerModelItem::field(int position) const
{
    switch (position) {
    case 0:
        return patientName;
    case 1:
        return patientCode;
    case 2:
        return pageInfoCOde;
    case 3:
        return pageAddress;
    case 4:
        return pageNo;
    case 5:
        return dateTime;
    case 6:
        return unit;
    case 7:
        return metaData;
    case 8:
        return vdfFile;
    case 9:
        return crclData;
    case 10:
        return paperTypeCode;
    case 11:
        return paperTypeVersionCode;
    case 12:
        return bookNo;
    case 13:
        return bookId;
    case 14:
        return status;
    case 15:
        // admissionItem is this record's only field that is neither text nor bool.
        return admissionItem;
    case 16:
        return admission;
    case 17:
        return draft;
    case 18:
        return sync;
    default:
        return {};
    }
}

void registerListModelTypes()
{
    // std::call_once runs the registration once even when models are built on several threads at
    // the same time; every later call returns without registering again.
    static std::once_flag once;
    std::call_once(once, [] {
        // Each record is registered together with its QVector, because slots such as appendRows
        // and updateModel take a whole vector through a queued call.
        qRegisterMetaType<ResidentModelItem>("ResidentModelItem");
        qRegisterMetaType<QVector<ResidentModelItem>>("QVector<ResidentModelItem>");
        qRegisterMetaType<PrescriptionModelItem>("PrescriptionModelItem");
        qRegisterMetaType<QVector<PrescriptionModelItem>>("QVector<PrescriptionModelItem>");
        qRegisterMetaType<AdmissionModelItem>("AdmissionModelItem");
        qRegisterMetaType<QVector<AdmissionModelItem>>("QVector<AdmissionModelItem>");
        qRegisterMetaType<LUModelItem>("LUModelItem");
        qRegisterMetaType<QVector<LUModelItem>>("QVector<LUModelItem>");
        qRegisterMetaType<ViewerModelItem>("ViewerModelItem");
        qRegisterMetaType<QVector<ViewerModelItem>>("QVector<ViewerModelItem>");
    });
}
