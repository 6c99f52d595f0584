// Writes an encrypted JSON file the way the tablet application does (FileManager::saveJson
// under the device key of the settings UUID_CODE and WIFI_MAC_ADDRESS), for the check that an
// independent tool can read it: write_sealed_json <folder> <uuid> <mac>. Leaves
// <folder>/data/resident.jbin and, for comparison, <folder>/expected.json (the compact JSON).

#include "filemanager.h"
#include "platformpaths.h"
#include "rmusersettings.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString folder = args.at(1);
    PlatformPaths::setApplicationDir(folder);
    RMUserSettings settings;
    settings[SETTINGS_KEYS_TO_STR.value(UUID_CODE)] = args.at(2);
    settings[SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS)] = args.at(3);
    epaper_settings = &settings;

    QJsonArray orders;
    for (int i = 0; i < 40; ++i)
        orders.append(QJsonObject { { QStringLiteral("order"), i },
            { QStringLiteral("ink"), QStringLiteral("%1,%2;").arg(i * 7).arg(i * 11) } });
    const QJsonDocument document(
        QJsonObject { { QStringLiteral("resident"), QString::fromUtf8("Zo\xc3\xab M\xc3\xbcller") },
            { QStringLiteral("room"), QStringLiteral("12b") }, { QStringLiteral("orders"), orders } });
    if (!makePrivateDirectory(folder + QStringLiteral("/data"))
        || !FileManager::saveJson(
            document, folder + QStringLiteral("/data/resident"), true, QStringLiteral(".jbin")))
        return 1;
    QFile expected(folder + QStringLiteral("/expected.json"));
    if (!expected.open(QIODevice::WriteOnly))
        return 1;
    expected.write(document.toJson(QJsonDocument::Compact));
    return 0;
}
