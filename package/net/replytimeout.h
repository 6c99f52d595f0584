#pragma once

#include <QBasicTimer>
#include <QObject>

class QNetworkReply;

// Aborts a reply that is still running after a given time. It lives as a child of the reply it
// watches and fires at most once; the abort makes the reply finish with an error, which its
// handler treats like any other network error.
class ReplyTimeout : public QObject
{
    Q_OBJECT
public:
    static void set(QNetworkReply *reply, int ms, bool enabled);
    ~ReplyTimeout() override;

    // Whether the countdown is running (it never is on a reply that had already finished).
    bool isArmed() const { return m_timer.isActive(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    explicit ReplyTimeout(QNetworkReply *reply);
    QBasicTimer m_timer;
};
