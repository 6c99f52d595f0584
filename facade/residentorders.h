#pragma once

#include "cachefolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

// The opened resident's order list (the facade's patientOrders): the server's pages, further
// pages the server sent later and the resident's archived pages, merged from the resident's
// order index residents/<code>.ajbin. Newest archived pages first, server pages in server order.
// Each function takes a list and returns the new one; the facade keeps the list.
namespace ResidentOrders {

// The list with a server page appended, unless it already has its page_info_code.
QJsonArray withServerPage(QJsonArray orders, const QJsonObject &page);

// The list with an archived page (its committed ink file vdfFile) at the front. An entry of the
// same page (same page_info_code, or same ink file for a page the server never knew) is replaced
// and lends its form image and paper codes; a page without one shows the blank paper.
QJsonArray withArchivedPage(QJsonArray orders, const QString &vdfFile, const QString &blankPaperPath);

// The list with every entry of the resident's order index: archived pages ({"vdf": ...}) and
// further server pages. None when there is no index.
std::optional<QJsonArray> withIndex(
    const QString &dataDir, const QString &patientCode, QJsonArray orders, const QString &blankPaperPath);

// A reply of further pages: the pages the resident's record (as the cache folder has it, written
// or still to be) does not know are added to the order index (once). Returns orders, for an opened
// resident with those pages added (and its last entry, the placeholder of the request, gone first).
QJsonArray withFurtherPages(const CacheFolder &cache, const QString &patientCode, const QJsonDocument &reply,
    bool opened, QJsonArray orders);

} // namespace ResidentOrders
