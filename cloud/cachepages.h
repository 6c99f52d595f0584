#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <functional>

// Paged lists kept as one cache file per server page ("residentList_3.jbin"): the pages in the
// order their lists are rebuilt, and the removal of pages a shorter list no longer has.
namespace CachePages {

// Hands each encrypted page file of dataDir matching pattern to visit, one at a time, in
// file-name order ignoring case (so page 10 comes between pages 1 and 2); a file that cannot be
// read gives a null document. Only one page is held in memory at a time.
void forEach(
    const QString &dataDir, const QString &pattern, const std::function<void(const QJsonDocument &)> &visit);

// Deletes the page files "<prefix><n>.jbin" of dataDir whose page number n is above lastPage;
// returns how many went.
int removeAfter(const QString &dataDir, const QString &prefix, int lastPage);

// A page with fewer rows than pageSize ends its list: the pages cached after it belong to an
// earlier, longer list (another search, or rows gone since) and would show again, so they go.
// Nothing goes when page is not a number.
void removeAfterShortPage(
    const QString &dataDir, const QString &prefix, const QString &page, int rows, int pageSize);

} // namespace CachePages
