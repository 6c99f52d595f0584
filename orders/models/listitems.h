#pragma once

#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

// The records behind the list models. Every record lists its fields in a fixed order: a field's
// position is its column under the display role and, counted from Qt::UserRole + 1 (257), its
// user role, named after the field. `field(n)` and `fieldNames()` are the only places that know
// that order, so the models never disagree with the roles QML binds.

// One resident of the facility.
struct ResidentModelItem
{
    QString name;
    QString dop;
    QString room;
    QString hcn;
    QString unit;
    QString code;

    static constexpr int fieldCount = 6;
    static const QVector<QByteArray> &fieldNames();
    QVariant field(int position) const;
};

// One prescription page of the binder.
struct PrescriptionModelItem
{
    QString patientName;
    QString patientCode;
    QString pageInfoCOde;
    QString pageAddress;
    QString dateTime;
    QString unit;
    QString metaData;
    QString vdfFile;
    QString crclData;
    QString paperTypeCode;
    QString paperTypeVersionCode;
    QString status;
    bool sync = false;

    static constexpr int fieldCount = 13;
    static const QVector<QByteArray> &fieldNames();
    QVariant field(int position) const;
};

// One admission book of the binder.
struct AdmissionModelItem
{
    QString bookId;
    QString dateTime;
    QString pagesCount;
    QString bookNo;
    QString isDraft;
    QJsonArray pagesData;
    bool sync = false;

    static constexpr int fieldCount = 7;
    static const QVector<QByteArray> &fieldNames();
    QVariant field(int position) const;
};

// One LU code offered by the prescription editor.
struct LUModelItem
{
    QString id;
    QString code;
    QString desc;

    static constexpr int fieldCount = 3;
    static const QVector<QByteArray> &fieldNames();
    QVariant field(int position) const;
};

// One page in the viewer: a prescription page or one page of an admission book, known to the
// server or archived on the tablet and not yet sent.
struct ViewerModelItem
{
    QString patientName;
    QString patientCode;
    QString pageInfoCOde;
    QString pageAddress;
    QString pageNo;
    QString dateTime;
    QString unit;
    QString metaData;
    QString vdfFile;
    QString crclData;
    QString paperTypeCode;
    QString paperTypeVersionCode;
    QString bookNo;
    QString bookId;
    QString status;
    QJsonArray admissionItem;
    bool admission = false;
    bool draft = false;
    bool sync = false;

    static constexpr int fieldCount = 19;
    static const QVector<QByteArray> &fieldNames();
    QVariant field(int position) const;
};

Q_DECLARE_METATYPE(ResidentModelItem)
Q_DECLARE_METATYPE(PrescriptionModelItem)
Q_DECLARE_METATYPE(AdmissionModelItem)
Q_DECLARE_METATYPE(LUModelItem)
Q_DECLARE_METATYPE(ViewerModelItem)

// Registers the records and their vectors with the meta-type system, so that rows built on a
// pool thread can be handed to the models by a queued signal or a queued invokeMethod.
// Safe to call any number of times; every model's constructor calls it.
void registerListModelTypes();
