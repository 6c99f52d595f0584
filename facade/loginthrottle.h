#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

// Failed secrets counted per name and kept in an encrypted file of the data folder, so a restart
// does not reset them. From a number of failures on, the name is refused for a first wait, and
// every further failure doubles it up to a cap; a success clears the name.
//
// The login page counts per user name: after five failures 60 s, doubling up to about 17 hours.
// The lock page counts all its PINs under one name: after three failures 30 s, doubling up to
// an hour.
class LoginThrottle
{
public:
    struct Policy
    {
        int failuresBeforeWait; // the failure that starts the first wait
        qint64 firstWaitMs;
        qint64 maxWaitMs;
    };
    static constexpr Policy kLoginPage { 5, 60000, qint64(60000) << 10 };
    static constexpr Policy kLockPage { 3, 30000, 3600000 };

    // Milliseconds since the epoch; tests pass their own clock.
    using Clock = std::function<qint64()>;

    explicit LoginThrottle(
        const QString &filePath, Clock clock = &LoginThrottle::now, Policy policy = kLoginPage);

    // The system's clock, unless a test has set its own; throttles made without a clock read it.
    static qint64 now();
    // Replaces the clock now() reads; an empty clock restores the system's.
    static void setClockForTesting(Clock clock);

    // How long userName must still wait before a login is checked, in ms; 0 when it may try.
    qint64 remainingWaitMs(const QString &userName) const;
    void recordFailure(const QString &userName);
    void recordSuccess(const QString &userName);

    // The login page's text for a refused attempt.
    static QString refusalMessage(qint64 remainingMs);

private:
    QJsonObject load() const;
    void save(const QJsonObject &entries) const;

    qint64 earnedWaitMs(int failures) const;

    QString m_filePath;
    Clock m_clock;
    Policy m_policy;
};
