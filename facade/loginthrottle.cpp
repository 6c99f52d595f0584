#include "loginthrottle.h"

#include "durablefile.h"
#include "filemanager.h"

#include <QJsonDocument>
#include <QtDebug>

namespace {

const QString kFailures = QStringLiteral("failures");
// The time of day at which the wait ends.
const QString kLockedUntil = QStringLiteral("lockedUntil");
// The time since the device started at the failure, and the wait that was left then.
const QString kBootAt = QStringLiteral("bootAt");
const QString kWaitLeft = QStringLiteral("waitLeft");

const LoginClock *&testClock()
{
    static const LoginClock *clock = nullptr;
    return clock;
}

int failuresOf(const QJsonObject &entry)
{
    return entry.value(kFailures).toInt();
}

} // namespace

constexpr LoginThrottle::Policy LoginThrottle::kLoginPage;
constexpr LoginThrottle::Policy LoginThrottle::kLockPage;

LoginThrottle::LoginThrottle(const QString &filePath, const LoginClock *clock, Policy policy)
    : m_filePath(filePath)
    , m_clock(clock)
    , m_policy(policy)
{
}

void LoginThrottle::setClockForTesting(const LoginClock *clock)
{
    testClock() = clock;
}

const LoginClock &LoginThrottle::clock() const
{
    static const SystemLoginClock system;
    if (m_clock)
        return *m_clock;
    return testClock() ? *testClock() : system;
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

bool LoginThrottle::save(const QJsonObject &entries) const
{
    if (entries.isEmpty())
        return DurableFile::remove(m_filePath);
    return FileManager::saveJson(QJsonDocument(entries), m_filePath, true);
}

qint64 LoginThrottle::remainingMs(const QJsonObject &entry) const
{
    const int failures = failuresOf(entry);
    if (failures < m_policy.failuresBeforeWait)
        return 0;
    const qint64 earned = earnedWaitMs(failures);
    const LoginClock &clocks = clock();
    // Compared as doubles, so no stored value (a damaged entry) overflows the conversion.
    double byWall = entry.value(kLockedUntil).toDouble() - double(clocks.wallMs());
    double byBoot = 0;
    if (entry.contains(kBootAt)) {
        // Time since the start that is earlier than at the failure means the device restarted
        // since; at least the time since that start has passed then.
        const double bootAt = entry.value(kBootAt).toDouble();
        const double bootNow = double(clocks.bootMs());
        const double passed = bootNow >= bootAt ? bootNow - bootAt : bootNow;
        byBoot = entry.value(kWaitLeft).toDouble() - passed;
        // A time of day that promises more than the failures earned was set back since the
        // failure: the time since the start counts alone.
        if (byWall > double(earned))
            byWall = 0;
    }
    const double left = qMax(byWall, byBoot);
    if (!(left > 0))
        return 0;
    return left >= double(earned) ? earned : qint64(left);
}

qint64 LoginThrottle::remainingWaitMs(const QString &userName) const
{
    return qMax(
        remainingMs(m_memory.value(userName).toObject()), remainingMs(load().value(userName).toObject()));
}

void LoginThrottle::recordFailure(const QString &userName)
{
    QJsonObject entries = load();
    const int failures = qMax(failuresOf(m_memory.value(userName).toObject()),
                             failuresOf(entries.value(userName).toObject()))
        + 1;
    QJsonObject entry { { kFailures, failures } };
    if (failures >= m_policy.failuresBeforeWait) {
        const LoginClock &clocks = clock();
        const qint64 wait = earnedWaitMs(failures);
        entry.insert(kLockedUntil, double(clocks.wallMs() + wait));
        entry.insert(kBootAt, double(clocks.bootMs()));
        entry.insert(kWaitLeft, double(wait));
    }
    m_memory.insert(userName, entry);
    entries.insert(userName, entry);
    if (!save(entries))
        qWarning() << "LoginThrottle: the failed-login count could not be saved; it holds in memory "
                      "until the program ends, failures:"
                   << failures;
}

void LoginThrottle::recordSuccess(const QString &userName)
{
    m_memory.remove(userName);
    QJsonObject entries = load();
    if (!entries.contains(userName))
        return;
    entries.remove(userName);
    if (!save(entries))
        qWarning() << "LoginThrottle: the cleared failed-login count could not be saved";
}

QString LoginThrottle::refusalMessage(qint64 remainingMs)
{
    const qint64 seconds = (remainingMs + 999) / 1000;
    return QStringLiteral("Too many failed logins for this user. Please try again in %1 seconds.")
        .arg(seconds);
}
