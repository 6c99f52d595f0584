#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

// Failed logins on the login page, counted per user name and kept in an encrypted file of the
// data folder, so a restart does not reset them. After five failures a name is refused for
// 60 s, and every further failure doubles the wait; a successful login clears the name.
class LoginThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kFirstWaitMs = 60000;

    // Milliseconds since the epoch; tests pass their own clock.
    using Clock = std::function<qint64()>;

    explicit LoginThrottle(const QString &filePath, Clock clock = &QDateTime::currentMSecsSinceEpoch);

    // How long userName must still wait before a login is checked, in ms; 0 when it may try.
    qint64 remainingWaitMs(const QString &userName) const;
    void recordFailure(const QString &userName);
    void recordSuccess(const QString &userName);

    // The login page's text for a refused attempt.
    static QString refusalMessage(qint64 remainingMs);

private:
    QJsonObject load() const;
    void save(const QJsonObject &entries) const;

    QString m_filePath;
    Clock m_clock;
};
