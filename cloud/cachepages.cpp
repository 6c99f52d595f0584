/*
 * Reads and deletes the page files of a paged list straight from the data folder through QDir and
 * FileManager, outside CacheFolder, so only files already on disk are seen.
 */
#include "cachepages.h"

#include "datafiles.h"
#include "filemanager.h"

#include <QDir>
#include <QtDebug>

namespace CachePages {

void forEach(
    const QString &dataDir, const QString &pattern, const std::function<void(const QJsonDocument &)> &visit)
{
    const QDir dir(dataDir);
    for (const QString &name : dir.entryList({ pattern }, QDir::Files, QDir::Name | QDir::IgnoreCase))
        visit(FileManager::loadJson(dir.filePath(name), true));
}

int removeAfter(const QString &dataDir, const QString &prefix, int lastPage)
{
    const QDir dir(dataDir);
    const QString suffix = DataFiles::pageSuffix;
    int removed = 0;
    for (const QString &name : dir.entryList({ DataFiles::listPages(prefix) }, QDir::Files)) {
        bool number = false;
        // The number sits between prefix and suffix: with prefix residentList_ (13 characters) and
        // suffix .jbin, residentList_12.jbin gives mid(13, 20 - 13 - 5), which is 12.
        const int page = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toInt(&number);
        if (!number || page <= lastPage)
            continue;
        qInfo().noquote() << "removing cached page no longer on the server:" << name;
        // A file that cannot be removed is logged but not counted.
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

void removeAfterShortPage(
    const QString &dataDir, const QString &prefix, const QString &page, int rows, int pageSize)
{
    bool number = false;
    const int pageNumber = page.toInt(&number);
    // With 7 rows of a pageSize of 20 on page 3, pages 4 and above are removed; a full page of 20
    // rows removes nothing.
    if (number && rows < pageSize)
        removeAfter(dataDir, prefix, pageNumber);
}

} // namespace CachePages
