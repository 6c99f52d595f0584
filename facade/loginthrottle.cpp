#include "loginthrottle.h"

#include "filemanager.h"

#include <QFile>
#include <QJsonDocument>
#include <QtDebug>

namespace {

const QString kFailures = QStringLiteral("failures");
const QString kLockedUntil = QStringLiteral("lockedUntil");

LoginThrottle::Clock &testClock()
{
    static LoginThrottle::Clock clock;
    return clock;
}

} // namespace

constexpr LoginThrottle::Policy LoginThrottle::kLoginPage;
constexpr LoginThrottle::Policy LoginThrottle::kLockPage;

LoginThrottle::LoginThrottle(const QString &filePath, Clock clock, Policy policy)
    : m_filePath(filePath)
    , m_clock(std::move(clock))
    , m_policy(policy)
{
}

qint64 LoginThrottle::now()
{
    const Clock &clock = testClock();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void LoginThrottle::setClockForTesting(Clock clock)
{
    testClock() = std::move(clock);
}

// The wait that this many failures earn: the first wait, doubled for each failure after the
// one that started it, up to the cap.
qint64 LoginThrottle::earnedWaitMs(int failures) const
{
    qint64 wait = m_policy.firstWaitMs;
    for (int i = m_policy.failuresBeforeWait; i < failures && wait < m_policy.maxWaitMs; ++i)
        wait *= 2;
    return qMin(wait, m_policy.maxWaitMs);
}

QJsonObject LoginThrottle::load() const
{
    if (!FileManager::file_exists(m_filePath))
        return QJsonObject();
    return FileManager::loadJson(m_filePath, true).object();
}

void LoginThrottle::save(const QJsonObject &entries) const
{
    if (entries.isEmpty()) {
        QFile::remove(m_filePath);
        return;
    }
    if (!FileManager::saveJson(QJsonDocument(entries), m_filePath, true))
        qWarning() << "LoginThrottle: the failed-login count could not be saved";
}

qint64 LoginThrottle::remainingWaitMs(const QString &userName) const
{
    const QJsonObject entry = load().value(userName).toObject();
    const int failures = entry.value(kFailures).toInt();
    if (failures < m_policy.failuresBeforeWait)
        return 0;
    // A clock set back after the failure (or a damaged entry) never makes the wait longer than
    // the failures earned; compared as doubles, so no stored value overflows the conversion.
    const double left = entry.value(kLockedUntil).toDouble() - double(m_clock());
    const qint64 earned = earnedWaitMs(failures);
    if (!(left > 0))
        return 0;
    return left >= double(earned) ? earned : qint64(left);
}

void LoginThrottle::recordFailure(const QString &userName)
{
    QJsonObject entries = load();
    QJsonObject entry = entries.value(userName).toObject();
    const int failures = entry.value(kFailures).toInt() + 1;
    entry.insert(kFailures, failures);
    if (failures >= m_policy.failuresBeforeWait)
        entry.insert(kLockedUntil, double(m_clock() + earnedWaitMs(failures)));
    entries.insert(userName, entry);
    save(entries);
}

void LoginThrottle::recordSuccess(const QString &userName)
{
    QJsonObject entries = load();
    if (!entries.contains(userName))
        return;
    entries.remove(userName);
    save(entries);
}

QString LoginThrottle::refusalMessage(qint64 remainingMs)
{
    const qint64 seconds = (remainingMs + 999) / 1000;
    return QStringLiteral("Too many failed logins for this user. Please try again in %1 seconds.")
        .arg(seconds);
}
