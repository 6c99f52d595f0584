#include "connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

thread_local bool t_closeAfterResponse = false;

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

void setTimeout(int fd, int option, int ms)
{
    timeval tv { ms / 1000, (ms % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv));
}

void addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length)
                        : ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    if (rc != 0)
        return;
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof(host), service,
            sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV)
        == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

// Reads and writes one connection, plain or TLS, with the time-outs and the request limits:
// the bytes of a request's header section and of the whole request are counted as they are
// handed to the parser, and reading fails once a limit is passed.
class LimitedStream : public httplib::Stream
{
public:
    LimitedStream(int fd, SSL *ssl, const ConnectionLimits &limits)
        : m_fd(fd)
        , m_ssl(ssl)
        , m_limits(limits)
    {
    }

    void startRequest()
    {
        m_requestBytes = 0;
        m_inHeader = true;
        m_lineLength = 0;
        m_sawLine = false;
    }

    // True when a next request has begun to arrive within the keep-alive time.
    bool waitForNextRequest() const
    {
        return m_begin < m_end || (m_ssl && SSL_pending(m_ssl) > 0)
            || waitFor(m_fd, POLLIN, m_limits.keepAliveTimeoutMs);
    }

    bool is_readable() const override
    {
        return m_begin < m_end || (m_ssl && SSL_pending(m_ssl) > 0)
            || waitFor(m_fd, POLLIN, m_limits.readTimeoutMs);
    }

    // Sends are bounded by the socket's send time-out.
    bool is_writable() const override { return true; }

    ssize_t read(char *ptr, size_t size) override
    {
        if (size == 0)
            return 0;
        if (m_begin == m_end && (!flush() || !fill()))
            return -1;
        const size_t n = std::min(size, m_end - m_begin);
        if (!account(m_buffer + m_begin, n))
            return -1;
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return ssize_t(n);
    }

    // A response's head and body leave together: gathered here and sent when the connection
    // next waits for the client, or once the gathered bytes grow large.
    ssize_t write(const char *ptr, size_t size) override
    {
        m_out.append(ptr, size);
        if (m_out.size() >= 65536 && !flush())
            return -1;
        return ssize_t(size);
    }

    bool flush()
    {
        size_t done = 0;
        while (done < m_out.size()) {
            ssize_t n;
            if (m_ssl) {
                const int r = SSL_write(
                    m_ssl, m_out.data() + done, int(std::min<size_t>(m_out.size() - done, 1 << 30)));
                if (r <= 0)
                    break;
                n = r;
            } else {
                n = ::send(m_fd, m_out.data() + done, m_out.size() - done, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
            }
            done += size_t(n);
        }
        const bool complete = done == m_out.size();
        m_out.clear();
        return complete;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        addressOf(m_fd, true, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        addressOf(m_fd, false, ip, port);
    }
    socket_t socket() const override { return m_fd; }

private:
    bool fill()
    {
        m_begin = m_end = 0;
        if (m_ssl) {
            // The socket's receive time-out bounds a record that never completes.
            const int r = SSL_read(m_ssl, m_buffer, sizeof(m_buffer));
            if (r <= 0)
                return false;
            m_end = size_t(r);
            return true;
        }
        for (;;) {
            // Bytes already there are taken at once; only an empty socket is waited on.
            const ssize_t n = ::recv(m_fd, m_buffer, sizeof(m_buffer), MSG_DONTWAIT);
            if (n > 0) {
                m_end = size_t(n);
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(m_fd, POLLIN, m_limits.readTimeoutMs))
                return false;
        }
    }

    // Counts bytes handed to the parser; false once the request passes a limit.
    bool account(const char *data, size_t n)
    {
        m_requestBytes += int64_t(n);
        if (m_requestBytes > m_limits.maxRequest)
            return false;
        if (!m_inHeader)
            return true;
        for (size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == '\n') {
                if (m_lineLength == 0 && m_sawLine) {
                    m_inHeader = false; // the empty line that ends the header section
                    break;
                }
                m_sawLine = true;
                m_lineLength = 0;
            } else if (c != '\r') {
                ++m_lineLength;
            }
        }
        if (m_inHeader && m_requestBytes > m_limits.maxHeaderSection)
            return false;
        return true;
    }

    int m_fd;
    SSL *m_ssl;
    const ConnectionLimits &m_limits;
    char m_buffer[16384];
    size_t m_begin = 0;
    size_t m_end = 0;
    int64_t m_requestBytes = 0;
    int64_t m_lineLength = 0;
    bool m_inHeader = true;
    bool m_sawLine = false; // the request line has ended
    std::string m_out;
};

} // namespace

void closeConnectionAfterResponse()
{
    t_closeAfterResponse = true;
}

template<class Base> bool LimitedServer<Base>::process_and_close_socket(socket_t sock)
{
    setTimeout(sock, SO_RCVTIMEO, limits.readTimeoutMs);
    setTimeout(sock, SO_SNDTIMEO, limits.writeTimeoutMs);
    // An answer leaves in one send; Nagle's algorithm would hold back its last segment until
    // the client's delayed acknowledgement (some 40 ms per request on a kept-alive connection).
    int noDelay = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));

    SSL *ssl = nullptr;
    if constexpr (std::is_same_v<Base, httplib::SSLServer>) {
        ssl = SSL_new(this->ssl_context());
        if (!ssl || SSL_set_fd(ssl, sock) != 1 || SSL_accept(ssl) != 1) {
            if (ssl)
                SSL_free(ssl);
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return false;
        }
    }

    bool ok = false;
    {
        LimitedStream stream(sock, ssl, limits);
        size_t remaining = std::max<size_t>(1, limits.keepAliveMaxCount);
        while (this->svr_sock_ != INVALID_SOCKET && remaining > 0 && stream.waitForNextRequest()) {
            stream.startRequest();
            t_closeAfterResponse = false;
            bool closed = false;
            // Range headers are answered by the listener; the library's ranges stay empty.
            ok = this->process_request(
                stream, remaining == 1, closed, [](httplib::Request &req) { req.ranges.clear(); });
            ok = stream.flush() && ok; // an error answer too must reach the client
            if (!ok || closed || t_closeAfterResponse)
                break;
            --remaining;
        }
    }

    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

template class LimitedServer<httplib::Server>;
template class LimitedServer<httplib::SSLServer>;
