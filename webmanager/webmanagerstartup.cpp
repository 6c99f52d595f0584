#include "webmanagerstartup.h"

#include "diagnosticbatch.h"
#include "owneronly.h"
#include "platformpaths.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

QString searchConfigFile()
{
    const QString programDir = PlatformPaths::applicationDir();
    const QString confDir = QStringLiteral("%1/conf/").arg(programDir);
    const QStringList folders
        = { confDir, PlatformPaths::dataDir(programDir), QStringLiteral("%1/logs/").arg(programDir) };
    for (const QString &folder : folders) {
        if (!QDir(folder).exists())
            makePrivateDirectory(folder);
    }
    // Folders an older build made open to every account are closed, with what they hold.
    for (const QString &folder : folders.mid(1)) {
        if (!OwnerOnly::restrict(folder))
            qWarning("Cannot close %s to other accounts", qPrintable(folder));
    }
    const QString fileName = confDir + QStringLiteral("/") + QStringLiteral("VardeonWebManager.ini");
    if (!QFile::exists(fileName)) {
        qWarning("Cannot find config file %s, \n using default.", qPrintable(fileName));
        if (QFile::copy(QStringLiteral(":/etc/VardeonWebManager.ini"), fileName))
            QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return fileName;
}

void initWebManagerResources()
{
    Q_INIT_RESOURCE(webmanager);
}

void writeDiagnosticToStandardError(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    line.append('\n');
    DiagnosticBatch::write(line, type != QtDebugMsg && type != QtInfoMsg);
}
