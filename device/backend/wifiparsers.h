#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

// Readers of the Wi-Fi scan file and of the link query, and the Wi-Fi icons. Stateless.
namespace WifiParsers {

// The dBm value of a signal line ("... Signal level=-67 dBm"): the number after the last "="
// without the unit; 0 when it is no number.
int signalDbm(const QString &signalLine);
// Level (0, 40, 60, 80, 100) of a network seen by the scan, and of the current link.
int scanLevel(int dbm);
int linkLevel(int dbm);
QString getWifiIcon(int level);

// One network of the scan file.
struct ScanEntry
{
    QString ssid;
    int dbm = 0;
    bool encrypted = false;
};
// The scan file's lines (empty ones already dropped) in groups of three: signal,
// encryption, name. A group cut short reads its missing lines as empty.
QList<ScanEntry> parseScanLines(const QStringList &lines);

// text with every white-space character removed (the second name of a saved network).
QString withoutWhiteSpace(const QString &text);
// Whether a saved-network file exists for ssid: "<ssid>.wpa" or the same without white space.
bool isSaved(const QStringList &savedWpa, const QString &ssid);

// The published list of one scan, highest level first, and the default network it found.
struct ScanList
{
    QJsonArray networks;
    QString defaultSSID; // empty when no network is named by the default script
};
// Networks without a name, or named "\x00", are left out, and so is operatingSSID.
ScanList buildScanList(const QList<ScanEntry> &entries, const QStringList &savedWpa,
    const QString &defaultText, const QString &operatingSSID);

// What "iwconfig wlan0" tells of the current link.
struct LinkQuery
{
    bool hasSsid = false;
    QString ssid;
    QString signalLine; // simplified; empty when no line holds "Signal level"
    int level = 0;
};
LinkQuery parseLinkQuery(const QString &output);

} // namespace WifiParsers
