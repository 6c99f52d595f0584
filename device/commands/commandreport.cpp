#include "commandreport.h"

#include "commandfiles.h"
#include "filemanager.h"
#include "vocabulary.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace CommandReport {

namespace {

const QString kRefusal = QStringLiteral("command_refusal");

} // namespace

QJsonObject withRefusal(QJsonObject record, const QString &reason)
{
    record.insert(kRefusal, reason);
    return record;
}

bool refuse(const QString &dataDir, const QString &code, const QString &reason)
{
    const QString recordPath = CommandFiles::recordPath(dataDir, code);
    bool kept = true;
    if (QFileInfo::exists(recordPath)) {
        const QJsonObject record = withRefusal(FileManager::loadJson(recordPath, true).object(), reason);
        kept = FileManager::saveJson(
            QJsonDocument(record), getFileName(recordPath, false), true, QStringLiteral(".jbin"));
    }
    const bool logged = FileManager::saveFile(reason.toUtf8(), CommandFiles::logPath(dataDir, code), false);
    return kept && logged;
}

QString leftOverText(const QJsonObject &record, bool mayHaveRun)
{
    // A refusal, even one without a text, never reads as a run.
    if (record.contains(kRefusal))
        return record.value(kRefusal).toString();
    // A code is listed before its script starts: one missing from the list never started (its
    // archive was still on the way, or waited to be checked, when the program stopped).
    if (!mayHaveRun)
        return QStringLiteral("not run: the program stopped before the command started");
    return QStringLiteral("Command %1:%2 executed and device restarted")
        .arg(record.value(QStringLiteral("command_name")).toString(),
            record.value(QStringLiteral("command_code")).toString());
}

} // namespace CommandReport
