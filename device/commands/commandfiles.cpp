/*
 * Builds the paths of a command's files from the data folder and checks the codes and archive
 * names that go into them, using only string work.
 */
#include "commandfiles.h"

#include "datafiles.h"

#include <QRegularExpression>

namespace CommandFiles {

QString queueDir(const QString &dataDir)
{
    return dataDir + DataFiles::commandQueueFolder + QLatin1Char('/');
}

QString recordPath(const QString &dataDir, const QString &code)
{
    return queueDir(dataDir) + code + QStringLiteral(".jbin");
}

QString logPath(const QString &dataDir, const QString &code)
{
    return queueDir(dataDir) + code + QStringLiteral(".log");
}

bool isValidCode(const QString &code)
{
    // anchoredPattern makes the whole code match, so "ab/cd" or a code of 65 characters fails; the
    // pattern is compiled once and shared.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    return pattern.match(code).hasMatch();
}

bool isRunnerKey(const QString &key)
{
    return key.contains(QLatin1String("COMAD")) && isValidCode(key);
}

bool isSafeArchiveName(const QString &name)
{
    // The first character may not be '.', which refuses hidden names, and the separate ".." test
    // refuses names such as "a..tar" that the pattern lets through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}")));
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

} // namespace CommandFiles
