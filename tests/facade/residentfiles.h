#pragma once

// Resident records, order pages and paper types as the care server sends them and the engine
// caches them (encrypted under the device key), for the tests of the resident pages, the
// binders and the order hand-off.

#include "cloudapiengine.h"
#include "filemanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

namespace ResidentFiles {

inline bool saveEncrypted(const QString &path, const QJsonDocument &document)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return FileManager::saveJson(document, path, true);
}

inline bool saveEncryptedText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return FileManager::saveFile(text.toUtf8(), path, true);
}

// One page record of a resident ("pageInfoData" element).
inline QJsonObject page(const QString &pageInfoCode, const QString &versionCode = QStringLiteral("V1"),
    const QString &background = QString(), const QString &used = QStringLiteral("2019-03-04 17:05:09"))
{
    return QJsonObject { { QStringLiteral("page_info_code"), pageInfoCode },
        { QStringLiteral("dt_last_used"), used }, { QStringLiteral("dis_dt_last_used"), used },
        { QStringLiteral("is_missing_sign"), QStringLiteral("0") },
        { QStringLiteral("page_address"), QStringLiteral("addr-") + pageInfoCode },
        { QStringLiteral("page_upload_location"), QString() }, { QStringLiteral("bg_meta_file"), background },
        { QStringLiteral("paper_type_code"), QStringLiteral("PT1") },
        { QStringLiteral("paper_type_version_code"), versionCode } };
}

// One resident record, as a list page and the details reply carry it.
inline QJsonObject resident(const QString &code, const QString &name = QString(),
    const QStringList &allergies = {}, const QJsonArray &pages = {})
{
    QJsonArray allergyData;
    for (const QString &allergy : allergies)
        allergyData.append(QJsonObject { { QStringLiteral("allergy"), allergy } });
    return QJsonObject { { QStringLiteral("name"),
                             name.isEmpty() ? QStringLiteral("Resident ") + code : name },
        { QStringLiteral("patient_birth_dt"), QStringLiteral("01/02/1940") },
        { QStringLiteral("room_no"), QStringLiteral("12") },
        { QStringLiteral("unit_name"), QStringLiteral("East") },
        { QStringLiteral("unit_code"), QStringLiteral("U-E") },
        { QStringLiteral("patient_odb"), QStringLiteral("ODB1") }, { QStringLiteral("patient_code"), code },
        { QStringLiteral("patient_sex"), QStringLiteral("F") },
        { QStringLiteral("metadata"),
            QJsonObject { { QStringLiteral("patient_code"), code },
                { QStringLiteral("patient_name"),
                    name.isEmpty() ? QStringLiteral("Resident ") + code : name } } },
        { QStringLiteral("allergyData"), allergyData }, { QStringLiteral("pageInfoData"), pages } };
}

inline QJsonDocument envelope(const QString &listKey, const QJsonArray &list)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
        { QStringLiteral("responseData"), QJsonObject { { listKey, list } } } });
}

// An order-page reply with the page's transaction history, ink and metadata text.
inline QJsonDocument orderPage(const QJsonArray &history, const QString &ink, const QString &metaData)
{
    return envelope(QStringLiteral("patientMetadata"),
        QJsonArray { QJsonObject { { QStringLiteral("page_trn_data"), history },
            { QStringLiteral("file_data"), ink }, { QStringLiteral("metadata"), metaData } } });
}

// The facility's paper types: blank prescription paper and the two admission forms.
inline bool writePaperTypes(const QString &dataDir)
{
    const QString folder = dataDir + QStringLiteral("forms/Prescription/");
    auto paper = [](const char *type, const char *version) {
        return QJsonDocument(QJsonObject { { QStringLiteral("paper_type_code"), QLatin1String(type) },
            { QStringLiteral("paper_type_version_code"), QLatin1String(version) },
            { QStringLiteral("paper_path"), QLatin1String(version) + QStringLiteral(".png") } });
    };
    return saveEncrypted(folder + QStringLiteral("Prescription.dbin"), paper("RX", "RX-V1"))
        && saveEncrypted(folder + QStringLiteral("AdmissionPG1.dbin"), paper("AD1", "AD1-V1"))
        && saveEncrypted(folder + QStringLiteral("AdmissionPG2.dbin"), paper("AD2", "AD2-V1"));
}

// Writes the paper types and has the engine load them; true once they are loaded.
inline bool loadPaperTypes(CloudApiEngine *engine, const QString &dataDir)
{
    if (!writePaperTypes(dataDir))
        return false;
    QSignalSpy loaded(engine, &CloudApiEngine::blankPaperPathChanged);
    engine->loadFacilityPaperTypeFieldsInfo();
    return loaded.wait();
}

// An archived prescription page in dataDir's "prescriptionOrders": committed ink, metadata and
// page information files. Returns the committed ink path; empty when a file could not be written.
inline QString writeArchivedPage(
    const QString &dataDir, const QString &base, const QJsonObject &meta, const QJsonObject &info)
{
    const QString stem = dataDir + QStringLiteral("prescriptionOrders/") + base;
    QDir().mkpath(dataDir + QStringLiteral("prescriptionOrders"));
    QFile ink(stem + QStringLiteral(".sbin"));
    if (!ink.open(QIODevice::WriteOnly) || ink.write("1,2,3") != 5)
        return QString();
    ink.close();
    auto compact = [](const QJsonObject &object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    if (!saveEncryptedText(stem + QStringLiteral(".mbin"), compact(meta))
        || !saveEncryptedText(stem + QStringLiteral(".bbin"), compact(info)))
        return QString();
    return stem + QStringLiteral(".sbin");
}

} // namespace ResidentFiles
