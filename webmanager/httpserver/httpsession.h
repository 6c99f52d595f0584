#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QVariant>

// A handle on one session's data; copies share the data. A default-constructed session
// is null (no session). Safe to use from several threads at once.
class HttpSession
{
public:
    HttpSession() = default;
    explicit HttpSession(const QByteArray &id);

    bool isNull() const { return !m_data; }
    QByteArray getId() const;

    void set(const QByteArray &key, const QVariant &value);
    void remove(const QByteArray &key);
    QVariant get(const QByteArray &key) const;
    bool contains(const QByteArray &key) const;
    QMap<QByteArray, QVariant> getAll() const;

    // Milliseconds of the monotonic clock at the last request that used the session.
    qint64 getLastAccess() const;
    void setLastAccess(qint64 msecs);

private:
    struct Data
    {
        QByteArray id;
        qint64 lastAccess = 0;
        QMap<QByteArray, QVariant> values;
        mutable QMutex mutex;
    };
    QSharedPointer<Data> m_data;
};
