#include "pagetext.h"

#include "vocabulary.h"

#include <QFontMetrics>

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
    return QString::number(today.year() - born.year());
}

QString clearanceText(const QString &crcl, const QString &crclLastDt, bool convertDate)
{
    const QString date = convertDate
        ? QDate::fromString(crclLastDt, DATE_FORMAT).toString(CRCL_DATE_DISPLAY_FORMAT)
        : crclLastDt;
    if (crcl.isEmpty())
        return date.isEmpty() ? QStringLiteral("N/A") : date;
    return date.isEmpty() ? crcl : crcl + QStringLiteral(" , ") + date;
}

} // namespace PageText
