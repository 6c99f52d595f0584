#include "logingate.h"

LoginGate::LoginGate(const QString &dataDir, LoginThrottle::Clock clock)
    : m_session(dataDir)
    , m_throttle(dataDir + QStringLiteral("loginFailures.jbin"), std::move(clock))
{
}

LoginGate::Outcome LoginGate::check(const QString &userName, const QString &password)
{
    Outcome outcome;
    const qint64 wait = m_throttle.remainingWaitMs(userName);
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
