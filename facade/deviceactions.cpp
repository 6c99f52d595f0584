/*
 * Pure decisions behind the device actions: each function returns values or settings for the
 * facade to apply and touches neither the back end nor the settings itself. They cover the battery
 * icon, whether a manual update downloads, the status bar's first values, the chosen printer, the
 * device configuration and the steps of a reconfiguration command.
 */
#include "deviceactions.h"

#include <QtGlobal>

#include <cmath>

namespace {

// A JSON value as the text a setting or request needs (numbers in decimal).
QString jsonText(const QJsonValue &value)
{
    // The 'g' format with 15 significant digits writes a whole number such as 9100 as "9100"; a
    // value that is neither number nor string gives an empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

namespace DeviceActions {

QString batteryIcon(int level, bool charging)
{
    if (charging)
        return QStringLiteral("qrc:/Resources/icons/battery-charging.svg");
    // Rounds down to a multiple of 5 and clamps: level 47 gives 45, 3 gives 0 and is raised to 5,
    // and 120 is capped at 100.
    const int step = qBound(5, int(std::floor(level / 5.0)) * 5, 100);
    return QStringLiteral("qrc:/Resources/icons/battery%1.png").arg(step);
}

UpdateStep updateStep(
    bool online, const QString &offered, const QString &running, const QString &lastDownloaded)
{
    if (!online)
        return UpdateStep::Refused;
    // Being offline wins over everything; an offer equal to the running version or to the last
    // download is not downloaded again.
    if (offered == QLatin1String("Software is up to date") || offered == running || offered == lastDownloaded)
        return UpdateStep::UpToDate;
    return UpdateStep::Download;
}

StartStatus startStatus()
{
    StartStatus status;
    // Fixed placeholder values that stand until the back end reports real ones.
    status.wifi = QJsonObject { { QStringLiteral("status"), 2 },
        { QStringLiteral("statusStr"), QStringLiteral("Disconnected") },
        { QStringLiteral("icon"), QStringLiteral("qrc:/Resources/icons/no_wifi.png") } };
    status.dateTime = QJsonObject { { QStringLiteral("date"), QStringLiteral("00/00/0000") },
        { QStringLiteral("time"), QStringLiteral("00:00:00") },
        { QStringLiteral("choppedTime"), QStringLiteral("00:00") } };
    status.storage = QJsonObject { { QStringLiteral("total"), QStringLiteral("0") },
        { QStringLiteral("used"), QStringLiteral("0") }, { QStringLiteral("free"), QStringLiteral("0") },
        { QStringLiteral("icon"), QStringLiteral("qrc:/Resources/icons/10_.png") } };
    return status;
}

PrinterAddress printerNamed(const QJsonArray &printers, const QString &name, bool fallbackToFirst)
{
    PrinterAddress address;
    address.printer = findValueFromJsonArray(printers, QStringLiteral("tag_name"), name);
    // The first printer is taken only when the lookup gives an empty object; with no printer at
    // all every text below comes out empty.
    if (address.printer.isEmpty() && fallbackToFirst && !printers.isEmpty())
        address.printer = printers.first().toObject();
    address.ip = jsonText(address.printer.value(QStringLiteral("ip_address")));
    address.port = jsonText(address.printer.value(QStringLiteral("port")));
    address.name = jsonText(address.printer.value(QStringLiteral("tag_name")));
    address.settings
        = { { PRINT_IP, address.ip }, { PRINT_PORT, address.port }, { PRINTER_NAME, address.name } };
    return address;
}

Configuration chooseConfiguration(const QMap<QString, QString> &storeCodes, const QString &store,
    const QMap<QString, QString> &facilityCodes, const QString &facility,
    const QMap<QString, QString> &unitCodes, const QString &unit)
{
    Configuration choice;
    // A name missing from its list adds nothing and clears complete, while the other two are still
    // added: a known store and unit with an unknown facility give four settings and complete
    // false.
    auto pick = [&choice](const QMap<QString, QString> &codes, const QString &name, SettingsKeys codeKey,
                    SettingsKeys nameKey) {
        if (!codes.contains(name)) {
            choice.complete = false;
            return;
        }
        choice.settings.append({ codeKey, codes.value(name) });
        choice.settings.append({ nameKey, name });
    };
    pick(storeCodes, store, STORE_CODE, STORE_NAME);
    pick(facilityCodes, facility, FACILITY_CODE, FACILITY_NAME);
    pick(unitCodes, unit, UNIT_CODE, UNIT_NAME);
    return choice;
}

QString missingConfiguration(const QString &store, const QString &facility, const QString &unit)
{
    // Any one empty code gives the warning, which names all three so the missing one can be seen.
    if (!store.isEmpty() && !facility.isEmpty() && !unit.isEmpty())
        return QString();
    return QStringLiteral("can't update device health configuration missing, STORE_CODE=%1, "
                          "FACILITY_CODE=%2, UNIT_CODE=%3")
        .arg(store, facility, unit);
}

std::optional<RestartTarget> restartAfter(ReconfigureTarget command)
{
    // The switch has no default, so an unknown command value reaches the nullopt below.
    switch (command) {
    case Reconfigure:
        return Application;
    case FactoryReset:
    case EraseAllData:
        return Device;
    }
    return std::nullopt;
}

ResetSteps resetSteps(ReconfigureTarget command)
{
    ResetSteps steps;
    steps.restart = restartAfter(command);
    steps.reduceSettings = command == Reconfigure;
    // Only FactoryReset and EraseAllData restart the device, so only they reset the whole device;
    // only Reconfigure reduces the settings.
    steps.wholeDevice = steps.restart == Device;
    return steps;
}

} // namespace DeviceActions
