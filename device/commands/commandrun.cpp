#include "commandrun.h"

#include "commandarchive.h"
#include "commandfiles.h"
#include "commandsignature.h"
#include "filemanager.h"
#include "groupprocess.h"
#include "platformpaths.h"
#include "vocabulary.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace CommandRun {

namespace {

constexpr int kScriptTimeLimitMs = 3000;

bool verified(const QString &dataDir, const QString &archivePath, const QString &code, QString &error)
{
    const QJsonObject record = FileManager::loadJson(CommandFiles::recordPath(dataDir, code), true).object();
    const QByteArray signature = record.value(QStringLiteral("command_signature")).toString().toLatin1();
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the archive could not be read");
        return false;
    }
    QString reason;
    if (CommandSignature::verify(archive.readAll(), signature, CommandSignature::publicKeyPath(), &reason))
        return true;
    error = QStringLiteral("the archive failed verification: ") + reason;
    qCritical().noquote() << "command" << code << "not run:" << error;
    return false;
}

} // namespace

bool execute(const QString &dataDir, const QString &archivePath, const QString &code,
    const std::function<void()> &aboutToRun)
{
    if (!QFileInfo::exists(archivePath) || !CommandFiles::isRunnerKey(code))
        return false;
    qInfo().noquote() << "downloaded script file path:" << archivePath;

    QString script = archivePath;
    QString error;
    const bool unpacked
        = verified(dataDir, archivePath, code, error) && CommandArchive::unpack(script, error);
    deleteFile(archivePath);
    const QString logPath = CommandFiles::logPath(dataDir, code);

    if (!unpacked) {
        qInfo().noquote() << "command execution failed for script:" << archivePath;
        FileManager::saveFile(error.toUtf8(), logPath, false);
        return true;
    }

    qInfo().noquote() << "start execution for script:" << script;
    if (aboutToRun)
        aboutToRun();
    const GroupProcess::Result run = GroupProcess::run(
        PlatformPaths::deviceTool(QStringLiteral("sh")), { script, QStringLiteral("&") }, kScriptTimeLimitMs);
    qDebug().noquote() << QStringLiteral("execution for command %1 finished").arg(code);
    qDebug().noquote() << "remote command execution output" << run.out;
    qCritical().noquote() << "remote command execution error" << run.err;
    FileManager::saveFile((run.out + QLatin1Char('\n') + run.err).toUtf8(), logPath, false);
    qInfo().noquote() << "saving output to file:" << logPath;

    const QString scriptFolder = script.isEmpty() ? QString() : QFileInfo(script).absolutePath();
    qInfo().noquote() << "was removing directory:" << scriptFolder;
    if (!script.isEmpty())
        deleteDirectory(scriptFolder);
    return true;
}

} // namespace CommandRun
