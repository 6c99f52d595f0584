#include "connectionhub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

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

// The connections that fit below the process's descriptor limit, leaving room for the
// program's own files and one open file per worker.
size_t connectionsWithinDescriptorLimit(size_t workers)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 65536;
    const size_t descriptors = size_t(limit.rlim_cur);
    return std::max<size_t>(1, descriptors - std::min(descriptors / 2, workers + 64));
}

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

ConnectionHub::ConnectionHub(const ConnectionLimits &limits, SSL_CTX *tls, size_t workers, Serve serve)
    : m_limits(limits)
    , m_tls(tls)
    , m_serve(std::move(serve))
    , m_workerCount(std::max<size_t>(1, workers))
{
}

ConnectionHub::~ConnectionHub()
{
    stop();
}

int64_t ConnectionHub::nowMs()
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
    m_listenFd = listenFd;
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
    ::close(m_wakeFd);
    m_wakeFd = -1;
    m_running = false;
}

void ConnectionHub::park(ClientConnection *connection)
{
    connection->waitingSince = nowMs();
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
    m_waiting.insert(m_waiting.end(), parked.begin(), parked.end());
}

bool ConnectionHub::closeLongestWaiting()
{
    if (m_waiting.empty())
        return false;
    // Since the first byte of a request still incomplete, or else since it last waited.
    const auto since = [](const ClientConnection *connection) {
        return connection->requestBegan != 0 ? connection->requestBegan : connection->waitingSince;
    };
    const auto longest = std::min_element(m_waiting.begin(), m_waiting.end(),
        [&since](const ClientConnection *a, const ClientConnection *b) { return since(a) < since(b); });
    ClientConnection *connection = *longest;
    m_waiting.erase(longest);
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
    return now >= m_acceptPausedUntil && (m_open < m_maxConnections || !m_waiting.empty());
}

void ConnectionHub::acceptAll()
{
    bool madeRoom = false; // a waiting connection was closed for the descriptor of the next one
    for (;;) {
        if (!acceptsNow(nowMs()))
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
            if (!madeRoom && closeLongestWaiting()) {
                madeRoom = true;
                continue;
            }
            m_acceptPausedUntil = nowMs() + kAcceptPauseMs;
            return;
        }
        madeRoom = false;
        std::string peer = addressOf(address);
        const auto counted = m_perAddress.find(peer);
        if (counted != m_perAddress.end() && counted->second >= m_limits.maxConnectionsPerAddress) {
            ::close(fd);
            continue;
        }
        if (m_open >= m_maxConnections)
            closeLongestWaiting(); // there is one: acceptsNow() said so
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
        connection->waitingSince = nowMs();
        connection->requestBegan = ssl ? connection->waitingSince : 0; // the handshake has a deadline too
        m_waiting.push_back(connection);
    }
}

int64_t ConnectionHub::deadlineOf(const ClientConnection &connection) const
{
    if (connection.requestBegan == 0)
        return connection.waitingSince + m_limits.keepAliveTimeoutMs;
    return std::min(connection.requestBegan + m_limits.headerDeadlineMs,
        connection.waitingSince + int64_t(m_limits.readTimeoutMs));
}

void ConnectionHub::close(ClientConnection *connection)
{
    if (connection->ssl) {
        if (connection->handshakeDone)
            SSL_shutdown(connection->ssl); // a close notification, if the socket takes it now
        SSL_free(connection->ssl);
    }
    ::close(connection->fd);
    --m_open;
    const auto it = m_perAddress.find(connection->peer);
    if (it != m_perAddress.end() && --it->second <= 0)
        m_perAddress.erase(it);
    delete connection;
}

void ConnectionHub::run()
{
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                break;
        }
        takeReturned();

        polled.clear();
        polled.push_back({ m_wakeFd, POLLIN, 0 });
        const int64_t before = nowMs();
        const bool accepting = acceptsNow(before);
        polled.push_back({ accepting ? m_listenFd : -1, POLLIN, 0 });
        int64_t nearest = accepting || before >= m_acceptPausedUntil ? INT64_MAX : m_acceptPausedUntil;
        for (const ClientConnection *connection : m_waiting) {
            const short events = connection->wantsWrite ? POLLOUT : POLLIN;
            polled.push_back({ connection->fd, events, 0 });
            nearest = std::min(nearest, deadlineOf(*connection));
        }
        int timeout = -1;
        if (nearest != INT64_MAX)
            timeout = int(std::clamp<int64_t>(nearest - nowMs() + 1, 0, INT_MAX));
        const int ready = ::poll(polled.data(), polled.size(), timeout);
        if (ready < 0 && errno != EINTR)
            break;

        if (polled[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof(count));
        }
        // Connections already waiting are handled before new ones join them.
        const int64_t now = nowMs();
        std::vector<ClientConnection *> stillWaiting;
        stillWaiting.reserve(m_waiting.size());
        for (size_t i = 0; i < m_waiting.size(); ++i) {
            ClientConnection *connection = m_waiting[i];
            if (polled[i + 2].revents != 0)
                dispatch(connection); // bytes to read, or the client went: the worker finds out
            else if (now >= deadlineOf(*connection))
                close(connection);
            else
                stillWaiting.push_back(connection);
        }
        m_waiting.swap(stillWaiting);
        if (polled[1].revents & POLLIN)
            acceptAll();
    }
    for (ClientConnection *connection : m_waiting)
        close(connection);
    m_waiting.clear();
}
