#include "logcapture.h"

#include <QMutexLocker>

namespace {

// Guards the active capture, its entries and the handler it replaced: a thread that logs while
// a capture is destroyed either has added its message before, or finds no capture any more.
QMutex s_mutex;
LogCapture *s_active = nullptr;
QtMessageHandler s_previous = nullptr;

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker locker(&s_mutex);
    s_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    s_previous = m_previous;
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&s_mutex);
    qInstallMessageHandler(m_previous);
    s_active = nullptr;
    // s_previous stays: a thread that picked up this handler just before it was replaced still
    // passes its message on.
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker locker(&s_mutex);
        if (s_active)
            s_active->m_entries.append({ type, message });
        previous = s_previous;
    }
    if (previous)
        previous(type, context, message);
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker locker(&s_mutex);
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
    QMutexLocker locker(&s_mutex);
    m_entries.clear();
}
