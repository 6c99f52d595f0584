#pragma once

#include "cachefolder.h"
#include "listitems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The care server's resident and order records as the lists and the resident page show them:
// functions from a record to a row, a summary, a card or an order entry, and the cache files
// named after server values. No state; any thread.
namespace ResidentRecords {

// A field as text: strings as they are, numbers in decimal, anything else the fallback.
QString text(const QJsonObject &object, const QString &key, const QString &fallback = QString());

// A cached document that holds nothing: missing, unreadable, or an empty object or array.
bool holdsNothing(const QJsonDocument &document);

// "responseData"."<key>" of a cached reply, as an array (empty when anything is missing).
QJsonArray responseArray(const QJsonDocument &document, const QString &key);

// The row of the resident list and the summary kept for the requests and the total sync.
ResidentModelItem residentRow(const QJsonObject &record);
QJsonObject residentSummary(const QJsonObject &record);

// The resident card ("patientName", "patientRoomNum", ...), the allergy texts ("N/A" alone when
// there is none) and the metadata object of a resident record.
QJsonObject residentCard(const QJsonObject &record);
QStringList allergies(const QJsonObject &record);
// The allergies of a resident's cached record (residents/<code>.jbin, as the cache folder has it,
// written or still to be); an empty list when the code is empty or unusable or the record is
// missing or empty.
QStringList cachedAllergies(const CacheFolder &cache, const QString &patientCode);

// One order page of the resident's list, from a page record of the server: the page's fields,
// its form image "Prescription/<version><extension>", its date and time, "sync" = "1".
QJsonObject serverOrderEntry(const QJsonObject &page);

// Cache files named after a server value, relative to the data folder; empty when the value
// cannot be a file name.
QString residentFile(const QString &patientCode); // residents/<code>.jbin
QString orderIndexFile(const QString &patientCode); // residents/<code>.ajbin
QString formFile(const QString &pageInfoCode); // forms/<code>.jbin

// The local name of a page's form background, relative to the downloader's folder
// ("Prescription/<version><extension>"); empty when either part is unusable.
QString backgroundFile(const QString &versionCode, const QString &url);

// Binder rows of one order of a binder reply.
PrescriptionModelItem prescriptionRow(const QJsonObject &order);
AdmissionModelItem admissionRow(const QJsonObject &order);
ViewerModelItem viewerRow(const QJsonObject &order);

// A count of pages as the admission binder shows it: one character gets a "0" in front.
QString twoDigitCount(const QString &count);

} // namespace ResidentRecords
