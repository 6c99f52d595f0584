#pragma once

// Where the listener's connections wait while no request of theirs is ready: one thread
// accepts them and waits (epoll) for any of those that are idle between requests, still in
// their TLS handshake or still sending their header section, at a cost that follows the
// connections with something to do, not the number waiting. Only a connection with bytes to
// work on goes to a worker thread, which reads what has arrived without waiting, answers a
// request once its header section is complete and hands the connection back afterwards. So
// idle and slow clients hold no worker, however many there are. The connections open at once
// are bounded below the descriptor limit; a new client takes the place of the longest waiting
// connection of the client group holding the most (ClientShares); with no descriptor left,
// accepting pauses instead of retrying at once.

#include "clientshares.h"

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct ConnectionLimits
{
    int64_t maxHeaderSection = 16000; // request line and header lines
    int64_t maxRequest = 10000000; // header section and body, the larger of the two limits
    int readTimeoutMs = 10000; // longest wait for the next bytes of a request begun
    int writeTimeoutMs = 5000; // longest wait for the client to take more of an answer
    int keepAliveTimeoutMs = 10000; // longest wait for the next request
    int headerDeadlineMs = 10000; // a header section must be complete this long after its first byte
    size_t keepAliveMaxCount = 1000; // requests answered on one connection
    int maxConnectionsPerAddress = 32;
    // Connections open at once; 0: below the process's descriptor limit, leaving room for
    // the program's own files and the workers' (ConnectionHub::connectionCap). At the limit a
    // waiting connection (idle, or still sending its header section) of the client group that
    // holds the most is closed to make room.
    size_t maxConnections = 0;
};

// One client connection. Belongs to the hub while it waits and to one worker while it is
// served; never to both.
struct ClientConnection
{
    int fd = -1;
    SSL *ssl = nullptr; // TLS when set
    bool handshakeDone = false;
    bool wantsWrite = false; // the TLS layer waits to send, not to receive
    std::string peer; // the client's address
    std::string pending; // bytes read and not yet taken by a request
    int64_t waitingSince = 0; // ms: handed to the hub, or bytes last arrived
    int64_t requestBegan = 0; // ms of the first byte of an incomplete request (or of the handshake)
    size_t served = 0; // requests answered
    // The two ends as the requests show them, looked up once for the connection's first request.
    std::string remoteIp;
    std::string localIp;
    int remotePort = -1; // -1: not looked up yet
    int localPort = -1;
    // The hub's bookkeeping while the connection waits there.
    std::string group; // the client's group (ClientShares)
    std::list<ClientConnection *>::iterator waitingAt; // its place among its group's waiting ones
    int64_t deadline = 0; // ms: closed then unless bytes arrive
};

class ConnectionHub
{
public:
    // serve runs on a worker thread for a connection with bytes to read (or pending ones)
    // and ends by handing it to park() or release().
    using Serve = std::function<void(ClientConnection *)>;
    // The milliseconds every wait and deadline is counted in (steadyMs unless given); read on
    // the hub's thread and the workers'.
    using Clock = std::function<int64_t()>;

    ConnectionHub(
        const ConnectionLimits &limits, SSL_CTX *tls, size_t workers, Serve serve, Clock clock = steadyMs);
    ConnectionHub(const ConnectionHub &) = delete;
    ConnectionHub &operator=(const ConnectionHub &) = delete;
    ~ConnectionHub();

    // Starts accepting on listenFd (bound and listening; stays the caller's).
    bool start(int listenFd);
    // Stops accepting, lets the workers finish what they serve and closes every connection.
    void stop();

    // From a worker: the connection waits here for its next bytes.
    void park(ClientConnection *connection);
    // From a worker: the connection is closed.
    void release(ClientConnection *connection);
    // True once stop() has begun: a worker hands its connection back instead of going on.
    bool isStopping() const { return m_stopRequested; }

    static int64_t steadyMs();
    // The hub's clock now.
    int64_t now() const { return m_clock(); }

    // Connections that fit below a descriptor limit when the process holds openDescriptors
    // already: room is left for those, one file for each worker and a margin for the
    // program's other files.
    static size_t connectionCap(size_t descriptorLimit, size_t openDescriptors, size_t workers);

private:
    void run();
    void acceptAll();
    // Closes the waiting connection that gives way first; false when none waits.
    bool closeOneWaiting();
    void startWaiting(ClientConnection *connection);
    void stopWaiting(ClientConnection *connection);
    // The readiness the hub waits for on a waiting connection; add: the descriptor is new to it.
    void watch(ClientConnection *connection, bool add);
    void watchListener(bool on);
    // Whether the client address holds as many connections as it may.
    bool overPerAddressLimit(const std::string &peer) const;
    // Whether a client waits in the listening socket's queue.
    bool clientQueued() const;
    bool acceptsNow(int64_t now) const;
    void dispatch(ClientConnection *connection);
    void takeReturned();
    int64_t deadlineOf(const ClientConnection &connection) const;
    void close(ClientConnection *connection);
    // At its deadline: whether bytes or the client's close reached a connection that waits to
    // receive, and is within its header deadline, while this thread was late to look. Its
    // readiness, still armed, is then set aside, so that one worker alone takes it.
    bool arrivedMeanwhile(ClientConnection *connection, int64_t now);
    void wake();
    void workerLoop();

    const ConnectionLimits m_limits;
    SSL_CTX *const m_tls;
    const Serve m_serve;
    const Clock m_clock;
    const size_t m_workerCount;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_epollFd = -1;
    bool m_running = false;
    std::atomic<bool> m_stopRequested { false };

    // The hub thread's own.
    std::thread m_thread;
    std::set<std::pair<int64_t, ClientConnection *>> m_deadlines; // the waiting ones, nearest first
    ClientShares m_shares;
    bool m_listenerWatched = false;
    std::map<std::string, int> m_perAddress;
    size_t m_maxConnections = 0;
    size_t m_open = 0; // connections accepted and not closed, waiting or served
    int64_t m_acceptPausedUntil = 0; // ms: out of descriptors, with none to close

    // Shared with the workers, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::deque<ClientConnection *> m_work;
    std::vector<ClientConnection *> m_parked;
    std::vector<ClientConnection *> m_released;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
