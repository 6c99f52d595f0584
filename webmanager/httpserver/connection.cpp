#include "connection.h"

#include "byteranges.h"
#include "chunkedbody.h"
#include "diagnosticbatch.h"
#include "requesthead.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

thread_local bool t_closeAfterResponse = false;
thread_local bool t_longRangeHeader = false;
thread_local int64_t t_contentLength = -1;

// How long a worker that has just answered waits for the connection's next request before
// handing it to the hub: a client that sends request after request keeps its worker. Long
// enough for a busy machine's client: each hand-over through the hub costs its thread, the
// hub's and the next worker's wake-ups, several times what the request itself costs.
constexpr int kLingerMs = 10;
constexpr size_t kReadPiece = 16384;
// Gathered bytes of a response are sent once they reach this many.
constexpr size_t kGatherLimit = 65536;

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

// Whether the library reads the body of a request with this method: it does for POST, PUT,
// PATCH and PRI, and for DELETE with a length, and answers any other request without reading
// its body, whose bytes would then pass none of the body checks and be read as the next request.
bool libraryReadsBodyOf(const std::string &method, bool hasLength)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI"
        || (method == "DELETE" && hasLength);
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

// Where the header section that begins at offset ends (just past its empty line), or npos
// while it is incomplete. A text that begins with the empty line makes a malformed section.
size_t headerSectionEnd(const std::string &text, size_t offset)
{
    if (offset >= text.size())
        return std::string::npos;
    if (text[offset] == '\n')
        return offset + 1;
    if (text.compare(offset, 2, "\r\n") == 0)
        return offset + 2;
    for (size_t i = text.find('\n', offset); i != std::string::npos; i = text.find('\n', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == '\n')
            return i + 2;
        if (text.compare(i + 1, 2, "\r\n") == 0)
            return i + 3;
    }
    return std::string::npos;
}

bool holdsHeaderSection(const std::string &text, size_t offset)
{
    return headerSectionEnd(text, offset) != std::string::npos;
}

// A "Range:" header line from begin to its line feed at end whose value is longer than the
// listener answers.
bool isLongRangeLine(const std::string &text, size_t begin, size_t end)
{
    static const char name[] = "range:";
    const size_t nameLength = sizeof(name) - 1;
    if (end - begin <= nameLength + ByteRangePlan::MaxHeaderLength)
        return false;
    for (size_t i = 0; i < nameLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[begin + i])) != name[i])
            return false;
    }
    // The value without the white space around it and the line's carriage return.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t first = begin + nameLength;
    size_t last = end;
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return last - first > ByteRangePlan::MaxHeaderLength;
}

// Reads and writes one connection, plain or TLS, on its non-blocking socket. Between
// requests it takes what has arrived without waiting (takeArrived); while the library reads
// a request it waits up to the read time-out for each piece, and the bytes of a request's
// header section and of the whole request are counted as they are handed to the parser:
// reading fails once a limit is passed.
class LimitedStream : public httplib::Stream
{
public:
    enum class Arrival { Some, Closed, Failed };

    LimitedStream(ClientConnection &connection, const ConnectionLimits &limits)
        : m_connection(connection)
        , m_in(connection.pending)
        , m_limits(limits)
    {
    }

    // Completes the TLS handshake as far as the bytes allow, then reads what has arrived,
    // until a header section is complete or passes its limit.
    Arrival takeArrived()
    {
        SSL *ssl = m_connection.ssl;
        m_connection.wantsWrite = false;
        if (ssl && !m_connection.handshakeDone) {
            const int r = SSL_do_handshake(ssl);
            if (r != 1)
                return retryLater(ssl, r) ? Arrival::Some : Arrival::Failed;
            m_connection.handshakeDone = true;
            m_connection.requestBegan = 0;
        }
        // Read into the thread's piece and kept as long as it is: a request of a few hundred
        // bytes costs the connection no 16 KB block filled with zeros.
        thread_local char piece[kReadPiece];
        while (
            !holdsHeaderSection(m_in, m_pos) && int64_t(m_in.size() - m_pos) <= m_limits.maxHeaderSection) {
            ssize_t n;
            if (ssl) {
                const int r = SSL_read(ssl, piece, int(kReadPiece));
                n = r;
                if (r <= 0) {
                    if (SSL_get_error(ssl, r) == SSL_ERROR_ZERO_RETURN)
                        return Arrival::Closed;
                    return retryLater(ssl, r) ? Arrival::Some : Arrival::Failed;
                }
            } else {
                n = ::recv(m_connection.fd, piece, kReadPiece, MSG_DONTWAIT);
                if (n <= 0) {
                    if (n == 0)
                        return Arrival::Closed;
                    if (errno == EINTR)
                        continue;
                    return errno == EAGAIN || errno == EWOULDBLOCK ? Arrival::Some : Arrival::Failed;
                }
            }
            m_in.append(piece, size_t(n));
        }
        return Arrival::Some;
    }

    // A request is ready to be answered: its header section is complete, or too long for the
    // limit (the library then refuses it).
    bool requestReady() const
    {
        return holdsHeaderSection(m_in, m_pos) || int64_t(m_in.size() - m_pos) > m_limits.maxHeaderSection;
    }
    bool hasBuffered() const { return m_pos < m_in.size(); }

    // Waits a moment for more bytes of the connection.
    bool waitBriefly(int ms) const
    {
        return (m_connection.ssl && SSL_pending(m_connection.ssl) > 0)
            || waitFor(m_connection.fd, POLLIN, ms);
    }

    // Begins a request whose header section (if complete) lies in the pending bytes; false
    // when it is one to refuse (RequestHead): the library is then handed its request line and
    // no header line, which it answers with 400.
    bool startRequest()
    {
        m_requestBytes = 0;
        m_inHeader = true;
        m_lineLength = 0;
        m_sawLine = false;
        m_headRefused = false;
        m_chunked = false;
        m_chunks.reset();
        m_contentLength = -1;
        const size_t end = headerSectionEnd(m_in, m_pos);
        if (end == std::string::npos)
            return true; // over the limit, or all the client sent: the library refuses it
        const RequestHead head(QByteArray::fromRawData(m_in.data() + m_pos, int(end - m_pos)));
        m_chunked = head.framing().isChunked();
        m_contentLength = head.framing().contentLength();
        // A body the library would leave unread is refused with its request.
        const size_t methodEnd = std::min(m_in.find(' ', m_pos), end);
        const bool bodyAnnounced = m_chunked || m_contentLength > 0;
        m_headRefused = !head.isAcceptable()
            || (bodyAnnounced
                && !libraryReadsBodyOf(m_in.substr(m_pos, methodEnd - m_pos), m_contentLength >= 0));
        return !m_headRefused;
    }
    // The body length the request's header section announces; -1 for none (or chunks).
    int64_t contentLength() const { return m_contentLength; }

    // Takes every Range header line too long to be answered out of the complete header
    // section about to be parsed; true when there was one.
    bool dropLongRangeHeaders()
    {
        size_t end = headerSectionEnd(m_in, m_pos);
        if (end == std::string::npos)
            return false;
        bool dropped = false;
        // From the end of the request line to the empty line that ends the section.
        for (size_t feed = m_in.find('\n', m_pos); feed + 1 < end;) {
            const size_t begin = feed + 1;
            const size_t next = m_in.find('\n', begin);
            if (isLongRangeLine(m_in, begin, next)) {
                m_in.erase(begin, next + 1 - begin);
                end -= next + 1 - begin;
                dropped = true;
            } else {
                feed = next;
            }
        }
        return dropped;
    }

    // Keeps the bytes not yet taken in the connection, for its next request.
    void keepPending()
    {
        m_in.erase(0, m_pos);
        m_pos = 0;
        if (m_in.empty())
            std::string().swap(m_in); // an idle connection holds no buffer
    }

    bool is_readable() const override
    {
        if (hasBuffered() || (m_connection.ssl && SSL_pending(m_connection.ssl) > 0))
            return true;
        DiagnosticBatch::writeGathered(); // the client may keep us waiting
        return waitFor(m_connection.fd, POLLIN, m_limits.readTimeoutMs);
    }

    // Sends are bounded by the write time-out in flush().
    bool is_writable() const override { return true; }

    ssize_t read(char *ptr, size_t size) override
    {
        if (size == 0)
            return 0;
        if (!hasBuffered() && (!flush() || !fill()))
            return -1;
        const size_t n = std::min(size, m_in.size() - m_pos);
        if (!account(m_in.data() + m_pos, n))
            return -1;
        std::memcpy(ptr, m_in.data() + m_pos, n);
        m_pos += n;
        return ssize_t(n);
    }

    // A response's head and body leave together: gathered here and sent when the connection
    // next waits for the client, or once the gathered bytes grow large. A piece that makes them
    // large leaves right after them from where it lies: copying a large answer first would only
    // delay its first byte.
    ssize_t write(const char *ptr, size_t size) override
    {
        if (m_out.size() + size < kGatherLimit) {
            m_out.append(ptr, size);
            return ssize_t(size);
        }
        const bool sent = flush() && sendAll(ptr, size);
        return sent ? ssize_t(size) : -1;
    }

    bool flush()
    {
        const bool complete = sendAll(m_out.data(), m_out.size());
        m_out.clear();
        return complete;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        if (m_connection.remotePort < 0)
            addressOf(m_connection.fd, true, m_connection.remoteIp, m_connection.remotePort);
        ip = m_connection.remoteIp;
        port = m_connection.remotePort;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        if (m_connection.localPort < 0)
            addressOf(m_connection.fd, false, m_connection.localIp, m_connection.localPort);
        ip = m_connection.localIp;
        port = m_connection.localPort;
    }
    socket_t socket() const override { return m_connection.fd; }

private:
    // After an SSL call returned r without progress: true when it only has to wait for the
    // socket (noting which way), false on an error.
    bool retryLater(SSL *ssl, int r)
    {
        const int error = SSL_get_error(ssl, r);
        m_connection.wantsWrite = error == SSL_ERROR_WANT_WRITE;
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }

    // Waits until the TLS layer can go on after r, up to timeoutMs.
    // Sends size bytes at data, waiting up to the write time-out whenever the client keeps
    // the connection from taking more; true when all went out.
    bool sendAll(const char *data, size_t size)
    {
        size_t done = 0;
        SSL *ssl = m_connection.ssl;
        while (done < size) {
            const size_t left = size - done;
            if (ssl) {
                const int r = SSL_write(ssl, data + done, int(std::min<size_t>(left, 1 << 30)));
                if (r > 0) {
                    done += size_t(r);
                    continue;
                }
                if (!waitForTls(ssl, r, m_limits.writeTimeoutMs))
                    break;
            } else {
                const ssize_t n = ::send(m_connection.fd, data + done, left, MSG_NOSIGNAL);
                if (n > 0) {
                    done += size_t(n);
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    break;
                DiagnosticBatch::writeGathered(); // the client may keep us waiting
                if (!waitFor(m_connection.fd, POLLOUT, m_limits.writeTimeoutMs))
                    break;
            }
        }
        return done == size;
    }

    bool waitForTls(SSL *ssl, int r, int timeoutMs)
    {
        if (!retryLater(ssl, r))
            return false;
        const bool writing = m_connection.wantsWrite;
        m_connection.wantsWrite = false;
        DiagnosticBatch::writeGathered(); // the client may keep us waiting
        return waitFor(m_connection.fd, writing ? POLLOUT : POLLIN, timeoutMs);
    }

    // Reads the next piece of a request, waiting up to the read time-out for it.
    bool fill()
    {
        m_in.clear();
        m_pos = 0;
        m_in.resize(kReadPiece);
        SSL *ssl = m_connection.ssl;
        for (;;) {
            if (ssl) {
                const int r = SSL_read(ssl, &m_in[0], int(kReadPiece));
                if (r > 0) {
                    m_in.resize(size_t(r));
                    return true;
                }
                if (!waitForTls(ssl, r, m_limits.readTimeoutMs))
                    break;
                continue;
            }
            const ssize_t n = ::recv(m_connection.fd, &m_in[0], kReadPiece, MSG_DONTWAIT);
            if (n > 0) {
                m_in.resize(size_t(n));
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                break;
            DiagnosticBatch::writeGathered(); // the client may keep us waiting
            if (!waitFor(m_connection.fd, POLLIN, m_limits.readTimeoutMs))
                break;
        }
        m_in.clear();
        return false;
    }

    // Counts bytes handed to the parser; false once the request passes a limit, at the first
    // header line of a refused header section, and at the first byte of a chunked body that
    // breaks the chunked form.
    bool account(const char *data, size_t n)
    {
        m_requestBytes += int64_t(n);
        if (m_requestBytes > m_limits.maxRequest)
            return false;
        size_t i = 0;
        if (m_inHeader) {
            for (; i < n && m_inHeader; ++i) {
                if (m_sawLine && m_headRefused)
                    return false;
                const char c = data[i];
                if (c == '\n') {
                    if (m_lineLength == 0 && m_sawLine)
                        m_inHeader = false; // the empty line that ends the header section
                    m_sawLine = true;
                    m_lineLength = 0;
                } else if (c != '\r') {
                    ++m_lineLength;
                }
            }
            if (m_inHeader && m_requestBytes > m_limits.maxHeaderSection)
                return false;
        }
        return m_inHeader || !m_chunked || m_chunks.take(data + i, n - i);
    }

    ClientConnection &m_connection;
    std::string &m_in; // the connection's pending bytes; m_pos is where the parser is
    const ConnectionLimits &m_limits;
    size_t m_pos = 0;
    int64_t m_requestBytes = 0;
    int64_t m_lineLength = 0;
    bool m_inHeader = true;
    bool m_sawLine = false; // the request line has ended
    bool m_headRefused = false;
    bool m_chunked = false;
    ChunkedBodyCheck m_chunks;
    int64_t m_contentLength = -1;
    std::string m_out;
};

} // namespace

void closeConnectionAfterResponse()
{
    t_closeAfterResponse = true;
}

bool requestHadLongRangeHeader()
{
    return t_longRangeHeader;
}

int64_t requestContentLength()
{
    return t_contentLength;
}

template<class Base> LimitedServer<Base>::~LimitedServer()
{
    stopServing();
}

template<class Base> bool LimitedServer<Base>::startServing(size_t workers)
{
    if (m_hub)
        return true;
    SSL_CTX *tls = nullptr;
    if constexpr (std::is_same_v<Base, httplib::SSLServer>) {
        tls = this->ssl_context();
        // A connection that waits holds no TLS read or write buffers.
        SSL_CTX_set_mode(tls, SSL_MODE_RELEASE_BUFFERS);
    }
    m_hub = std::make_unique<ConnectionHub>(
        limits, tls, workers, [this](ClientConnection *connection) { serveConnection(connection); });
    if (!m_hub->start(this->svr_sock_)) {
        m_hub.reset();
        return false;
    }
    return true;
}

template<class Base> void LimitedServer<Base>::stopServing()
{
    if (m_hub) {
        m_hub->stop();
        m_hub.reset();
    }
    const socket_t sock = this->svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET)
        ::close(sock);
}

template<class Base> void LimitedServer<Base>::serveConnection(ClientConnection *connection)
{
    // The lines logged while the connection is served are written together, at the latest
    // when it goes back to the hub.
    const DiagnosticBatch diagnostics;
    LimitedStream stream(*connection, limits);
    for (;;) {
        const LimitedStream::Arrival arrival = stream.takeArrived();
        if (arrival == LimitedStream::Arrival::Failed
            || (arrival == LimitedStream::Arrival::Closed && !stream.hasBuffered())) {
            m_hub->release(connection);
            return;
        }
        if (arrival != LimitedStream::Arrival::Closed && !stream.requestReady()) {
            if (stream.hasBuffered() && connection->requestBegan == 0)
                connection->requestBegan = m_hub->now();
            stream.keepPending();
            m_hub->park(connection);
            return;
        }

        // A whole header section (or all the client will send): answer it. A body is read
        // on, waiting up to the read time-out for each piece.
        connection->requestBegan = 0;
        t_closeAfterResponse = false;
        t_longRangeHeader = stream.dropLongRangeHeaders();
        const bool acceptable = stream.startRequest();
        t_contentLength = stream.contentLength();
        const bool last = ++connection->served >= std::max<size_t>(1, limits.keepAliveMaxCount)
            || arrival == LimitedStream::Arrival::Closed || !acceptable;
        bool closed = false;
        // Range headers are answered by the listener; the library's ranges stay empty.
        bool ok
            = this->process_request(stream, last, closed, [](httplib::Request &req) { req.ranges.clear(); });
        ok = stream.flush() && ok; // an error answer too must reach the client
        if (!ok || closed || last || t_closeAfterResponse || m_hub->isStopping()) {
            m_hub->release(connection);
            return;
        }
        stream.keepPending();
        if (!stream.hasBuffered() && !stream.waitBriefly(kLingerMs)) {
            m_hub->park(connection);
            return;
        }
    }
}

template class LimitedServer<httplib::Server>;
template class LimitedServer<httplib::SSLServer>;
