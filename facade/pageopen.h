#pragma once

#include <QJsonObject>
#include <QString>

// Whether an order page may open: each kind of page names what it lacks, as the refusal shown
// to the user names it, or nothing when it may open.
namespace PageOpen {

// A blank prescription page: the opened resident's metadata (JSON text) and the prescription paper.
QString missingForBlankPage(const QString &metaData, const QString &paperType);
// A page of the archive: its ink file and its resident's metadata.
QString missingForArchivedPage(const QString &vdfFile, const QJsonObject &metaData);
// A page the server knows: its resident, its form in forms/<code>.jbin and its resident's metadata.
QString missingForServerPage(
    const QString &patientCode, const QString &pageInfoCode, const QJsonObject &metaData);

// The text shown when a page is not opened because what is missing.
QString refusalMessage(const QString &what);
// The text shown when a page is not opened because its ink cannot be stored on the tablet.
QString inkNotStoredMessage();

} // namespace PageOpen
