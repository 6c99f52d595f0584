// The device actions' choices the settings pages lead to: which printer a name picks, what a device
// configuration writes, and what restarts after a reconfiguration command.
#include "deviceactions.h"

#include <QtTest>

namespace {

// Two printers in a fixed order. The first, Ward A, gives its port as a JSON number and is the one
// every fallback row expects. The second, Ward B, gives its port as text, so the rows cover both
// port forms.
QJsonArray printers()
{
    return QJsonArray { QJsonObject { { QStringLiteral("tag_name"), QStringLiteral("Ward A") },
                            { QStringLiteral("ip_address"), QStringLiteral("10.0.0.7") },
                            { QStringLiteral("port"), 9100 } },
        QJsonObject { { QStringLiteral("tag_name"), QStringLiteral("Ward B") },
            { QStringLiteral("ip_address"), QStringLiteral("10.0.0.8") },
            { QStringLiteral("port"), QStringLiteral("515") } } };
}

} // namespace

using Settings = QVector<QPair<SettingsKeys, QString>>;
// Registering the alias lets QTest carry a Settings value as a column type, which
// chooseConfiguration_data and QFETCH both need.
Q_DECLARE_METATYPE(Settings)

class TestDeviceActions : public QObject
{
    Q_OBJECT

private slots:
    void printerNamed_data();
    void printerNamed();
    void chooseConfiguration_data();
    void chooseConfiguration();
    void restartAfter_data();
    void restartAfter();
    void missingConfiguration_data();
    void missingConfiguration();
};

// Each row gives the printer list, the name asked for and the fallback flag. It then gives the ip,
// port and tag_name expected; all three are empty when nothing is chosen.
void TestDeviceActions::printerNamed_data()
{
    QTest::addColumn<QJsonArray>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("tag");
    // Found by name without the fallback. The numeric JSON port 9100 must come back as the text
    // "9100".
    QTest::newRow("named, numeric port") << printers() << "Ward A" << false << "10.0.0.7"
                                         << "9100"
                                         << "Ward A";
    // With the fallback on, a name that is found still wins, so the flag only matters when the
    // name matches nothing.
    QTest::newRow("named, text port") << printers() << "Ward B" << true << "10.0.0.8"
                                      << "515"
                                      << "Ward B";
    QTest::newRow("unknown, first instead") << printers() << "Ward C" << true << "10.0.0.7"
                                            << "9100"
                                            << "Ward A";
    // An empty name matches no tag_name and so behaves like an unknown one.
    QTest::newRow("no name, first instead") << printers() << "" << true << "10.0.0.7"
                                            << "9100"
                                            << "Ward A";
    // Without the fallback, an unknown name chooses nothing, and every field of the result is
    // empty.
    QTest::newRow("unknown, none") << printers() << "Ward C" << false << ""
                                   << ""
                                   << "";
    // An empty list has no first entry, so even with the fallback on the result is empty.
    QTest::newRow("empty list") << QJsonArray() << "Ward A" << true << ""
                                << ""
                                << "";
}

// Every field of the returned address must describe the same printer. Its settings must be exactly
// three pairs in the order PRINT_IP, PRINT_PORT, PRINTER_NAME.
void TestDeviceActions::printerNamed()
{
    QFETCH(QJsonArray, list);
    QFETCH(QString, name);
    QFETCH(bool, fallback);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, tag);
    const DeviceActions::PrinterAddress chosen = DeviceActions::printerNamed(list, name, fallback);
    QCOMPARE(chosen.ip, ip);
    QCOMPARE(chosen.port, port);
    QCOMPARE(chosen.name, tag);
    // When nothing is chosen, the printer object has no tag_name, and value().toString() of a
    // missing key gives an empty string, matching the empty tag.
    QCOMPARE(chosen.printer.value(QStringLiteral("tag_name")).toString(), tag);
    // The rows with no match still expect all three pairs, with empty values, rather than an empty
    // list.
    const QVector<QPair<SettingsKeys, QString>> settings { { PRINT_IP, ip }, { PRINT_PORT, port },
        { PRINTER_NAME, tag } };
    QCOMPARE(chosen.settings, settings);
}

// The maps passed in the test know only North→S1, Elm House→F1 and Ward 2→U1. Any other name, or
// an empty one, is unknown at its level.
void TestDeviceActions::chooseConfiguration_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("facility");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<Settings>("settings");
    // For each level the code pair comes before the name pair, and the levels go store, facility,
    // unit.
    const Settings storeSet { { STORE_CODE, QStringLiteral("S1") }, { STORE_NAME, QStringLiteral("North") } };
    const Settings facilitySet { { FACILITY_CODE, QStringLiteral("F1") },
        { FACILITY_NAME, QStringLiteral("Elm House") } };
    const Settings unitSet { { UNIT_CODE, QStringLiteral("U1") }, { UNIT_NAME, QStringLiteral("Ward 2") } };
    // All three names known: the configuration is complete, and the settings are the three sets
    // joined in level order.
    QTest::newRow("all known") << "North"
                               << "Elm House"
                               << "Ward 2" << true << storeSet + facilitySet + unitSet;
    // An unknown facility drops only its own two pairs. The store and unit pairs are still
    // returned, but the choice is not complete.
    QTest::newRow("unknown facility") << "North"
                                      << "Oak House"
                                      << "Ward 2" << false << storeSet + unitSet;
    QTest::newRow("unknown store") << "South"
                                   << "Elm House"
                                   << "Ward 2" << false << facilitySet + unitSet;
    // Empty names match nothing at any level, which leaves no settings and an incomplete choice.
    QTest::newRow("nothing known") << ""
                                   << ""
                                   << "" << false << Settings();
}

void TestDeviceActions::chooseConfiguration()
{
    QFETCH(QString, store);
    QFETCH(QString, facility);
    QFETCH(QString, unit);
    QFETCH(bool, complete);
    QFETCH(Settings, settings);
    // The arguments alternate: each level's name-to-code map, then the name chosen at that level.
    const DeviceActions::Configuration choice
        = DeviceActions::chooseConfiguration({ { QStringLiteral("North"), QStringLiteral("S1") } }, store,
            { { QStringLiteral("Elm House"), QStringLiteral("F1") } }, facility,
            { { QStringLiteral("Ward 2"), QStringLiteral("U1") } }, unit);
    // Completeness is checked apart from the settings, because a partial match still yields
    // settings.
    QCOMPARE(choice.complete, complete);
    QCOMPARE(choice.settings, settings);
}

// The command is an int column so that the last row can pass 0, which names none of the three
// reconfiguration targets.
void TestDeviceActions::restartAfter_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<bool>("reducesSettings");
    QTest::addColumn<bool>("resetsWholeDevice");
    // Reconfiguration restarts only the application and trims the settings instead of resetting
    // the whole device.
    QTest::newRow("reconfigure") << int(Reconfigure) << true << int(Application) << true << false;
    // A factory reset and an erase of all data both restart the device and reset the whole of it.
    QTest::newRow("factory reset") << int(FactoryReset) << true << int(Device) << false << true;
    QTest::newRow("erase all data") << int(EraseAllData) << true << int(Device) << false << true;
    // For an unknown command there is no restart at all. The -1 in the restarts column stands for
    // an empty optional.
    QTest::newRow("unknown") << 0 << false << -1 << false << false;
}

void TestDeviceActions::restartAfter()
{
    QFETCH(int, command);
    QFETCH(bool, known);
    QFETCH(int, restarts);
    QFETCH(bool, reducesSettings);
    QFETCH(bool, resetsWholeDevice);
    // ReconfigureTarget(command) builds the enum straight from the int, including 0.
    const std::optional<RestartTarget> then = DeviceActions::restartAfter(ReconfigureTarget(command));
    QCOMPARE(then.has_value(), known);
    // An empty optional is mapped to -1 so that it can be compared with the int column.
    QCOMPARE(then ? int(*then) : -1, restarts);
    const DeviceActions::ResetSteps steps = DeviceActions::resetSteps(ReconfigureTarget(command));
    // resetSteps carries its own optional restart, and it must agree with restartAfter for every
    // command.
    QCOMPARE(steps.restart ? int(*steps.restart) : -1, restarts);
    QCOMPARE(steps.reduceSettings, reducesSettings);
    QCOMPARE(steps.wholeDevice, resetsWholeDevice);
}

// A warning is expected whenever any of the three codes is empty. When all three are set, the
// result is an empty string.
void TestDeviceActions::missingConfiguration_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("facility");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("warning");
    QTest::newRow("configured") << "S1"
                                << "F1"
                                << "U1"
                                << "";
    // The warning lists all three keys with their values, even those that are set, so a missing
    // unit ends in "UNIT_CODE=" with nothing after it.
    QTest::newRow("no unit") << "S1"
                             << "F1"
                             << ""
                             << "can't update device health configuration missing, STORE_CODE=S1, "
                                "FACILITY_CODE=F1, UNIT_CODE=";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "can't update device health configuration missing, STORE_CODE=, "
                                "FACILITY_CODE=, UNIT_CODE=";
}

void TestDeviceActions::missingConfiguration()
{
    QFETCH(QString, store);
    QFETCH(QString, facility);
    QFETCH(QString, unit);
    QFETCH(QString, warning);
    // The comparison is exact, so any change to the wording or to the order of the keys breaks it.
    QCOMPARE(DeviceActions::missingConfiguration(store, facility, unit), warning);
}

// Runs on a QCoreApplication, without a GUI. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDeviceActions)
#include "tst_deviceactions.moc"
