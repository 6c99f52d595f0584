#pragma once

#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QVariant>
#include <type_traits>

// Records the emissions of a signal that is emitted on other threads (a pool's renders), as
// QSignalSpy does: a list of each emission's arguments, and wait(). QSignalSpy appends on the
// emitting thread while the test reads its list on its own; this spy takes each emission in the
// thread that made it, through that thread's event loop, so the list is only ever touched there.
class QueuedSpy : public QObject, public QList<QVariantList>
{
    Q_OBJECT

public:
    template<typename Sender, typename... Args>
    QueuedSpy(const Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... arguments) {
                append(QVariantList { QVariant::fromValue(std::decay_t<Args>(arguments))... });
                emit received();
            },
            Qt::QueuedConnection);
    }

    // Like QSignalSpy::wait: true when one more emission arrived within timeoutMs.
    bool wait(int timeoutMs = 5000)
    {
        QSignalSpy spy(this, &QueuedSpy::received);
        return spy.wait(timeoutMs);
    }

signals:
    void received();
};
