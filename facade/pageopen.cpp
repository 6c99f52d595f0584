/*
 * Decides which piece an order page lacks before it opens. Each function returns the name that the
 * refusal text inserts, or an empty string when nothing is missing. The checks run in a fixed
 * order, so only the first gap is named.
 */
#include "pageopen.h"

#include "residentrecords.h"

namespace PageOpen {

QString missingForBlankPage(const QString &metaData, const QString &paperType)
{
    if (metaData.isEmpty())
        return QStringLiteral("resident");
    if (paperType.isEmpty())
        return QStringLiteral("prescription paper");
    return QString();
}

QString missingForArchivedPage(const QString &vdfFile, const QJsonObject &metaData)
{
    if (vdfFile.isEmpty())
        return QStringLiteral("archived page");
    if (metaData.isEmpty())
        return QStringLiteral("resident metadata");
    return QString();
}

QString missingForServerPage(
    const QString &patientCode, const QString &pageInfoCode, const QJsonObject &metaData)
{
    // For example, an empty patient code together with empty metadata yields "resident", because
    // the first failing check wins.
    if (patientCode.isEmpty())
        return QStringLiteral("resident");
    // An empty result from ResidentRecords::formFile for the page's code counts as a missing page.
    if (ResidentRecords::formFile(pageInfoCode).isEmpty())
        return QStringLiteral("page");
    if (metaData.isEmpty())
        return QStringLiteral("resident metadata");
    return QString();
}

QString refusalMessage(const QString &what)
{
    return QStringLiteral("This page cannot be opened: its %1 is missing. Please refresh and try again.")
        .arg(what);
}

QString inkNotStoredMessage()
{
    return QStringLiteral(
        "This page cannot be opened: the tablet cannot store its ink, its storage is full or "
        "cannot be written. Please tell your supervisor.");
}

} // namespace PageOpen
