/*
 * Runs one downloaded command archive through four gates in order: verified(),
 * CommandArchive::unpack, claimRefusal() and then GroupProcess. The archive file is deleted
 * straight after verifying and unpacking, whatever their outcome. Every refusal after that point
 * is written by CommandReport::refuse, and the unpacked folder is removed whether the script ran
 * or not. A true return means a log exists and the caller should report the command.
 */
#include "commandrun.h"

#include "commandarchive.h"
#include "commandfiles.h"
#include "commandhistory.h"
#include "commandmanifest.h"
#include "commandreport.h"
#include "commandsignature.h"
#include "filemanager.h"
#include "groupprocess.h"
#include "platformpaths.h"
#include "vocabulary.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace CommandRun {

namespace {

// This limit covers the script and everything it starts, since GroupProcess kills all of them when
// it runs out.
constexpr int kScriptTimeLimitMs = 3000;

QByteArray sha256Of(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read failure gives an empty result, which never equals the 32-byte expected hash, so an
    // unreadable archive counts as a mismatch.
    return hash.addData(&file) ? hash.result() : QByteArray();
}

// Reads the signature from the record that takeCommand saved. The checks run in order: manifest,
// readability, hash, earlier run. The first that fails gives the reason.
bool verified(const QString &dataDir, const QString &archivePath, const QString &code,
    const QString &machineNo, QString &error)
{
    const QJsonObject record = FileManager::loadJson(CommandFiles::recordPath(dataDir, code), true).object();
    const QByteArray field = record.value(QStringLiteral("command_signature")).toString().toLatin1();
    QString reason;
    QByteArray expected;
    QFile archive(archivePath);
    // The time is taken again here, so a manifest that was valid when the command was offered is
    // refused if it expires during the download.
    if (!CommandManifest::check(field, code, machineNo, QDateTime::currentDateTimeUtc(),
            CommandSignature::publicKeyPath(), &expected, &reason)) {
        // Reported below.
    } else if (!archive.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("the archive could not be read");
    } else if (sha256Of(archive) != expected) {
        reason = QStringLiteral("the archive does not match its signed manifest");
    } else if (CommandHistory(dataDir).hasRun(code)) {
        // This only reads the history; the command is recorded as run later, in claimRefusal,
        // after a successful unpack.
        reason = QStringLiteral("the command has run already");
    } else {
        return true;
    }
    error = QStringLiteral("the archive failed verification: ") + reason;
    qCritical().noquote() << "command" << code << "not run:" << error;
    return false;
}

// Records the command as run, on the disk, before its script may start; the reason when not.
QString claimRefusal(const QString &dataDir, const QString &code)
{
    // The claim writes the code to the history on the disk. A code already there reports
    // RanBefore, so a second claim for the same code never reaches the script.
    switch (CommandHistory(dataDir).claim(code)) {
    case CommandHistory::Claimed:
        return QString();
    case CommandHistory::RanBefore:
        return QStringLiteral("nothing run: the command has run already");
    case CommandHistory::NotRecorded:
        break;
    }
    return QStringLiteral("nothing run: the command could not be recorded as run");
}

} // namespace

bool execute(const QString &dataDir, const QString &archivePath, const QString &code,
    const QString &machineNo, const std::function<void()> &aboutToRun)
{
    // On false the archive is left in place and no log is written.
    if (!QFileInfo::exists(archivePath) || !CommandFiles::isRunnerKey(code))
        return false;
    qInfo().noquote() << "downloaded script file path:" << archivePath;

    // unpack replaces this path with the unpacked script's path, or with an empty string when the
    // archive holds no script named like its folder.
    QString script = archivePath;
    QString error;
    const bool unpacked
        = verified(dataDir, archivePath, code, machineNo, error) && CommandArchive::unpack(script, error);
    // The archive is deleted before either branch below, so every outcome removes it.
    deleteFile(archivePath);
    const QString logPath = CommandFiles::logPath(dataDir, code);

    if (!unpacked) {
        qInfo().noquote() << "command execution failed for script:" << archivePath;
        // The result of refuse is not checked; true is still returned so that the caller emits the
        // report.
        CommandReport::refuse(dataDir, code, error);
        return true;
    }
    // Without a script path, the folder to clean up is derived from the archive path, matching the
    // "command_dir" that takeCommand records.
    const QString folder
        = script.isEmpty() ? getFileName(archivePath, false) : QFileInfo(script).absolutePath();
    QString refusal;
    if (script.isEmpty()) {
        qWarning().noquote() << "command" << code << "not run: no script named like" << folder;
        refusal = QStringLiteral("nothing run: the archive holds no script named like its folder");
    } else {
        refusal = claimRefusal(dataDir, code);
    }
    if (!refusal.isEmpty()) {
        qCritical().noquote() << "command" << code << refusal;
        CommandReport::refuse(dataDir, code, refusal);
        // A failed claim or a missing script leaves the unpacked folder, so it is removed here
        // without anything from it having run.
        if (QFileInfo(folder).isDir())
            deleteDirectory(folder);
        return true;
    }

    qInfo().noquote() << "start execution for script:" << script;
    // Called only after the claim succeeded, immediately before the script starts.
    if (aboutToRun)
        aboutToRun();
    const GroupProcess::Result run = GroupProcess::run(
        PlatformPaths::deviceTool(QStringLiteral("sh")), { script, QStringLiteral("&") }, kScriptTimeLimitMs);
    qDebug().noquote() << QStringLiteral("execution for command %1 finished").arg(code);
    qDebug().noquote() << "remote command execution output" << run.out;
    qCritical().noquote() << "remote command execution error" << run.err;
    // Output and error are joined with a newline and saved as the log. This also happens when the
    // script timed out or did not start, and true is still returned.
    FileManager::saveFile((run.out + QLatin1Char('\n') + run.err).toUtf8(), logPath, false);
    qInfo().noquote() << "saving output to file:" << logPath;

    qInfo().noquote() << "was removing directory:" << folder;
    deleteDirectory(folder);
    return true;
}

} // namespace CommandRun
