// Paper types: the facility's paper forms, their background images, printed fields and the
// instruction texts of the prescription paper.
#include "cloudapiengine.h"

#include "filemanager.h"
#include "safefilename.h"

namespace {

const QString kPaperFolder = QStringLiteral("forms/Prescription/");

struct PaperFiles
{
    QJsonObject prescription;
    QJsonObject page1;
    QJsonObject page2;
    QString code;
    QString fieldsPath;
    enum { Absent, Empty, Loaded } fieldsState = Absent;
    QJsonObject fields; // version code -> array of field objects
};

// Reads the three paper objects and the prescription paper's fields; runs on a pool thread.
PaperFiles loadPaperFiles(const QString &folder)
{
    PaperFiles files;
    files.prescription = FileManager::loadJson(folder + QStringLiteral("Prescription.dbin"), true).object();
    files.page1 = FileManager::loadJson(folder + QStringLiteral("AdmissionPG1.dbin"), true).object();
    files.page2 = FileManager::loadJson(folder + QStringLiteral("AdmissionPG2.dbin"), true).object();
    files.code = files.prescription.value(QStringLiteral("paper_type_version_code")).toString();
    files.fieldsPath = folder + files.code + QStringLiteral(".jbin");
    if (!SafeFileName::isSafe(files.code) || !FileManager::file_exists(files.fieldsPath))
        return files;
    const QJsonDocument document = FileManager::loadJson(files.fieldsPath, true);
    if (document.isNull() || document.isEmpty()) {
        files.fieldsState = PaperFiles::Empty;
        return files;
    }
    files.fieldsState = PaperFiles::Loaded;
    const QJsonArray fields = document.object()
                                  .value(QStringLiteral("responseData"))
                                  .toObject()
                                  .value(QStringLiteral("fieldsData"))
                                  .toArray();
    QMap<QString, QJsonArray> grouped;
    for (const QJsonValue &field : fields)
        grouped[field.toObject().value(QStringLiteral("paper_type_version_code")).toString()].append(field);
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it)
        files.fields.insert(it.key(), it.value());
    return files;
}

} // namespace

void CloudApiEngine::getPaperType_api()
{
    const QString folder = kPaperFolder;
    if (!cacheExists(folder + QStringLiteral("Prescription.dbin"))) {
        addProcess(High, PAPER_TYPES, QString(), QString(), QString());
        return;
    }
    const QString code = loadCache(folder + QStringLiteral("Prescription.dbin"))
                             .object()
                             .value(QStringLiteral("paper_type_version_code"))
                             .toString();
    assignAndNotify(
        this, m_facilityBlankPaperVersionCode, code, &CloudApiEngine::facilityBlankPaperVersionCodeChanged);
    if (!SafeFileName::isSafe(code)) {
        qWarning() << "stored paper type has an unusable version code";
        return;
    }
    parseFacilityPaperTypeJsonDocument(loadCache(folder + code + QStringLiteral(".jbin")));
}

void CloudApiEngine::parseFacilityPaperTypeJsonDocument(QJsonDocument jsonDoc)
{
    const QJsonObject data = jsonDoc.object().value(QStringLiteral("responseData")).toObject();
    for (const QJsonValue &value : data.value(QStringLiteral("paperTypeData")).toArray()) {
        const QJsonObject paper = value.toObject();
        const QString code = paper.value(QStringLiteral("paper_type_version_code")).toString();
        const QString url = paper.value(QStringLiteral("bg_file")).toString();
        const QString extension = SafeFileName::extensionOf(url);
        if (!SafeFileName::isSafe(code) || extension.isEmpty()) {
            qWarning() << "paper type skipped, unusable version code or background file name:" << code;
            continue;
        }
        const QString template_ = paper.value(QStringLiteral("paper_template_code")).toString();
        const bool active = paper.value(QStringLiteral("is_active")).toString() == QLatin1String("1");
        const bool isDefault = paper.value(QStringLiteral("is_default")).toString() == QLatin1String("1");

        downloader.downloadFile(QUrl(url), QStringLiteral("Prescription/") + code + extension, code, false);
        const QJsonDocument paperObject(QJsonObject {
            { QStringLiteral("paper_type_code"), paper.value(QStringLiteral("paper_type_code")).toString() },
            { QStringLiteral("paper_type_version_code"), code },
            { QStringLiteral("paper_path"), code + extension } });

        if (isDefault && active && template_ == QLatin1String("TPL_PRESCRIPTION")) {
            saveCache(QJsonDocument(jsonDoc.object()), kPaperFolder + code + QStringLiteral(".jbin"));
            saveCache(paperObject, kPaperFolder + QStringLiteral("Prescription.dbin"));
            parseInstructionData(data.value(QStringLiteral("instructionData")), code);
        } else if (active && template_ == QLatin1String("TPL_NEWADMISSION_PG1")) {
            saveCache(paperObject, kPaperFolder + QStringLiteral("AdmissionPG1.dbin"));
        } else if (active && template_ == QLatin1String("TPL_NEWADMISSION_PG2")) {
            saveCache(paperObject, kPaperFolder + QStringLiteral("AdmissionPG2.dbin"));
        }
    }
    loadFacilityPaperTypeFieldsInfo();
}

void CloudApiEngine::loadFacilityPaperTypeFieldsInfo()
{
    const QString folder = dataPath(kPaperFolder);
    m_tasks.post(
        this, [folder] { return loadPaperFiles(folder); },
        [this](const PaperFiles &files) {
            applyPaperFields(files.prescription, files.page1, files.page2, files.fieldsPath, files.fields,
                int(files.fieldsState));
        });
}

void CloudApiEngine::applyPaperFields(const QJsonObject &prescription, const QJsonObject &page1,
    const QJsonObject &page2, const QString &fieldsPath, const QJsonObject &fields, int fieldsState)
{
    auto text = [](const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); };
    assignAndNotify(this, m_facilityBlankPaperVersionCode, text(prescription, "paper_type_version_code"),
        &CloudApiEngine::facilityBlankPaperVersionCodeChanged);
    prescriptionPaperTypeCode = text(prescription, "paper_type_code");
    assignAndNotify(
        this, m_blankPaperPath, text(prescription, "paper_path"), &CloudApiEngine::blankPaperPathChanged);
    admissionPaper1VersionCode = text(page1, "paper_type_version_code");
    admissionPaper1TypeCode = text(page1, "paper_type_code");
    assignAndNotify(
        this, m_admissionPaper1, text(page1, "paper_path"), &CloudApiEngine::admissionPaper1Changed);
    admissionPaper2VersionCode = text(page2, "paper_type_version_code");
    admissionPaper2TypeCode = text(page2, "paper_type_code");
    assignAndNotify(
        this, m_admissionPaper2, text(page2, "paper_path"), &CloudApiEngine::admissionPaper2Changed);

    const QString &code = m_facilityBlankPaperVersionCode;
    qInfo() << "loadFacilityPaperTypeFieldsInfo: with path:" << fieldsPath;
    if (fieldsState == PaperFiles::Absent) {
        qDebug().noquote() << QStringLiteral("Did not find paper with paperVersionTypeCode  ") + code;
        return;
    }
    qDebug().noquote() << QStringLiteral("prepare paper info for paperVersionTypeCode ") + code;
    if (fieldsState == PaperFiles::Empty) {
        qWarning().noquote() << QStringLiteral("paperType ") + code + QStringLiteral(".Json is empty");
        return;
    }
    assignAndNotify(this, m_paperFieldsData, fields, &CloudApiEngine::paperFieldsDataChanged);
    emit paperFieldsDataChanged();
}

void CloudApiEngine::parseInstructionData(QJsonValue jsonVal, QString paperTypeVersionCode)
{
    qInfo() << "parseInstructionData()";
    QJsonObject entry;
    bool found = false;
    for (const QJsonValue &value : jsonVal.toArray()) {
        if (value.toObject().value(QStringLiteral("paper_type_version_code")).toString()
            == paperTypeVersionCode) {
            entry = value.toObject();
            found = true;
            break;
        }
    }
    if (!found) {
        qWarning().noquote() << QStringLiteral(
            "can not get instructions for paper_type_version_code:%1, Error:empty")
                                    .arg(paperTypeVersionCode);
        return;
    }
    const QJsonObject inst
        = jsonObjectFromString(entry.value(QStringLiteral("inst_text")).toString().simplified());
    QStringList lines;
    for (const QJsonValue &value : inst.value(QStringLiteral("instructionData")).toArray()) {
        const QString line = value.toObject().value(QStringLiteral("inst")).toString();
        // "3) Take with food" -> "Take with food"; a line without numbering stays whole.
        const int close = line.indexOf(QLatin1Char(')'));
        lines.append(close < 0 ? line : line.mid(close + 2));
    }
    QJsonArray rx;
    for (const QJsonValue &value : inst.value(QStringLiteral("rxInstructionData")).toArray()) {
        const QJsonObject o = value.toObject();
        rx.append(QJsonObject {
            { QStringLiteral("prohibitText"), o.value(QStringLiteral("prohibit_text")).toString() },
            { QStringLiteral("correctText"), o.value(QStringLiteral("correct_text")).toString() } });
    }
    assignAndNotify(this, m_instructionData, lines, &CloudApiEngine::instructionDataChanged);
    assignAndNotify(this, m_rxInstructionData, rx, &CloudApiEngine::rxInstructionDataChanged);
    qInfo() << "Instructions got successfully for paper_type_version_code:" << paperTypeVersionCode;
}
