#include "connectioncrowd.h"

#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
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
        if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof(source)) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&target), sizeof(target)) != 0
            || (!prefix.isEmpty() && !sendAll(fd, prefix))) {
            ::close(fd);
            continue;
        }
        sockaddr_in local {};
        socklen_t length = sizeof(local);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
        m_connections.push_back({ fd, false, endKey(ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)) });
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
        while (!connection.closed) {
            pollfd p { connection.fd, POLLIN, 0 };
            if (::poll(&p, 1, 0) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::recv(connection.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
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
    QSet<QByteArray> sockets;
    for (const QString &name :
        QDir(fdFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fdFolder + QLatin1Char('/') + name);
        const ssize_t n = ::readlink(path.constData(), target, sizeof(target) - 1);
        const QByteArray link(target, n > 0 ? int(n) : 0);
        if (link.startsWith("socket:[") && link.endsWith(']'))
            sockets.insert(link.mid(8, link.size() - 9));
    }
    QSet<quint64> ours;
    for (const Connection &connection : m_connections)
        ours.insert(connection.end);
    // Lines of "sl local_address rem_address st ... inode": addresses as the hex of the
    // address's bytes in memory, ports in hex. The table is read in parts while other
    // connections come and go, so a line may show up twice: each socket counts once.
    QSet<QByteArray> held;
    const QList<QByteArray> lines = readFileBytes(QStringLiteral("/proc/%1/net/tcp").arg(pid)).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || !sockets.contains(fields.at(9)))
            continue;
        const QList<QByteArray> peer = fields.at(2).split(':');
        bool addressRead = false;
        bool portRead = false;
        const quint32 address = ntohl(peer.value(0).toUInt(&addressRead, 16));
        const quint16 port = quint16(peer.value(1).toUInt(&portRead, 16));
        if (addressRead && portRead && ours.contains(endKey(address, port)))
            held.insert(fields.at(9));
    }
    return int(held.size());
}

int ConnectionCrowd::openFileCount(qint64 pid)
{
    const QString folder = pid ? QStringLiteral("/proc/%1/fd").arg(pid) : QStringLiteral("/proc/self/fd");
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}
