#pragma once

#include "loginthrottle.h"
#include "session.h"

#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QVector>

// The login page's check of a user name and secret: a name waiting after failed logins is refused
// unchecked, otherwise the secret is checked and the outcome counts towards that name's wait in
// loginFailures.rec of the data folder and its copy in the runtime folder.
class LoginGate
{
public:
    // session checks the secrets and must outlive the gate; runtimeDir as PlatformPaths::runtimeDir,
    // clock and startWait as for LoginThrottle.
    LoginGate(const Session &session, const QString &dataDir, const QString &runtimeDir,
        const LoginClock *clock = nullptr,
        LoginThrottle::StartWait startWait = LoginThrottle::StartWait::Own);
    // See LoginThrottle.
    void finishStart(const QDeadlineTimer &deadline) { m_throttle.finishStart(deadline); }
    bool stopWriting() { return m_throttle.stopWriting(); }
    void removeRecords() { m_throttle.removeRecords(); }

    struct Outcome
    {
        enum Kind {
            Refused, // still waiting: message says how long
            Failed,
            Accepted, // user holds the accepted user's record
        };
        Kind kind = Failed;
        QString message;
        QJsonObject user;
    };
    Outcome check(const QString &userName, const QString &password);

    // An accepted user is logged in on the tablet's own check alone while offline, unless the
    // login follows a logout or a change of user: those wait for the server's check.
    static bool logsInOffline(bool loggedOut, bool switchingUser, bool online);

    // What a login writes for the accepted user's record: the settings in this order (user code,
    // user name, role code, role type, role group), whether the user is a doctor
    // and the role group whose access levels apply.
    struct Settings
    {
        QVector<QPair<SettingsKeys, QString>> settings;
        bool doctor = false;
        QString roleGroup;
    };
    static Settings settingsFor(const QJsonObject &user);

    // What follows the server's acceptance of a login: after a logout or a change of user the
    // whole dashboard is fetched again and those marks are erased from the settings, in this
    // order; after a change of user the resident list shows at once instead of the loading page.
    struct Finish
    {
        bool wholeDashboard = false;
        QVector<SettingsKeys> erased;
        bool residentsReady = false;
    };
    static Finish finish(bool loggedOut, bool switchingUser);

private:
    const Session &m_session;
    LoginThrottle m_throttle;
};
