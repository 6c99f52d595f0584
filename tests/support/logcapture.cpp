#include "logcapture.h"

#include <QMutexLocker>

namespace {
LogCapture *s_active = nullptr;
}

LogCapture::LogCapture()
{
    s_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogCapture *self = s_active;
    if (!self)
        return;
    {
        QMutexLocker locker(&self->m_mutex);
        self->m_entries.append({ type, message });
    }
    if (self->m_previous)
        self->m_previous(type, context, message);
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries;
}

QStringList LogCapture::messages() const
{
    QStringList out;
    for (const Entry &entry : entries())
        out << entry.text;
    return out;
}

int LogCapture::count(QtMsgType type, const QString &fragment) const
{
    int n = 0;
    for (const Entry &entry : entries())
        if (entry.type == type && entry.text.contains(fragment))
            ++n;
    return n;
}

bool LogCapture::contains(const QString &fragment) const
{
    for (const Entry &entry : entries())
        if (entry.text.contains(fragment))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}
