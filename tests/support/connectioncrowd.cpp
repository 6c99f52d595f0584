/*
 * Implements ConnectionCrowd over raw Linux sockets. open() binds each socket to a chosen loopback
 * source before connecting and records both ends' addresses and ports. sendToAll() and
 * closedByServer() work those descriptors without blocking, marking a connection closed when a
 * send fails, the peer ends the stream or recv reports a hard error. heldBy() looks up each
 * connection's server-side socket by its four-part name through NETLINK_SOCK_DIAG and matches its
 * inode against the socket inodes under /proc/<pid>/fd. Once the closed flag is set, sendToAll
 * skips that connection and closedByServer counts it without polling it again.
 */
#include "connectioncrowd.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a write to a connection
// the server closed return an error instead of raising SIGPIPE, which would end the test process.
// A zero return counts as failure, so the loop cannot spin.
bool sendAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The inode of the TCP socket whose own end is (local, localPort) and whose peer is (remote,
// remotePort), asked of the kernel's socket table by its four parts (a hash look-up: no walk
// through the other sockets of the machine); 0 when there is none or it belongs to no process
// yet (still in a listening queue). diag is a NETLINK_SOCK_DIAG socket.
quint32 socketInode(int diag, quint32 local, quint16 localPort, quint32 remote, quint16 remotePort)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } question {};
    // The length covers header and request together, as the kernel expects for one whole message.
    question.header.nlmsg_len = sizeof(question);
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST;
    question.request.sdiag_family = AF_INET;
    question.request.sdiag_protocol = IPPROTO_TCP;
    // All state bits are set, so the connection is found whether it is established or closing.
    question.request.idiag_states = ~0u;
    question.request.id.idiag_src[0] = htonl(local);
    question.request.id.idiag_sport = htons(localPort);
    question.request.id.idiag_dst[0] = htonl(remote);
    question.request.id.idiag_dport = htons(remotePort);
    // With no cookie the kernel matches by addresses and ports alone.
    question.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    question.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (::send(diag, &question, sizeof(question), 0) != ssize_t(sizeof(question)))
        return 0;
    // alignas lets the start of the buffer be read as an nlmsghdr.
    alignas(nlmsghdr) char answer[1024];
    ssize_t n;
    do
        n = ::recv(diag, answer, sizeof(answer), 0);
    while (n < 0 && errno == EINTR);
    const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
    // These checks reject a short read, an error message (its type differs) and a payload too
    // small to hold an inet_diag_msg.
    if (n < ssize_t(sizeof(nlmsghdr)) || !NLMSG_OK(header, size_t(n))
        || header->nlmsg_type != SOCK_DIAG_BY_FAMILY
        || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return 0; // an error answer: no such socket
    const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
    // Without a connection of that name the kernel answers with the listening socket.
    if (found->idiag_state == TCP_LISTEN || found->id.idiag_dport != htons(remotePort)
        || found->id.idiag_dst[0] != htonl(remote))
        return 0;
    return found->idiag_inode;
}
} // namespace

ConnectionCrowd::~ConnectionCrowd()
{
    closeAll();
}

int ConnectionCrowd::open(quint16 port, int count, const QByteArray &prefix, int sourceHost)
{
    int opened = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        sockaddr_in source {};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl((127u << 24) | quint32(sourceHost & 0xffffff));
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failure on one connection closes only that socket and moves on, so the return counts
        // only connections that succeeded.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof(source)) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&target), sizeof(target)) != 0
            || (!prefix.isEmpty() && !sendAll(fd, prefix))) {
            ::close(fd);
            continue;
        }
        sockaddr_in local {};
        socklen_t length = sizeof(local);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
        // Stored in host byte order. heldBy later passes the server's side as local and this end
        // as remote.
        m_connections.push_back({ fd, false, ntohl(local.sin_addr.s_addr), ntohs(local.sin_port),
            ntohl(target.sin_addr.s_addr), port });
        ++opened;
    }
    return opened;
}

void ConnectionCrowd::sendToAll(const QByteArray &data)
{
    for (Connection &connection : m_connections) {
        if (!connection.closed && !sendAll(connection.fd, data))
            connection.closed = true;
    }
}

int ConnectionCrowd::closedByServer()
{
    int closed = 0;
    for (Connection &connection : m_connections) {
        // Drains all readable data so that an end-of-stream waiting behind it is seen. The zero
        // poll timeout never blocks.
        while (!connection.closed) {
            pollfd p { connection.fd, POLLIN, 0 };
            if (::poll(&p, 1, 0) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::recv(connection.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            // n == 0 is an orderly close. EAGAIN, EWOULDBLOCK or EINTR only mean there is nothing
            // more to read now.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                connection.closed = true;
            else if (n < 0)
                break;
        }
        closed += connection.closed ? 1 : 0;
    }
    return closed;
}

void ConnectionCrowd::closeAll()
{
    for (const Connection &connection : m_connections)
        ::close(connection.fd);
    m_connections.clear();
}

int ConnectionCrowd::heldBy(qint64 pid) const
{
    // The process's sockets, by inode.
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
    QSet<quint32> sockets;
    for (const QString &name :
        QDir(fdFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        // readlink does not add a terminator, so the buffer is zeroed and the length comes from n.
        // A failed read gives an empty link.
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fdFolder + QLatin1Char('/') + name);
        const ssize_t n = ::readlink(path.constData(), target, sizeof(target) - 1);
        const QByteArray link(target, n > 0 ? int(n) : 0);
        // A link reads socket:[12345]; mid(8, size - 9) takes 12345.
        if (link.startsWith("socket:[") && link.endsWith(']'))
            sockets.insert(link.mid(8, link.size() - 9).toUInt());
    }
    // The server's end of each connection, looked up by name: what else is open on the
    // machine costs nothing here.
    const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return -1;
    int held = 0;
    for (const Connection &connection : m_connections) {
        const quint32 inode
            = socketInode(diag, connection.peer, connection.peerPort, connection.address, connection.port);
        // Inode 0 (no such socket, or one still queued) never matches.
        if (inode != 0 && sockets.contains(inode))
            ++held;
    }
    ::close(diag);
    return held;
}

int ConnectionCrowd::openFileCount(qint64 pid)
{
    // A pid of 0 selects /proc/self, the calling process.
    const QString folder = pid ? QStringLiteral("/proc/%1/fd").arg(pid) : QStringLiteral("/proc/self/fd");
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}
