/*
 * Checks a command archive with the device's tar, unpacks it and picks the script to run from it.
 * unpack lists the archive twice, by name and in long form, and passes both listings, cut into
 * lines by listingLines, to refusal. Only when refusal and tar's error output are both clear does
 * it extract into a temporary folder beside the archive, reset the modes there, move the top
 * folder into place and pick the script with chooseScript, which is then made executable.
 */
#include "commandarchive.h"

#include "platformpaths.h"
#include "vocabulary.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

namespace CommandArchive {

namespace {

// Upper waits in milliseconds, given to excuteShellCommand for each tar run and for chmod.
constexpr int kTarWaitMs = 5000;
constexpr int kChmodWaitMs = 3000;

// Folders become 0700 and files 0600: nothing of the archive's modes survives.
void resetPermissions(const QString &folder)
{
    // Walks every entry below folder, hidden and system ones included; links are skipped, which
    // leaves the entries they point at unchanged.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            continue;
        QFile::setPermissions(info.filePath(),
            info.isDir() ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// In a folder "reboot", "a_reboot.sh" sorts before "reboot.sh" and is the one taken. Empty when no
// name matches or the folder does not exist.
QString chooseScript(const QString &folder)
{
    const QString name = QFileInfo(folder).fileName();
    const QStringList scripts
        = QDir(folder).entryList({ QStringLiteral("*.sh") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &entry : scripts) {
        qInfo().noquote() << "filename=" << entry << ", commandName" << name;
        if (entry.contains(name))
            return QDir(folder).absoluteFilePath(entry);
    }
    return QString();
}

} // namespace

// A final line feed leaves an empty last piece, which is removed so that both listings count only
// members: "a\nb\n" gives [a, b], and an empty listing gives an empty list.
QStringList listingLines(const QString &listing)
{
    QStringList result = listing.split(QLatin1Char('\n'));
    while (!result.isEmpty() && result.constLast().isEmpty())
        result.removeLast();
    return result;
}

// Members are checked in order and the first failure names its member. Lines are paired by index,
// so a different count refuses the archive outright. In the long listing '-' marks a regular file
// and 'd' a folder, so links, devices and all other types are refused, and so is an empty verbose
// line.
QString refusal(const QStringList &names, const QStringList &verbose)
{
    if (names.isEmpty())
        return QStringLiteral("the archive is empty");
    if (names.size() != verbose.size())
        return QStringLiteral("the archive's listing is inconsistent");
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (name.startsWith(QLatin1Char('/')))
            return QStringLiteral("absolute member name: %1").arg(name);
        // Only a whole ".." component counts: "a/../b" is refused, "a..b" passes.
        if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return QStringLiteral("member name with \"..\": %1").arg(name);
        const QChar type = verbose.at(i).isEmpty() ? QChar() : verbose.at(i).at(0);
        if (type != QLatin1Char('-') && type != QLatin1Char('d'))
            return QStringLiteral("member that is no plain file or folder: %1").arg(name);
    }
    return QString();
}

bool unpack(QString &fileName, QString &error)
{
    // fileName is cleared at once, so every failure returns with it empty.
    const QString archive = fileName;
    fileName.clear();
    qInfo().noquote() << "unzip file:" << archive;
    const QString target = getFileName(archive, false);
    const QString archiveFolder = archive.left(archive.lastIndexOf(QLatin1Char('/')));
    qInfo().noquote() << "compressed absolutePath:" << QDir(archiveFolder).absolutePath();
    qInfo().noquote() << "decompressedDir absolutePath:" << QFileInfo(target).absoluteFilePath();
    const QString tar = PlatformPaths::deviceTool(QStringLiteral("tar"));

    // The names are judged even when tar complains: its warnings are about the same members.
    QString names, verbose, err, verboseErr;
    excuteShellCommand(tar, { QStringLiteral("-tf"), archive }, names, err, kTarWaitMs);
    excuteShellCommand(tar, { QStringLiteral("-tvf"), archive }, verbose, verboseErr, kTarWaitMs);
    const QStringList members = listingLines(names);
    QString refused = refusal(members, listingLines(verbose));
    // tar's error output replaces refusal's reason only when refusal found nothing or no members
    // were listed; in every case any text from tar stops the unpack.
    if (!(err + verboseErr).isEmpty() && (refused.isEmpty() || members.isEmpty()))
        refused = QStringLiteral("the archive could not be listed\n") + err + verboseErr;
    if (!refused.isEmpty()) {
        qCritical().noquote() << "archive refused:" << refused;
        error = QStringLiteral("archive refused: ") + refused;
        return false;
    }

    // QTemporaryDir removes the folder and whatever is left in it when staging goes out of scope,
    // so a failed extract or a failed rename leaves nothing behind there.
    QTemporaryDir staging(archiveFolder + QStringLiteral("/unpack-XXXXXX"));
    if (!staging.isValid()) {
        error = QStringLiteral("no folder to unpack the archive into: ") + staging.errorString();
        return false;
    }
    QString out;
    // -m sets times to now, and the two --no-same options drop owners and modes from the archive;
    // resetPermissions then narrows whatever tar created.
    excuteShellCommand(tar,
        { QStringLiteral("-xf"), archive, QStringLiteral("-C"), staging.path(), QStringLiteral("-m"),
            QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions") },
        out, err, kTarWaitMs);
    qInfo().noquote() << "unzip file:" << out;
    qCritical().noquote() << "unzip file error:" << err;
    // Any text on tar's error output counts as failure, warnings included.
    if (!err.isEmpty()) {
        error = out + QLatin1Char('\n') + err;
        return false;
    }
    resetPermissions(staging.path());

    const QString unpacked = staging.path() + QLatin1Char('/') + QFileInfo(target).fileName();
    // Moves only when target differs from the archive's path and tar produced a folder with
    // target's name; an existing target folder is handed to deleteDirectory first. A failed rename
    // is only logged, and the script is still looked for in target.
    if (target != archive && QFileInfo(unpacked).isDir()) {
        if (QFileInfo(target).isDir())
            deleteDirectory(target);
        if (!QDir().rename(unpacked, target))
            qWarning().noquote() << "the unpacked folder could not be moved to" << target;
    }

    fileName = chooseScript(target);
    // A missing script is no error: true is returned with fileName empty.
    if (fileName.isEmpty())
        return true;
    // chmod's result is only logged and does not change the return value.
    excuteShellCommand(PlatformPaths::deviceTool(QStringLiteral("chmod")),
        { QStringLiteral("755"), fileName }, out, err, kChmodWaitMs);
    qInfo().noquote() << "chmod file:" << out;
    qCritical().noquote() << "chmod file error:" << err;
    return true;
}

} // namespace CommandArchive
