#pragma once

#include "listitems.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The local archive as the lists see it: which resident an archived prescription page belongs
// to, the resident's index of archived pages (residents/<patient_code>.ajbin) and the viewer
// rows of archived prescription pages and admission books. Functions from files to rows; the
// facade hands the rows to its models.
namespace ArchiveIndex {

// The committed ink path's sibling with another ending (".mbin", ".bbin").
QString siblingFile(const QString &vdfFile, const QString &ending);

// The archived page's metadata file as an object; empty when missing or unreadable.
QJsonObject pageMetaData(const QString &vdfFile);
// "patient_code" of the archived page's metadata file; empty when missing.
QString patientCodeOf(const QString &vdfFile);

// The resident's index file; empty when the code cannot be a file name.
QString residentIndexFile(const QString &dataDir, const QString &patientCode);

// Adds {"vdf": vdfFile} to the resident's index (once). False when the code is unusable or the
// file could not be written.
bool addToResidentIndex(const QString &dataDir, const QString &patientCode, const QString &vdfFile);
// Removes every {"vdf": vdfFile} from the resident's index; the file goes with its last entry.
void removeFromResidentIndex(const QString &dataDir, const QString &patientCode, const QString &vdfFile);

// The viewer row of an archived prescription page (not in sync).
ViewerModelItem prescriptionViewerRow(const QString &vdfFile);
// One viewer row per page of an archived admission book, in the book's page order.
QVector<ViewerModelItem> admissionViewerRows(const QString &bookFile);

// The new-admission binder's row of an archived admission book (not in sync).
AdmissionModelItem admissionBinderRow(const QString &bookFile);

// The archive's files, each kind by name regardless of case: the prescription pages
// (prescriptionOrders/*.sbin) and the admission books (admissionOrders/*.ajbin).
struct ArchivedFiles
{
    QStringList prescriptions;
    QStringList books;
};
ArchivedFiles archivedFiles(const QString &dataDir);

// The archived admission book numbered bookNo; empty when the number cannot be a file name
// (logged) or no such book is archived.
QString archivedBookFile(const QString &dataDir, const QString &bookNo);

} // namespace ArchiveIndex
