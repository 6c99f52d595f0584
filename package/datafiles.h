#pragma once

// The names of the data folder's files and folders that one part of the programs writes and
// another reads, relative to the data folder. Every writer and every reader takes the name from
// here, the web manager included, so a file is renamed for all of them in one line.
//
// Like the shared words of vocabulary.h, the names are inline variables, built before main()
// and never changed: every thread may read them.

#include <QString>

namespace DataFiles {

// The device configuration's and the sync reply's files (CloudApiEngine, SyncPlan).
inline const QString masterData = QStringLiteral("MasterData.bin");
inline const QString appData = QStringLiteral("appData.jbin");
inline const QString menuAccess = QStringLiteral("menuAccess.jbin");
inline const QString systemSupport = QStringLiteral("SystemSupportData.jbin");

// The reference lists' replies (ReferenceData).
inline const QString stores = QStringLiteral("houseStores.jbin");
inline const QString facilities = QStringLiteral("houseFacilities.jbin");
inline const QString units = QStringLiteral("houseUnits.jbin");
inline const QString users = QStringLiteral("users.jbin");
inline const QString localPrint = QStringLiteral("localPrint.jbin");
inline const QString userGuide = QStringLiteral("UserGuide.jbin");
inline const QString dashboard = QStringLiteral("Dashboard.jbin");
inline const QString luCodes = QStringLiteral("LUCode.jbin");

// The residents' and binders' replies (RecordCaches). A paged list keeps one file a server page:
// its prefix, the page number, pageSuffix.
inline const QString pageSuffix = QStringLiteral(".jbin");
inline const QString residentListPrefix = QStringLiteral("residentList_");
inline const QString admissionListPrefix = QStringLiteral("admissionList_");
inline const QString prescriptionListPrefix = QStringLiteral("prescriptionList_");
// The resident list as the older pages cached it, in one file.
inline const QString residentList = QStringLiteral("residentList.jbin");
inline const QString viewerList = QStringLiteral("viewerList.jbin");

// The folders, without a closing '/'.
inline const QString residentsFolder = QStringLiteral("residents");
inline const QString formsFolder = QStringLiteral("forms");
inline const QString userGuideFolder = QStringLiteral("UserGuide");
inline const QString printQueueFolder = QStringLiteral("printQueue");
inline const QString commandQueueFolder = QStringLiteral("commandQueue");
// The saved and archived pages of the order manager: prescription pages, admission books.
inline const QString prescriptionOrdersFolder = QStringLiteral("prescriptionOrders");
inline const QString admissionOrdersFolder = QStringLiteral("admissionOrders");

// The paper types' files (PaperTypes): the paper objects, each paper type's fields and form image,
// in a folder of the forms folder; the pages name a form image relative to the forms folder.
inline const QString paperSubfolder = QStringLiteral("Prescription/");
inline const QString paperFolder = formsFolder + QLatin1Char('/') + paperSubfolder;

// The renders the editors show (PageRenderer): the open prescription page's ink over its form.
inline const QString inkLayer = QStringLiteral("prescriptionInkLayer.png");

inline QString residentListPage(const QString &page)
{
    return residentListPrefix + page + pageSuffix;
}
inline QString admissionListPage(const QString &page)
{
    return admissionListPrefix + page + pageSuffix;
}
inline QString prescriptionListPage(const QString &page)
{
    return prescriptionListPrefix + page + pageSuffix;
}
// The wildcard pattern of every page of the list with prefix.
inline QString listPages(const QString &prefix)
{
    return prefix + QLatin1Char('*') + pageSuffix;
}
// A resident's record under the resident's code, an order page under the page's code.
inline QString resident(const QString &patientCode)
{
    return residentsFolder + QStringLiteral("/%1.jbin").arg(patientCode);
}
inline QString orderPage(const QString &pageInfoCode)
{
    return formsFolder + QStringLiteral("/%1.jbin").arg(pageInfoCode);
}
// An admission book under its number (AdmissionBook).
inline QString admissionBook(const QString &bookNo)
{
    return admissionOrdersFolder + QStringLiteral("/%1.ajbin").arg(bookNo);
}
// The open admission book's page by index, as the editor shows it (PageRenderer).
inline QString admissionBookImage(int index)
{
    return QStringLiteral("admissionBook_%1.png").arg(index);
}

// The stores' files in the program's "conf" folder, next to the data folder: the settings
// (RMUserSettings) and the statistics (EPaperStats), which the web manager reads too.
inline const QString settingsFile = QStringLiteral("Vardeon.cbin");
inline const QString statisticsFile = QStringLiteral("Vardeon_stats.ini");

} // namespace DataFiles
