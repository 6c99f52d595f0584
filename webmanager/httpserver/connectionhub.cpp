#include "connectionhub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>

namespace {

std::string addressOf(const sockaddr_storage &address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(address).sin_addr, text, sizeof(text));
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr, text, sizeof(text));
    return text;
}

// How long accepting pauses when the process has no descriptor left and no connection that
// could give one up.
constexpr int64_t kAcceptPauseMs = 100;

// Descriptors the process holds now.
size_t openDescriptors()
{
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 0;
    size_t count = 0;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(folder);
    return count > 0 ? count - 1 : 0; // not the folder's own
}

// The connections that fit below the process's descriptor limit (ConnectionHub::connectionCap).
size_t connectionsWithinDescriptorLimit(size_t workers)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 65536;
    return ConnectionHub::connectionCap(size_t(limit.rlim_cur), openDescriptors(), workers);
}

// What an epoll event's data names besides connections.
char g_wakeMark;
char g_listenMark;

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

ConnectionHub::ConnectionHub(
    const ConnectionLimits &limits, SSL_CTX *tls, size_t workers, Serve serve, Clock clock)
    : m_limits(limits)
    , m_tls(tls)
    , m_serve(std::move(serve))
    , m_clock(std::move(clock))
    , m_workerCount(std::max<size_t>(1, workers))
{
}

ConnectionHub::~ConnectionHub()
{
    stop();
}

size_t ConnectionHub::connectionCap(size_t descriptorLimit, size_t openDescriptors, size_t workers)
{
    // Margin for the program's files opened later: logs, settings, sessions, libraries.
    constexpr size_t kMargin = 64;
    const size_t reserved = openDescriptors + workers + kMargin;
    return descriptorLimit > reserved ? descriptorLimit - reserved : 1;
}

int64_t ConnectionHub::steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ConnectionHub::start(int listenFd)
{
    if (m_running)
        return true;
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return false;
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event wakeEvent {};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.ptr = &g_wakeMark;
    if (m_epollFd < 0 || ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &wakeEvent) != 0) {
        if (m_epollFd >= 0)
            ::close(m_epollFd);
        ::close(m_wakeFd);
        m_epollFd = m_wakeFd = -1;
        return false;
    }
    m_listenFd = listenFd;
    m_listenerWatched = false;
    m_maxConnections
        = m_limits.maxConnections ? m_limits.maxConnections : connectionsWithinDescriptorLimit(m_workerCount);
    m_acceptPausedUntil = 0;
    // Connections arriving together wait in the kernel's queue until the hub takes them.
    ::listen(m_listenFd, SOMAXCONN);
    const int flags = ::fcntl(m_listenFd, F_GETFL);
    ::fcntl(m_listenFd, F_SETFL, flags | O_NONBLOCK);
    m_stopping = false;
    m_stopRequested = false;
    for (size_t i = 0; i < m_workerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
    m_thread = std::thread([this] { run(); });
    m_running = true;
    return true;
}

void ConnectionHub::stop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    m_workAvailable.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    // What the workers handed back, and what they never took, is closed here.
    for (ClientConnection *connection : m_work)
        close(connection);
    for (ClientConnection *connection : m_parked)
        close(connection);
    for (ClientConnection *connection : m_released)
        close(connection);
    m_work.clear();
    m_parked.clear();
    m_released.clear();
    ::close(m_epollFd);
    m_epollFd = -1;
    ::close(m_wakeFd);
    m_wakeFd = -1;
    m_running = false;
}

void ConnectionHub::park(ClientConnection *connection)
{
    connection->waitingSince = now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parked.push_back(connection);
    }
    wake();
}

void ConnectionHub::release(ClientConnection *connection)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released.push_back(connection);
    }
    wake();
}

void ConnectionHub::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
}

void ConnectionHub::dispatch(ClientConnection *connection)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back(connection);
    }
    m_workAvailable.notify_one();
}

void ConnectionHub::workerLoop()
{
    for (;;) {
        ClientConnection *connection = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_workAvailable.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            if (m_stopping)
                return;
            connection = m_work.front();
            m_work.pop_front();
        }
        m_serve(connection);
    }
}

void ConnectionHub::takeReturned()
{
    std::vector<ClientConnection *> parked;
    std::vector<ClientConnection *> released;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        parked.swap(m_parked);
        released.swap(m_released);
    }
    for (ClientConnection *connection : released)
        close(connection);
    for (ClientConnection *connection : parked) {
        watch(connection, false);
        startWaiting(connection);
    }
}

void ConnectionHub::watch(ClientConnection *connection, bool add)
{
    // One event, then the descriptor rests until the connection waits here again.
    epoll_event event {};
    event.events = (connection->wantsWrite ? EPOLLOUT : EPOLLIN) | EPOLLONESHOT;
    event.data.ptr = connection;
    ::epoll_ctl(m_epollFd, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection->fd, &event);
}

void ConnectionHub::watchListener(bool on)
{
    if (on == m_listenerWatched)
        return;
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.ptr = &g_listenMark;
    ::epoll_ctl(m_epollFd, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, m_listenFd, &event);
    m_listenerWatched = on;
}

void ConnectionHub::startWaiting(ClientConnection *connection)
{
    connection->deadline = deadlineOf(*connection);
    m_deadlines.insert({ connection->deadline, connection });
    m_shares.startWaiting(connection);
}

void ConnectionHub::stopWaiting(ClientConnection *connection)
{
    m_deadlines.erase({ connection->deadline, connection });
    m_shares.stopWaiting(connection);
}

bool ConnectionHub::closeOneWaiting()
{
    ClientConnection *connection = m_shares.toGiveWay();
    if (!connection)
        return false;
    stopWaiting(connection);
    close(connection);
    return true;
}

bool ConnectionHub::clientQueued() const
{
    pollfd listening { m_listenFd, POLLIN, 0 };
    return ::poll(&listening, 1, 0) == 1 && (listening.revents & POLLIN);
}

// Whether the listening socket is polled: not while every connection allowed is being
// served (one handed back wakes the hub), nor for a moment after the descriptors ran out.
bool ConnectionHub::acceptsNow(int64_t now) const
{
    return now >= m_acceptPausedUntil && (m_open < m_maxConnections || !m_deadlines.empty());
}

bool ConnectionHub::overPerAddressLimit(const std::string &peer) const
{
    const auto counted = m_perAddress.find(peer);
    return counted != m_perAddress.end() && counted->second >= m_limits.maxConnectionsPerAddress;
}

void ConnectionHub::acceptAll()
{
    bool madeRoom = false; // a waiting connection was closed for the descriptor of the next one
    for (;;) {
        if (!acceptsNow(now()))
            return;
        sockaddr_storage address {};
        socklen_t length = sizeof(address);
        const int fd = ::accept4(
            m_listenFd, reinterpret_cast<sockaddr *>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (!outOfDescriptors(error))
                return; // none waiting
            // Out of descriptors. The kernel takes the new descriptor before it looks at the
            // queue, so accept fails whether or not a client waits there: when none does (the
            // one just accepted took the last descriptor), nothing is closed for it.
            if (!clientQueued())
                return;
            // A client waits: one waiting connection makes room, or else (or when that was not
            // enough) the client waits in the kernel's queue a while.
            if (!madeRoom && closeOneWaiting()) {
                madeRoom = true;
                continue;
            }
            m_acceptPausedUntil = now() + kAcceptPauseMs;
            return;
        }
        madeRoom = false;
        std::string peer = addressOf(address);
        std::string group = ClientShares::groupOf(address);
        if (overPerAddressLimit(peer)) {
            // Connections the workers closed a moment ago still count until they are taken back:
            // a client that reconnects at once after each answer is not refused for them.
            takeReturned();
            if (overPerAddressLimit(peer)) {
                ::close(fd);
                continue;
            }
        }
        if (m_open >= m_maxConnections)
            closeOneWaiting(); // there is one: acceptsNow() said so
        // An answer leaves in one send; Nagle's algorithm would hold back its last segment
        // until the client's delayed acknowledgement.
        int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
        SSL *ssl = nullptr;
        if (m_tls) {
            ssl = SSL_new(m_tls);
            if (!ssl || SSL_set_fd(ssl, fd) != 1) {
                SSL_free(ssl);
                ::close(fd);
                continue;
            }
            SSL_set_accept_state(ssl);
        }
        ++m_perAddress[peer];
        ++m_open;
        auto *connection = new ClientConnection;
        connection->fd = fd;
        connection->ssl = ssl;
        connection->handshakeDone = ssl == nullptr;
        connection->peer = std::move(peer);
        connection->waitingSince = now();
        connection->requestBegan = ssl ? connection->waitingSince : 0; // the handshake has a deadline too
        m_shares.opened(connection, group);
        watch(connection, true);
        startWaiting(connection);
    }
}

int64_t ConnectionHub::deadlineOf(const ClientConnection &connection) const
{
    if (connection.requestBegan == 0)
        return connection.waitingSince + m_limits.keepAliveTimeoutMs;
    return std::min(connection.requestBegan + m_limits.headerDeadlineMs,
        connection.waitingSince + int64_t(m_limits.readTimeoutMs));
}

bool ConnectionHub::arrivedMeanwhile(ClientConnection *connection, int64_t now)
{
    if (connection->wantsWrite)
        return false;
    if (connection->requestBegan != 0 && connection->requestBegan + m_limits.headerDeadlineMs <= now)
        return false;
    pollfd input { connection->fd, POLLIN, 0 };
    if (::poll(&input, 1, 0) != 1 || !(input.revents & (POLLIN | POLLHUP | POLLERR)))
        return false;
    epoll_event resting {};
    resting.events = EPOLLONESHOT; // no readiness: the descriptor rests until it is watched again
    resting.data.ptr = connection;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, connection->fd, &resting);
    return true;
}

void ConnectionHub::close(ClientConnection *connection)
{
    if (connection->ssl) {
        if (connection->handshakeDone)
            SSL_shutdown(connection->ssl); // a close notification, if the socket takes it now
        SSL_free(connection->ssl);
    }
    ::close(connection->fd); // which also ends its watch
    m_shares.closed(connection);
    --m_open;
    const auto it = m_perAddress.find(connection->peer);
    if (it != m_perAddress.end() && --it->second <= 0)
        m_perAddress.erase(it);
    delete connection;
}

void ConnectionHub::run()
{
    constexpr int kEventsAtOnce = 256;
    epoll_event events[kEventsAtOnce];
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                break;
        }
        takeReturned();

        const int64_t before = now();
        const bool accepting = acceptsNow(before);
        watchListener(accepting);
        int64_t nearest = accepting || before >= m_acceptPausedUntil ? INT64_MAX : m_acceptPausedUntil;
        if (!m_deadlines.empty())
            nearest = std::min(nearest, m_deadlines.begin()->first);
        int timeout = -1;
        if (nearest != INT64_MAX)
            timeout = int(std::clamp<int64_t>(nearest - before + 1, 0, INT_MAX));
        const int ready = ::epoll_wait(m_epollFd, events, kEventsAtOnce, timeout);
        if (ready < 0 && errno != EINTR)
            break;

        // Connections already waiting are handled before new ones join them.
        bool clientsQueued = false;
        for (int i = 0; i < ready; ++i) {
            void *const data = events[i].data.ptr;
            if (data == &g_wakeMark) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof(count));
            } else if (data == &g_listenMark) {
                clientsQueued = true;
            } else {
                // Bytes to read, or the client went: the worker finds out.
                auto *connection = static_cast<ClientConnection *>(data);
                stopWaiting(connection);
                dispatch(connection);
            }
        }
        const int64_t lookedAt = now();
        while (!m_deadlines.empty() && m_deadlines.begin()->first <= lookedAt) {
            ClientConnection *connection = m_deadlines.begin()->second;
            stopWaiting(connection);
            // What came in time, or while this thread was busy, is served, not dropped.
            if (arrivedMeanwhile(connection, lookedAt))
                dispatch(connection);
            else
                close(connection);
        }
        if (clientsQueued)
            acceptAll();
    }
    while (!m_deadlines.empty()) {
        ClientConnection *connection = m_deadlines.begin()->second;
        stopWaiting(connection);
        close(connection);
    }
}
