#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Sends the input signals of the D-Bus input service from a thread of its own, so that the
// GUI thread only queues each record: building the message and writing it to the bus never
// delay the pen.
//
// The thread sleeps until the first record after a quiet spell, sends it at once, and then,
// while input keeps coming, looks again every refresh window (20 ms) without being woken:
// during a pen stroke queueing a record costs no system call. Records go out in the order
// they were queued.
class InputBusRelay
{
public:
    InputBusRelay(const QString &path, const QString &interface);
    ~InputBusRelay();

    InputBusRelay(const InputBusRelay &) = delete;
    InputBusRelay &operator=(const InputBusRelay &) = delete;

    // The connection the signals go out on; until one is given, records are dropped.
    void setConnection(const QDBusConnection &connection);
    // Queues the signal member (a string literal) with its one argument.
    void post(const char *member, QVariant argument);
    // Returns once everything queued before the call has been handed to the connection.
    void flush();

private:
    struct Signal
    {
        const char *member;
        QVariant argument;
    };

    void run();

    const QString m_path;
    const QString m_interface;
    std::unique_ptr<QDBusConnection> m_connection;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_sent;
    std::vector<Signal> m_queue;
    quint64 m_queued = 0; // records queued so far
    quint64 m_done = 0; // records handed to the connection so far
    bool m_parked = false; // the thread waits until it is woken
    bool m_hurry = false; // a flush waits: send without waiting for the window to end
    bool m_stop = false;
    std::thread m_thread;
};
