/*
 * Formats values for order pages from plain inputs. Each function stands alone and falls back to
 * "N/A" or an empty string when its input is missing or unreadable.
 */
#include "pagetext.h"

#include "vocabulary.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QUrl>

namespace PageText {

namespace {
constexpr int kMaxPadding = 4096;
} // namespace

QString equalWidthText(const QString &text, double colWidth, const QFontMetrics &metrics)
{
    const double width = metrics.horizontalAdvance(text);
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    if (space <= 0)
        return text;
    // A page never needs more than a line of blanks; a runaway width must not fill the memory.
    const double needed = qMin((colWidth - width) / space, double(kMaxPadding));
    QString padded = text;
    for (int added = 0; added < needed; ++added)
        padded += QLatin1Char(' ');
    return padded;
}

QString residentAge(const QString &dateOfBirth, const QDate &today)
{
    const QDate born = QDate::fromString(dateOfBirth, RESIDENT_DATE_FORMAT);
    if (!born.isValid())
        return QStringLiteral("N/A");
    int years = today.year() - born.year();
    // One year less when this year's birthday is still ahead, such as in the month of birth before
    // its day.
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --years;
    return QString::number(years);
}

QString clearanceText(const QString &crcl, const QString &crclLastDt, bool convertDate)
{
    const QString date = convertDate
        ? QDate::fromString(crclLastDt, DATE_FORMAT).toString(CRCL_DATE_DISPLAY_FORMAT)
        : crclLastDt;
    // An unparsable date converts to an empty string, so only the clearance shows; "N/A" appears
    // only when both are empty.
    if (crcl.isEmpty())
        return date.isEmpty() ? QStringLiteral("N/A") : date;
    return date.isEmpty() ? crcl : crcl + QStringLiteral(" , ") + date;
}

QString paperImageUrl(const QString &formsDir, const QString &paperTypeVersionCode)
{
    // Codes with a separator or a leading dot are refused, so the lookup stays inside the forms
    // folder.
    if (paperTypeVersionCode.isEmpty() || paperTypeVersionCode.contains(QLatin1Char('/'))
        || paperTypeVersionCode.contains(QLatin1Char('\\'))
        || paperTypeVersionCode.startsWith(QLatin1Char('.')))
        return QString();
    const QDir dir(formsDir);
    // Tries .jpg, then .png, then the bare code; the first regular file found wins.
    for (const QString &suffix : { QStringLiteral(".jpg"), QStringLiteral(".png"), QString() }) {
        const QFileInfo file(dir.filePath(paperTypeVersionCode + suffix));
        if (file.isFile())
            return QUrl::fromLocalFile(file.absoluteFilePath()).toString();
    }
    return QString();
}

} // namespace PageText
