/*
 * Turns the text of the Wi-Fi scan file and of the link query into levels, icons and JSON records.
 * parseScanLines reads the scan file three lines per network into ScanEntry values, and
 * buildScanList filters them, marks each as saved or default and sorts them by level into the
 * published list. parseLinkQuery reads the name and signal of the current link. Both paths turn
 * dBm into a level through signalDbm and scanLevel, and getWifiIcon turns a level into an icon
 * path; nothing is kept between calls.
 */
#include "wifiparsers.h"

#include <QDebug>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace WifiParsers {

QString withoutWhiteSpace(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (!c.isSpace())
            result.append(c);
    }
    return result;
}

// Takes the text after the last '=' and chops its last four characters, which removes " dBm":
// "Signal level=-67 dBm" gives "-67 dBm", then "-67", so -67. Without any '=', lastIndexOf gives
// -1 and the whole simplified line is used; qMin keeps chopped within values shorter than four
// characters.
int signalDbm(const QString &signalLine)
{
    const QString simplified = signalLine.simplified();
    const QString value = simplified.mid(simplified.lastIndexOf(QLatin1Char('=')) + 1);
    return value.chopped(qMin(4, value.size())).toInt();
}

// The steps are at -50, -60, -67 and -100 dBm: -55 gives 80, -67 gives 60, -99 gives 40 and -101
// gives 0.
int scanLevel(int dbm)
{
    if (dbm >= -50)
        return 100;
    if (dbm >= -60)
        return 80;
    if (dbm >= -67)
        return 60;
    if (dbm >= -100)
        return 40;
    return 0;
}

// The current link counts as 0 below -90 dBm, where a scanned network would still get 40: -95
// gives 0 here but 40 from scanLevel.
int linkLevel(int dbm)
{
    return dbm >= -90 ? scanLevel(dbm) : 0;
}

// With the levels scanLevel gives, 100 is excellent, 80 high, 60 medium, 40 low and 0 no_wifi.
QString getWifiIcon(int level)
{
    const char *name = "no_wifi";
    if (level >= 90)
        name = "wifi_excellent";
    else if (level >= 75)
        name = "wifi_high";
    else if (level >= 50)
        name = "wifi_medium";
    else if (level >= 25)
        name = "wifi_low";
    return QStringLiteral("qrc:/Resources/icons/%1.png").arg(QLatin1String(name));
}

QList<ScanEntry> parseScanLines(const QStringList &lines)
{
    QList<ScanEntry> entries;
    const QString essid = QStringLiteral("ESSID:");
    // Steps three lines at a time; value() turns lines past the end into empty strings, so a short
    // last group gets dbm 0, encrypted false and an empty ssid.
    for (int i = 0; i < lines.size(); i += 3) {
        const QString signal = lines.value(i);
        const QString encryption = lines.value(i + 1);
        QString name = lines.value(i + 2);
        // Quotes are removed before the search for "ESSID:", so ESSID:"home" yields home; a line
        // without the marker leaves ssid empty, and buildScanList then drops the entry.
        name.remove(QLatin1Char('"'));
        ScanEntry entry;
        entry.dbm = signalDbm(signal);
        // Encrypted only when the text after the last ':' is exactly "on".
        entry.encrypted = encryption.mid(encryption.lastIndexOf(QLatin1Char(':')) + 1) == QLatin1String("on");
        const int at = name.indexOf(essid);
        if (at >= 0)
            entry.ssid = name.mid(at + essid.size());
        entries.append(entry);
    }
    return entries;
}

bool isSaved(const QStringList &savedWpa, const QString &ssid)
{
    const QString suffix = QStringLiteral(".wpa");
    return savedWpa.contains(ssid + suffix) || savedWpa.contains(withoutWhiteSpace(ssid) + suffix);
}

ScanList buildScanList(const QList<ScanEntry> &entries, const QStringList &savedWpa,
    const QString &defaultText, const QString &operatingSSID)
{
    ScanList result;
    QList<QJsonObject> networks;
    for (const ScanEntry &entry : entries) {
        if (entry.ssid.isEmpty() || entry.ssid.contains(QLatin1String("\\x00")))
            continue;
        const int level = scanLevel(entry.dbm);
        const bool saved = isSaved(savedWpa, entry.ssid);
        // A substring test: a defaultText containing "home-5G" also marks "home" as default, and
        // when several match, the last one scanned ends up in defaultSSID.
        const bool isDefault = defaultText.contains(entry.ssid);
        qDebug().noquote().nospace() << "SSID=" << entry.ssid << ", saved=" << saved
                                     << ", encrypted=" << entry.encrypted << ", Default=" << isDefault
                                     << ", Signal level=" << entry.dbm;
        // Recorded before the operating-network skip below, so the network in use can still be
        // reported as the default.
        if (isDefault)
            result.defaultSSID = entry.ssid;
        if (entry.ssid == operatingSSID) {
            qDebug() << "operating ssid found in ssid list, bypass append";
            continue;
        }
        networks.append(QJsonObject {
            { QStringLiteral("SSID"), entry.ssid },
            { QStringLiteral("icon"), getWifiIcon(level) },
            { QStringLiteral("level"), level },
            { QStringLiteral("encrypted"), entry.encrypted },
            { QStringLiteral("saved"), saved },
            { QStringLiteral("Default"), isDefault },
        });
    }
    // stable_sort keeps networks of equal level in the order the scan file listed them.
    std::stable_sort(networks.begin(), networks.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("level")).toInt() > b.value(QStringLiteral("level")).toInt();
    });
    for (const QJsonObject &network : networks)
        result.networks.append(network);
    return result;
}

// Splits at both CR and LF and skips empty pieces; the first line with "ESSID:" gives the name and
// the first line with "Signal level" gives the signal. hasSsid turns true even when the name after
// the marker is empty, as with ESSID:"".
LinkQuery parseLinkQuery(const QString &output)
{
    LinkQuery query;
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    const QString essid = QStringLiteral("ESSID:");
    for (const QString &line : lines) {
        const int at = line.indexOf(essid);
        if (at < 0)
            continue;
        query.hasSsid = true;
        query.ssid = line.mid(at + essid.size()).remove(QLatin1Char('"')).simplified();
        break;
    }
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("Signal level")))
            continue;
        query.signalLine = line.simplified();
        query.level = linkLevel(signalDbm(query.signalLine));
        break;
    }
    return query;
}

} // namespace WifiParsers
