#pragma once

#include <array>

class QTimer;

// The seven timers of the device back end. They are made on the constructing (GUI) thread,
// without parent, and belong to it; the back end starts and stops them only through start()
// and stop(), which call the timer directly on its own thread and queue the call from any
// other thread, so the back end's thread never touches a timer itself.
class BackEndTimers
{
public:
    static constexpr int IDLE_INTERVAL = 900000;
    static constexpr int NETWORK_ACTIVITY_L_INTERVAL = 3000;
    static constexpr int NETWORK_ACTIVITY_H_INTERVAL = 60000;
    static constexpr int DEVICE_HEALTH_INTERVAL = 5000;
    static constexpr int CLOCK_ACTIVITY_L_INTERVAL = 2000;
    static constexpr int IP_TOGGLE_INTERVAL = 10000;
    static constexpr int RECONNECT_SSID_INTERVAL = 12000;
    static constexpr int IPC_WATCH_DOG_INTERVAL = 1000;

    BackEndTimers();
    // Deletes the timers; on their own thread, once nobody can ask them to start any more.
    ~BackEndTimers();

    BackEndTimers(const BackEndTimers &) = delete;
    BackEndTimers &operator=(const BackEndTimers &) = delete;

    static void start(QTimer *timer, int ms);
    static void stop(QTimer *timer);

    // Disconnects every timer from its receivers and stops it, on the timers' thread: a start
    // asked for afterwards (queued from the back end's thread) fires nothing.
    void stopAll();

    QTimer *const idleTimer;
    QTimer *const networkTimer;
    QTimer *const healthTimer;
    QTimer *const clockTimer;
    QTimer *const ipToggleTimer;
    QTimer *const reconnectTimer;
    QTimer *const ipcWatchDogTimer;

private:
    std::array<QTimer *, 7> all() const;
};
