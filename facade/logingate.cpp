/*
 * Connects the login page to a session and a throttle. A check refuses a waiting name before its
 * secret is looked at; otherwise it records a failure or success, so the throttle counts each
 * checked attempt. The static helpers turn login flags and a user's record into the settings to
 * write and the steps after the server accepts.
 */
#include "logingate.h"

namespace {

const QString kFileName = QStringLiteral("loginFailures.rec");

} // namespace

LoginGate::LoginGate(const Session &session, const QString &dataDir, const QString &runtimeDir,
    const LoginClock *clock, LoginThrottle::StartWait startWait)
    : m_session(session)
    , m_throttle(dataDir + kFileName, runtimeDir.isEmpty() ? QString() : runtimeDir + kFileName, clock,
          LoginThrottle::kLoginPage, startWait)
{
}

LoginGate::Outcome LoginGate::check(const QString &userName, const QString &password)
{
    Outcome outcome;
    const qint64 wait = m_throttle.remainingWaitMs(userName);
    // Refused before the session is asked, so a waiting name's attempt neither checks the secret
    // nor adds a failure.
    if (wait > 0) {
        outcome.kind = Outcome::Refused;
        outcome.message = LoginThrottle::refusalMessage(wait);
        return outcome;
    }
    if (!m_session.checkLogin(userName, password, &outcome.user)) {
        m_throttle.recordFailure(userName);
        outcome.kind = Outcome::Failed;
        return outcome;
    }
    m_throttle.recordSuccess(userName);
    outcome.kind = Outcome::Accepted;
    return outcome;
}

bool LoginGate::logsInOffline(bool loggedOut, bool switchingUser, bool online)
{
    return !loggedOut && !switchingUser && !online;
}

LoginGate::Settings LoginGate::settingsFor(const QJsonObject &user)
{
    auto field = [&user](const char *key) { return user.value(QLatin1String(key)).toString(); };
    Settings result;
    result.settings = { { USER_CODE, field("user_code") }, { USER_NAME, field("username") },
        { ROLE_CODE, field("role_code") }, { ROLE_TYPE, field("role_type") },
        { ROLE_GROUP_CODE, field("role_group_code") } };
    result.doctor = Session::isDoctor(field("role_code"));
    result.roleGroup = field("role_group_code");
    return result;
}

LoginGate::Finish LoginGate::finish(bool loggedOut, bool switchingUser)
{
    Finish result;
    result.wholeDashboard = loggedOut || switchingUser;
    if (loggedOut)
        result.erased.append(LOGOUT);
    if (switchingUser)
        result.erased.append(SWITCH_USER);
    result.residentsReady = switchingUser;
    return result;
}
