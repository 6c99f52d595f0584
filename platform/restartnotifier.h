#pragma once

#include <QObject>
#include <QString>

// Tells the objects that outlive an in-process restart (the order manager, the log writer)
// when an application object comes and goes. Timers and network managers belong to the
// event loop of one application object: a survivor stops them on applicationEnding() and
// starts or recreates them on applicationStarted(), so it keeps working in the next pass.
class RestartNotifier : public QObject
{
    Q_OBJECT

public:
    static RestartNotifier *instance();

    // The message of the in-process restart under way ("is Logging you out..."), which the next
    // start shows while it is being built; taking it clears it.
    void setRestartMessage(const QString &message) { m_restartMessage = message; }
    QString takeRestartMessage();

signals:
    // A new application object stands; its event loop is about to run.
    void applicationStarted();
    // The event loop has ended; the application object is about to be destroyed.
    void applicationEnding();

private:
    RestartNotifier() = default;

    QString m_restartMessage;
};
