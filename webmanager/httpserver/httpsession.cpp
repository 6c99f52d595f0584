/*
 * Gives every copy of a handle access to one shared Data block. On a null handle, each accessor
 * does nothing or returns an empty value. Otherwise each accessor holds the block's mutex, so
 * threads using the same session never see a half-made change.
 */
#include "httpsession.h"

#include <QMutexLocker>

HttpSession::HttpSession(const QByteArray &id)
    : m_data(new Data)
{
    m_data->id = id;
}

QByteArray HttpSession::getId() const
{
    // The id needs no lock, since only the constructor writes it.
    return m_data ? m_data->id : QByteArray();
}

void HttpSession::set(const QByteArray &key, const QVariant &value)
{
    if (!m_data)
        return;
    QMutexLocker locker(&m_data->mutex);
    m_data->values.insert(key, value);
}

void HttpSession::remove(const QByteArray &key)
{
    if (!m_data)
        return;
    QMutexLocker locker(&m_data->mutex);
    m_data->values.remove(key);
}

QVariant HttpSession::get(const QByteArray &key) const
{
    if (!m_data)
        return QVariant();
    QMutexLocker locker(&m_data->mutex);
    return m_data->values.value(key);
}

bool HttpSession::contains(const QByteArray &key) const
{
    if (!m_data)
        return false;
    QMutexLocker locker(&m_data->mutex);
    return m_data->values.contains(key);
}

QMap<QByteArray, QVariant> HttpSession::getAll() const
{
    if (!m_data)
        return {};
    QMutexLocker locker(&m_data->mutex);
    // The map is returned while the lock is held, so the caller can go through it after the lock
    // is released.
    return m_data->values;
}

qint64 HttpSession::getLastAccess() const
{
    if (!m_data)
        return 0;
    QMutexLocker locker(&m_data->mutex);
    return m_data->lastAccess;
}

void HttpSession::setLastAccess(qint64 msecs)
{
    if (!m_data)
        return;
    QMutexLocker locker(&m_data->mutex);
    m_data->lastAccess = msecs;
}
