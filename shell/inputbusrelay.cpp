/*
 * Queues D-Bus signals under a mutex on the calling thread and hands them, in batches and in queue
 * order, to a worker thread that builds and sends each message with the lock released. Counters of
 * queued and sent records let flush() wait for everything queued before it. The parked flag lets
 * post() wake the thread only while it sleeps without a timeout.
 */
#include "inputbusrelay.h"

#include "inkstroke.h"

#include <QDBusMessage>

#include <chrono>

InputBusRelay::InputBusRelay(const QString &path, const QString &interface)
    : m_path(path)
    , m_interface(interface)
{
}

InputBusRelay::~InputBusRelay()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    // What was queued still goes out before the thread ends.
    if (m_thread.joinable())
        m_thread.join();
}

void InputBusRelay::setConnection(const QDBusConnection &connection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A later call replaces the connection used for the next batch; the thread is started only
    // once.
    m_connection = std::make_unique<QDBusConnection>(connection);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void InputBusRelay::post(const char *member, QVariant argument)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connection)
            return;
        m_queue.push_back(Signal { member, std::move(argument) });
        ++m_queued;
        wake = m_parked;
    }
    if (wake)
        m_wake.notify_one();
}

void InputBusRelay::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const quint64 target = m_queued;
    // Without a thread nothing would ever send, so waiting would never end.
    if (m_done >= target || !m_thread.joinable())
        return;
    m_hurry = true;
    m_wake.notify_one();
    m_sent.wait(lock, [&] { return m_done >= target; });
}

void InputBusRelay::run()
{
    const auto window = std::chrono::milliseconds(InkStroke::DrawIntervalMs);
    std::vector<Signal> batch;
    bool active = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_queue.empty()) {
            if (m_stop)
                return;
            if (active) {
                // Input is coming: look again after a refresh window, unwoken.
                m_wake.wait_for(lock, window, [&] { return m_stop || m_hurry; });
                m_hurry = false;
                // A window that brought no new record ends the active spell, and the next pass
                // parks until woken.
                active = !m_queue.empty();
            } else {
                m_parked = true;
                m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                m_parked = false;
            }
            continue;
        }
        batch.swap(m_queue);
        // The connection is copied under the lock, so a setConnection() during sending does not
        // touch the one in use.
        const QDBusConnection connection = *m_connection;
        lock.unlock();
        for (const Signal &signal : batch) {
            QDBusMessage message
                = QDBusMessage::createSignal(m_path, m_interface, QString::fromLatin1(signal.member));
            message << signal.argument;
            connection.send(message);
        }
        const quint64 sent = batch.size();
        batch.clear();
        lock.lock();
        m_done += sent;
        active = true;
        m_sent.notify_all();
    }
}
