// The Wi-Fi scan file and the link query, with names that any access point in range may send.
//
// An input holds up to four parts separated by zero bytes:
//   the scan file (read from disk as the scan reads it), the default-network script's output,
//   the output of "iwconfig wlan0", and the saved network files, one name a line.
// The scan list is built with the current link's network as the operating one, as the
// back end does once it has queried the link.

#include "filemanager.h"
#include "fuzztarget.h"
#include "wifiparsers.h"

#include <QFile>
#include <QJsonObject>

namespace {
QString g_scanFile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    g_scanFile = FuzzTarget::scratchDir() + QStringLiteral("/ssid.lst");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QList<QByteArray> parts = input.split('\0');
    auto part = [&parts](int i) { return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString(); };

    QFile scan(g_scanFile);
    if (!scan.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || scan.write(parts.at(0)) != parts.at(0).size())
        qFatal("cannot write the scan file");
    scan.close();
    const QStringList lines = FileManager::readStringListFromFile(g_scanFile);

    const WifiParsers::LinkQuery link = WifiParsers::parseLinkQuery(part(2));
    const QList<WifiParsers::ScanEntry> entries = WifiParsers::parseScanLines(lines);
    const QStringList saved = part(3).split(QLatin1Char('\n'));
    const WifiParsers::ScanList list = WifiParsers::buildScanList(
        entries, saved, part(1).simplified(), link.hasSsid ? link.ssid : QString());
    for (const QJsonValue &network : list.networks) {
        const QString ssid = network.toObject().value(QStringLiteral("SSID")).toString();
        if (ssid.isEmpty())
            qFatal("a network without a name was listed");
    }
    for (const QString &line : lines)
        WifiParsers::getWifiIcon(WifiParsers::scanLevel(WifiParsers::signalDbm(line)));
    WifiParsers::getWifiIcon(link.level);
    return 0;
}
