#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>

#include <functional>

// Limits login attempts, per client address and per user name (the user name over every
// address together): each gets MaxFailures failed attempts within Window, then its attempts
// are refused for Window, so a short PIN cannot be tried through quickly. An attempt is
// reserved before its PIN is compared and counts against both limits while it runs, so
// attempts that arrive at the same moment cannot pass the limit together. A successful
// login clears the failures of its user name only, never those of the address. Safe from
// several threads.
class WebLoginThrottle
{
public:
    static constexpr int MaxFailures = 5;
    static constexpr qint64 Window = 15 * 60 * 1000; // ms

    enum class Refusal { None, Address, UserName };

    // One reserved attempt. Ends with succeeded() or failed(); one that ends without either
    // counts as failed.
    class Attempt
    {
    public:
        Attempt(Attempt &&other) noexcept;
        Attempt(const Attempt &) = delete;
        Attempt &operator=(const Attempt &) = delete;
        Attempt &operator=(Attempt &&) = delete;
        ~Attempt();

        // Why the attempt may not go on; Refusal::None when it was reserved.
        Refusal refusal() const { return m_refusal; }
        bool isAllowed() const { return m_refusal == Refusal::None; }

        void succeeded();
        void failed();

    private:
        friend class WebLoginThrottle;
        Attempt(WebLoginThrottle *throttle, QString address, QString userName, Refusal refusal);
        void finish(bool success);

        WebLoginThrottle *m_throttle;
        QString m_address;
        QString m_userName;
        Refusal m_refusal;
    };

    // clock: milliseconds of a monotonic clock (tests pass their own).
    explicit WebLoginThrottle(std::function<qint64()> clock = {});

    // Reserves an attempt for address and userName, unless either is locked out or has its
    // remaining attempts already running.
    Attempt begin(const QString &address, const QString &userName);

private:
    struct Record
    {
        QVector<qint64> failures; // within the window, oldest first
        qint64 blockedUntil = 0;
        int running = 0; // reserved attempts not yet ended
    };
    static bool isOpen(const QHash<QString, Record> &records, const QString &key, qint64 now);
    void end(const QString &address, const QString &userName, bool success);
    static void addFailure(Record &record, qint64 now);
    static void prune(QHash<QString, Record> &records, qint64 now); // mutex held

    std::function<qint64()> m_clock;
    QMutex m_mutex;
    QHash<QString, Record> m_addresses;
    QHash<QString, Record> m_userNames;
};
