/*
 * Builds the logged-in device in the environment's folder. It makes the device root's dev and tmp
 * folders with an empty frame-buffer file and installs the switchable ping, returning false at
 * once if either fails. It then writes the machine, location and user settings into env's store,
 * stores them, and writes a users file with the one user into the data folder.
 */
#include "loggedindevice.h"

#include "filebytes.h"
#include "orderstestenv.h"
#include "rmusersettings.h"
#include "sessionfiles.h"
#include "vocabulary.h"

bool prepareLoggedInDevice(
    OrdersTestEnv &env, const QString &serverUrl, const QString &roleGroup, const QString &pin)
{
    const TempAppDir &app = env.app();
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev"));
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/tmp"));
    if (!writeFileBytes(app.deviceRoot() + QStringLiteral("/dev/fb0"), QByteArray())
        || !app.installSwitchablePing())
        return false;

    const QList<QPair<SettingsKeys, QString>> settings {
        { MOBILE_URL, serverUrl },
        { MACHINE_NO, QStringLiteral("7") },
        { STORE_CODE, QStringLiteral("S1") },
        { FACILITY_CODE, QStringLiteral("F1") },
        { UNIT_CODE, QStringLiteral("U1") },
        { USER_CODE, QStringLiteral("U7") },
        { USER_NAME, QStringLiteral("nurse") },
        { ROLE_CODE, QStringLiteral("NUR") },
        { ROLE_GROUP_CODE, roleGroup },
    };
    for (const auto &setting : settings)
        env.setSetting(SETTINGS_KEYS_TO_STR.value(setting.first), setting.second);
    // epaper_settings is the store that OrdersTestEnv installed and that setSetting wrote into, so
    // it is stored only after every key above is set.
    epaper_settings->store();

    return SessionFiles::writeUsers(env.dataDir(),
        { SessionFiles::user(QStringLiteral("nurse"), QStringLiteral("U7"), roleGroup, QStringLiteral("NUR"),
            pin, QString()) });
}
