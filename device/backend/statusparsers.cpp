/*
 * Turns the raw text of the device's status commands into plain results, and builds the storage
 * and clock records that the status bar shows. Every function depends only on its arguments, so
 * they run in pool tasks and on the back end's thread alike.
 */
#include "statusparsers.h"

#include "vocabulary.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace StatusParsers {

namespace {

// Splits at each carriage return or line feed and drops empty pieces, so both line-end styles and
// blank lines are handled.
QStringList nonEmptyLines(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

} // namespace

PingResult parsePing(const QString &output)
{
    PingResult result;
    const int percent = output.lastIndexOf(QLatin1Char('%'));
    // With no percent sign, or with any unreachable report, the default result stands: not
    // through, 100 % loss.
    if (percent < 0 || output.contains(QLatin1String("unreachable")))
        return result;
    // Walks back from the last percent sign over digits and dots. In "1 received, 0% packet loss"
    // that takes "0", giving loss 0 and through. "33.3%" gives a loss of 34 after rounding up, and
    // not through.
    int start = percent;
    while (start > 0 && (output.at(start - 1).isDigit() || output.at(start - 1) == QLatin1Char('.')))
        --start;
    bool ok = false;
    const double loss = output.mid(start, percent - start).toDouble(&ok);
    // A share above the whole tells nothing either.
    if (!ok || loss > 100.0)
        return result;
    result.loss = static_cast<int>(std::ceil(loss));
    result.gotThrough = loss == 0.0;
    return result;
}

BatteryReading parseBattery(const QString &output)
{
    BatteryReading reading;
    // A script that printed nothing but white space (or was killed before it printed) gives
    // no reading: a level of 0 would make the application think the battery is empty.
    if (output.trimmed().isEmpty())
        return reading;
    // "85 Charging" gives level 85 and state Charging. A level that is no number reads as 0, but
    // the reading is still valid.
    const QStringList parts = output.split(QLatin1Char(' '));
    reading.valid = true;
    reading.level = parts.at(0).trimmed().toInt();
    if (parts.size() > 1)
        reading.state = parts.at(1).trimmed();
    return reading;
}

QString storageIcon(float usedPercent)
{
    static const struct
    {
        float above;
        const char *icon;
    } steps[] = {
        { 90, "100_" },
        { 80, "90_" },
        { 70, "80_" },
        { 60, "70_" },
        { 50, "60_" },
        { 40, "50_" },
        { 30, "40_" },
        { 20, "30_" },
        { 10, "20_" },
    };
    // Steps are checked from the top and the first bound that is exceeded wins: 55 gives 60_,
    // exactly 50 gives 50_, and 10 or less falls through to 10_.
    for (const auto &step : steps) {
        if (usedPercent > step.above)
            return QStringLiteral("qrc:/Resources/icons/%1.png").arg(QLatin1String(step.icon));
    }
    return QStringLiteral("qrc:/Resources/icons/10_.png");
}

QString storageText(double gigabytes)
{
    // Below one gigabyte the value is multiplied by 1000, so 0.5 shows as "500.00 MB".
    if (gigabytes >= 1)
        return QString::number(gigabytes, 'f', 2) + QStringLiteral(" GB");
    return QString::number(gigabytes * 1000, 'f', 2) + QStringLiteral(" MB");
}

QJsonObject storageRecord(qint64 totalBytes, qint64 availableBytes)
{
    // A gigabyte here is 2^30 bytes.
    constexpr double gigabyte = 1073741824.0;
    // An unreadable volume reports -1: show it as empty rather than as a negative size.
    const double total = qMax<qint64>(totalBytes, 0) / gigabyte;
    const double free = qMax<qint64>(availableBytes, 0) / gigabyte;
    const double used = total - free;
    // With a total of zero the share is not a number; no step compares greater, so the icon falls
    // through to 10_.
    const float usedPercent = static_cast<float>(used * 100 / total);
    return QJsonObject {
        { QStringLiteral("icon"), storageIcon(usedPercent) },
        { QStringLiteral("total"), storageText(total) },
        { QStringLiteral("free"), storageText(free) },
        { QStringLiteral("used"), storageText(used) },
    };
}

QString parseDriverVersion(const QString &lshwOutput)
{
    const QString marker = QStringLiteral("version:");
    for (const QString &line : nonEmptyLines(lshwOutput)) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            return line.mid(at + marker.size()).simplified();
    }
    return QString();
}

bool parseFirewallActive(const QString &statusReport)
{
    for (const QString &line : nonEmptyLines(statusReport)) {
        if (!line.contains(QLatin1String("Status:")))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only the first Status: line decides; later ones are never read.
        return words.size() > 1 && words.at(1) == QLatin1String("active");
    }
    return false;
}

QJsonObject clockRecord(const QDateTime &now)
{
    const QString time = now.toString(TIME_WATCH_DOG_FORMAT);
    return QJsonObject {
        { QStringLiteral("date"), now.toString(DATE_WATCH_DOG_FORMAT) },
        { QStringLiteral("time"), time },
        { QStringLiteral("choppedTime"), time.chopped(3) },
    };
}

} // namespace StatusParsers
