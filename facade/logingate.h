#pragma once

#include "loginthrottle.h"
#include "session.h"

#include <QJsonObject>
#include <QString>

// The login page's check of a user name and secret: a name waiting after failed logins is refused
// unchecked, otherwise the secret is checked and the outcome counts towards that name's wait in
// loginFailures.jbin of the data folder.
class LoginGate
{
public:
    explicit LoginGate(const QString &dataDir, LoginThrottle::Clock clock = &LoginThrottle::now);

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

private:
    Session m_session;
    LoginThrottle m_throttle;
};
