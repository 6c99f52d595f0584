#pragma once

#include "loginclock.h"

#include <QJsonObject>
#include <QString>

// Failed secrets counted per name. From a number of failures on, the name is refused for a first
// wait, and every further failure doubles it up to a cap; a success clears the name.
//
// The login page counts per user name: after five failures 60 s, doubling up to about 17 hours.
// The lock page counts all its PINs under one name: after three failures 30 s, doubling up to
// an hour.
//
// The count and its wait are kept twice: in an encrypted file of the data folder, so a restart
// does not reset them, and in memory, so a file that cannot be written (a full or read-only
// disk) does not reset them either; the larger of the two holds. A wait runs on both clocks of
// LoginClock and lasts as long as the longer of the two says: the time of day carries it over a
// restart of the device, the time since the device started holds it when the time of day is set
// forward. It never lasts longer than the failures earned, also when the time of day is set back.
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

    // clock outlives the throttle; without one the throttle reads the device's clocks, or those
    // a test has put in their place.
    explicit LoginThrottle(
        const QString &filePath, const LoginClock *clock = nullptr, Policy policy = kLoginPage);

    // Replaces the clocks that throttles made without one read; nullptr restores the device's.
    static void setClockForTesting(const LoginClock *clock);

    // How long userName must still wait before a login is checked, in ms; 0 when it may try.
    qint64 remainingWaitMs(const QString &userName) const;
    void recordFailure(const QString &userName);
    void recordSuccess(const QString &userName);

    // The login page's text for a refused attempt.
    static QString refusalMessage(qint64 remainingMs);

private:
    const LoginClock &clock() const;
    QJsonObject load() const;
    bool save(const QJsonObject &entries) const;

    // The wait still running of one name's entry, of the file or of memory.
    qint64 remainingMs(const QJsonObject &entry) const;
    qint64 earnedWaitMs(int failures) const;

    QString m_filePath;
    const LoginClock *m_clock;
    Policy m_policy;
    // Every entry this run wrote, whether or not the file took it.
    QJsonObject m_memory;
};
