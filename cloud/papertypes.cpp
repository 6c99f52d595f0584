/*
 * Stores the server's paper list and reads it back. store() downloads each usable background and
 * saves the matching papers' descriptions and the whole list through the cache folder; load() then
 * reads them on the pool and, back on this object's thread, keeps the type codes before emitting
 * loaded(). The list saved under the default prescription's version code is what loadPaperFiles
 * reads as the prescription's fields.
 */
#include "papertypes.h"

#include "asyncdownloader.h"
#include "datafiles.h"
#include "safefilename.h"
#include "vocabulary.h"

#include <QMap>
#include <QtDebug>

namespace {

// Empty when the key is missing or its value is not a string.
QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// The name of a paper's file in the data folder.
QString paperFile(const QString &name)
{
    return DataFiles::paperFolder + name;
}

// Reads the three paper objects and the prescription paper's fields; runs on a pool thread.
PaperTypes::Loaded loadPaperFiles(const CacheFolder &cache)
{
    PaperTypes::Loaded files;
    files.prescription = cache.load(paperFile(QStringLiteral("Prescription.dbin"))).object();
    files.page1 = cache.load(paperFile(QStringLiteral("AdmissionPG1.dbin"))).object();
    files.page2 = cache.load(paperFile(QStringLiteral("AdmissionPG2.dbin"))).object();
    const QString code = text(files.prescription, "paper_type_version_code");
    const QString fields = paperFile(code + QStringLiteral(".jbin"));
    files.fieldsPath = cache.path(fields);
    // fieldsPath is set even when no fields are read; an unsafe version code or a missing list
    // leaves fieldsState Absent.
    if (!SafeFileName::isSafe(code) || !cache.exists(fields))
        return files;
    const QJsonDocument document = cache.load(fields);
    // A list that exists but parses to null or to nothing is Empty, not Absent.
    if (document.isNull() || document.isEmpty()) {
        files.fieldsState = PaperTypes::Loaded::Empty;
        return files;
    }
    files.fieldsState = PaperTypes::Loaded::Found;
    const QJsonArray fieldList = document.object()
                                     .value(QStringLiteral("responseData"))
                                     .toObject()
                                     .value(QStringLiteral("fieldsData"))
                                     .toArray();
    // Fields are grouped by their own version code: three fields of V1 and one of V2 give V1 -> [3
    // fields], V2 -> [1]; a field without a code goes under the empty key.
    QMap<QString, QJsonArray> grouped;
    for (const QJsonValue &field : fieldList)
        grouped[field.toObject().value(QStringLiteral("paper_type_version_code")).toString()].append(field);
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it)
        files.fields.insert(it.key(), it.value());
    return files;
}

} // namespace

PaperTypes::PaperTypes(const CacheFolder &cache, AsyncDownloader &downloader, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_downloader(downloader)
{
}

PaperTypes::~PaperTypes()
{
    // Waits for the pool tasks posted by load(), whose replies capture this.
    m_tasks.waitForAll();
}

bool PaperTypes::hasStoredPrescription() const
{
    return m_cache.exists(paperFile(QStringLiteral("Prescription.dbin")));
}

QString PaperTypes::storedPrescriptionCode() const
{
    return text(
        m_cache.load(paperFile(QStringLiteral("Prescription.dbin"))).object(), "paper_type_version_code");
}

QJsonDocument PaperTypes::storedPaperList(const QString &versionCode) const
{
    return m_cache.load(paperFile(versionCode + QStringLiteral(".jbin")));
}

void PaperTypes::save(const QJsonDocument &document, const QString &name) const
{
    m_cache.saveLater(document, paperFile(name));
}

void PaperTypes::store(const QJsonDocument &list)
{
    const QJsonObject data = list.object().value(QStringLiteral("responseData")).toObject();
    for (const QJsonValue &value : data.value(QStringLiteral("paperTypeData")).toArray()) {
        const QJsonObject paper = value.toObject();
        const QString code = text(paper, "paper_type_version_code");
        const QString url = text(paper, "bg_file");
        const QString extension = SafeFileName::extensionOf(url);
        // A paper is skipped before any download or save when its code cannot be a file name or
        // its background URL yields no extension.
        if (!SafeFileName::isSafe(code) || extension.isEmpty()) {
            qWarning() << "paper type skipped, unusable version code or background file name:" << code;
            continue;
        }
        const QString template_ = text(paper, "paper_template_code");
        const bool active = text(paper, "is_active") == QLatin1String("1");
        const bool isDefault = text(paper, "is_default") == QLatin1String("1");

        // Every usable paper's background is downloaded, active or not; only the three templates
        // below save a description.
        m_downloader.downloadFile(QUrl(url), DataFiles::paperSubfolder + code + extension, code, false);
        const QJsonDocument paperObject(
            QJsonObject { { QStringLiteral("paper_type_code"), text(paper, "paper_type_code") },
                { QStringLiteral("paper_type_version_code"), code },
                { QStringLiteral("paper_path"), code + extension } });

        // The branches are tried in order: the prescription needs both active and default, the
        // admission pages only active; several papers of one template save under the same name.
        if (isDefault && active && template_ == QLatin1String("TPL_PRESCRIPTION")) {
            // The full server list, not just this paper, is saved under its version code;
            // storedPaperList() and loadPaperFiles read it back from there.
            save(QJsonDocument(list.object()), code + QStringLiteral(".jbin"));
            save(paperObject, QStringLiteral("Prescription.dbin"));
            parseInstructions(data.value(QStringLiteral("instructionData")), code);
        } else if (active && template_ == QLatin1String("TPL_NEWADMISSION_PG1")) {
            save(paperObject, QStringLiteral("AdmissionPG1.dbin"));
        } else if (active && template_ == QLatin1String("TPL_NEWADMISSION_PG2")) {
            save(paperObject, QStringLiteral("AdmissionPG2.dbin"));
        }
    }
    // Runs after every paper is handled, so the load reads this list's saves, from memory where
    // not yet written.
    load();
}

void PaperTypes::replied(const ArrivedReply &reply)
{
    // A rejected reply stores nothing and triggers no load.
    if (reply.accepted)
        store(reply.document);
}

void PaperTypes::load()
{
    m_tasks.post(
        this, [cache = m_cache] { return loadPaperFiles(cache); },
        [this](const Loaded &files) {
            // The codes are kept before loaded() goes out, so its receivers see this load's
            // prescriptionType() and admission().
            m_prescriptionType = text(files.prescription, "paper_type_code");
            m_admission
                = { text(files.page1, "paper_type_version_code"), text(files.page1, "paper_type_code"),
                      text(files.page2, "paper_type_version_code"), text(files.page2, "paper_type_code") };
            emit loaded(files);
        });
}

void PaperTypes::parseInstructions(const QJsonValue &instructionData, const QString &versionCode)
{
    qInfo() << "parseInstructionData()";
    QJsonObject entry;
    bool found = false;
    for (const QJsonValue &value : instructionData.toArray()) {
        // Only the first entry for the version is used.
        if (text(value.toObject(), "paper_type_version_code") == versionCode) {
            entry = value.toObject();
            found = true;
            break;
        }
    }
    if (!found) {
        qWarning().noquote() << QStringLiteral(
            "can not get instructions for paper_type_version_code:%1, Error:empty")
                                    .arg(versionCode);
        return;
    }
    // inst_text holds JSON as a string, parsed after its whitespace is simplified.
    const QJsonObject inst = jsonObjectFromString(text(entry, "inst_text").simplified());
    QStringList lines;
    for (const QJsonValue &value : inst.value(QStringLiteral("instructionData")).toArray()) {
        const QString line = text(value.toObject(), "inst");
        // "3) Take with food" -> "Take with food"; a line without numbering stays whole.
        const int close = line.indexOf(QLatin1Char(')'));
        // mid(close + 2) drops the ')' and the one character after it.
        lines.append(close < 0 ? line : line.mid(close + 2));
    }
    QJsonArray rx;
    for (const QJsonValue &value : inst.value(QStringLiteral("rxInstructionData")).toArray()) {
        const QJsonObject o = value.toObject();
        rx.append(QJsonObject { { QStringLiteral("prohibitText"), text(o, "prohibit_text") },
            { QStringLiteral("correctText"), text(o, "correct_text") } });
    }
    emit instructionsParsed(lines, rx);
    qInfo() << "Instructions got successfully for paper_type_version_code:" << versionCode;
}
