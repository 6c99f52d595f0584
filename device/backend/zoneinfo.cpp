#include "zoneinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ZoneInfo {

namespace {

// The entry of dir called name: the exact spelling when it exists, else the first entry (in
// name order) that differs only in letter case.
QString findEntry(const QDir &dir, const QString &name)
{
    const QStringList entries
        = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.contains(name))
        return name;
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

} // namespace

QString resolve(const QString &zoneDir, const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return QString();
    const QStringList components = name.split(QLatin1Char('/'));
    QStringList resolved;
    QDir dir(zoneDir);
    for (int i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return QString();
        const QString entry = findEntry(dir, component);
        if (entry.isEmpty())
            return QString();
        resolved.append(entry);
        const bool last = i == components.size() - 1;
        const QFileInfo info(dir.filePath(entry));
        if (last ? !info.isFile() : !info.isDir())
            return QString();
        if (!last)
            dir.setPath(dir.filePath(entry));
    }
    // A link that leads out of the directory ("localtime" points at /etc/localtime on many
    // systems) names no zone of it.
    const QString canonicalDir = QFileInfo(zoneDir).canonicalFilePath();
    const QString canonicalZone
        = QFileInfo(QDir(zoneDir).filePath(resolved.join(QLatin1Char('/')))).canonicalFilePath();
    if (canonicalDir.isEmpty() || !canonicalZone.startsWith(canonicalDir + QLatin1Char('/')))
        return QString();
    return resolved.join(QLatin1Char('/'));
}

} // namespace ZoneInfo
