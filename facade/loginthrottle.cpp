#include "loginthrottle.h"

#include "filemanager.h"

#include <QFile>
#include <QJsonDocument>
#include <QtDebug>

namespace {

const QString kFailures = QStringLiteral("failures");
const QString kLockedUntil = QStringLiteral("lockedUntil");
// 2^10 minutes: the wait stops growing at about 17 hours.
constexpr int kMaxDoublings = 10;

// The wait that this many failures earn.
qint64 earnedWaitMs(int failures)
{
    return LoginThrottle::kFirstWaitMs << qBound(0, failures - LoginThrottle::kFreeFailures, kMaxDoublings);
}

} // namespace

LoginThrottle::LoginThrottle(const QString &filePath, Clock clock)
    : m_filePath(filePath)
    , m_clock(std::move(clock))
{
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
    if (failures < kFreeFailures)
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
    if (failures >= kFreeFailures)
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
