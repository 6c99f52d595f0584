/*
 * Builds each folder path of a program from one cleaned program folder; every path is empty when
 * that folder is empty.
 */
#include "programfolders.h"

#include "platformpaths.h"

#include <QDir>

ProgramFolders::ProgramFolders(const QString &programDir)
    : m_dir(programDir.isEmpty() ? QString() : QDir::cleanPath(programDir))
{
}

ProgramFolders ProgramFolders::own()
{
    return ProgramFolders(PlatformPaths::applicationDir());
}

ProgramFolders ProgramFolders::sibling(const QString &name) const
{
    // A name that holds '/' or starts with '.' gives an empty set. "/opt/app/bin" with "web" gives
    // "/opt/app/bin/../../web/bin", which the constructor cleans to "/opt/web/bin".
    if (isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return ProgramFolders(QString());
    return ProgramFolders(m_dir + QStringLiteral("/../../") + name + QStringLiteral("/bin"));
}

QString ProgramFolders::confDir() const
{
    return subDir("conf");
}

QString ProgramFolders::dataDir() const
{
    return subDir("data");
}

QString ProgramFolders::logsDir() const
{
    return subDir("logs");
}

QStringList ProgramFolders::privateDirs() const
{
    if (isEmpty())
        return {};
    return { dataDir(), logsDir() };
}

QString ProgramFolders::subDir(const char *name) const
{
    if (isEmpty())
        return QString();
    // The path ends in '/', so callers can append file names directly: "/opt/app/bin" gives
    // "/opt/app/bin/data/".
    return m_dir + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/');
}
