/*
 * A one-shot timer is held by an object that is a child of the reply, so it is deleted along with
 * the reply. When the timer fires on a reply that is still running, the reply is aborted, then the
 * timer stops.
 */
#include "replytimeout.h"

#include <QNetworkReply>
#include <QTimerEvent>

ReplyTimeout::ReplyTimeout(QNetworkReply *reply)
    : QObject(reply)
{
}

ReplyTimeout::~ReplyTimeout()
{
    if (m_timer.isActive())
        m_timer.stop();
}

void ReplyTimeout::set(QNetworkReply *reply, int ms, bool enabled)
{
    if (!enabled || !reply)
        return;
    // The object is created even for a reply that has already finished; it then stays idle until
    // the reply is deleted.
    auto *timeout = new ReplyTimeout(reply);
    if (reply->isRunning())
        timeout->m_timer.start(ms, timeout);
}

void ReplyTimeout::timerEvent(QTimerEvent *event)
{
    // Events for other timers, or any that arrive after the stop, are ignored, so the abort
    // happens at most once.
    if (!m_timer.isActive() || event->timerId() != m_timer.timerId())
        return;
    auto *reply = qobject_cast<QNetworkReply *>(parent());
    if (reply && reply->isRunning()) {
        qInfo() << "replay timeout reached, aborting now";
        reply->abort();
    }
    m_timer.stop();
}
