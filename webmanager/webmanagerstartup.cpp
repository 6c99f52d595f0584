/*
 * Prepares the web manager's folders and configuration file before anything reads them, registers
 * its compiled-in resources, and passes Qt diagnostics to DiagnosticBatch.
 */
#include "webmanagerstartup.h"

#include "diagnosticbatch.h"
#include "owneronly.h"
#include "programfolders.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

QString searchConfigFile()
{
    const ProgramFolders own = ProgramFolders::own();
    const QString confDir = own.confDir();
    for (const QString &folder : QStringList { confDir } + own.privateDirs()) {
        // Missing folders are created through makePrivateDirectory; existing ones are handled by
        // the restrict pass below.
        if (!QDir(folder).exists())
            makePrivateDirectory(folder);
    }
    // Folders an older build made open to every account are closed, with what they hold.
    for (const QString &folder : own.privateDirs()) {
        if (!OwnerOnly::restrict(folder))
            qWarning("Cannot close %s to other accounts", qPrintable(folder));
    }
    const QString fileName = confDir + QStringLiteral("VardeonWebManager.ini");
    if (!QFile::exists(fileName)) {
        qWarning("Cannot find config file %s, \n using default.", qPrintable(fileName));
        // Runs only when no file exists, and the permissions are set only when the copy succeeded;
        // the path is returned either way.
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
    // Debug and info lines are passed with false, so they are batched; every other type goes out
    // at once.
    DiagnosticBatch::write(line, type != QtDebugMsg && type != QtInfoMsg);
}
