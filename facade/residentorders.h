#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The opened resident's order list (the facade's patientOrders): the server's pages, further
// pages the server sent later and the resident's archived pages, merged from the resident's
// order index residents/<code>.ajbin. Newest archived pages first, server pages in server order.
namespace ResidentOrders {

// Appends a server page unless the list already has its page_info_code; true when appended.
bool addServerPage(QJsonArray &orders, const QJsonObject &page);

// Puts an archived page (its committed ink file vdfFile) at the front. An entry of the same
// page (same page_info_code, or same ink file for a page the server never knew) is replaced
// and lends its form image and paper codes; a page without one shows the blank paper.
void addArchivedPage(QJsonArray &orders, const QString &vdfFile, const QString &blankPaperPath);

// Adds every entry of the resident's order index: archived pages ({"vdf": ...}) and further
// server pages. False when there is no index.
bool mergeIndex(
    const QString &dataDir, const QString &patientCode, QJsonArray &orders, const QString &blankPaperPath);

// A reply of further pages: the pages the resident's record does not know are added to the order
// index (once) and, when the resident is open, to orders (whose last entry, the placeholder of
// the request, goes first).
void addFurtherPages(const QString &dataDir, const QString &patientCode, const QJsonDocument &reply,
    bool opened, QJsonArray &orders);

} // namespace ResidentOrders
