#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>

#include <functional>

// Limits login attempts per client address: after MaxFailures failed attempts within
// Window, further attempts from that address are refused for Window, so a short PIN cannot
// be tried through quickly. Safe from several threads.
class WebLoginThrottle
{
public:
    static constexpr int MaxFailures = 5;
    static constexpr qint64 Window = 15 * 60 * 1000; // ms

    // clock: milliseconds of a monotonic clock (tests pass their own).
    explicit WebLoginThrottle(std::function<qint64()> clock = {});

    // True while attempts from address are refused.
    bool isBlocked(const QString &address);
    void recordFailure(const QString &address);
    void recordSuccess(const QString &address);

private:
    struct Record
    {
        QVector<qint64> failures;
        qint64 blockedUntil = 0;
    };
    void prune(qint64 now); // mutex held

    std::function<qint64()> m_clock;
    QMutex m_mutex;
    QHash<QString, Record> m_records;
};
