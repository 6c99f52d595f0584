#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// Many plain TCP connections to one port on 127.0.0.1, for tests of a server among idle or
// slow clients. Each connection may come from its own loopback source address (127.0.0.n),
// so a server's limit per client address can be met or kept clear of. Closes every
// connection when it goes.
class ConnectionCrowd
{
public:
    ConnectionCrowd() = default;
    ConnectionCrowd(const ConnectionCrowd &) = delete;
    ConnectionCrowd &operator=(const ConnectionCrowd &) = delete;
    ~ConnectionCrowd();

    // Opens count connections from 127.0.0.<sourceHost>, each sending prefix (nothing when it
    // is empty); returns how many connected.
    int open(quint16 port, int count, const QByteArray &prefix = QByteArray(), int sourceHost = 1);
    // Sends data on every connection the server has not closed.
    void sendToAll(const QByteArray &data);
    // How many connections the server has closed so far; reads and drops anything it sent.
    int closedByServer();
    int size() const { return int(m_connections.size()); }
    void closeAll();

    // How many of the connections process pid has accepted and holds open (the kernel's socket
    // at the server's end of each, among the process's sockets in /proc); those still in its
    // listening queue are not counted. -1 when the kernel's socket table cannot be asked.
    int heldBy(qint64 pid) const;

    // Open file descriptors of a process (0: this one), from /proc.
    static int openFileCount(qint64 pid = 0);

private:
    struct Connection
    {
        int fd = -1;
        bool closed = false;
        // This end's and the server's address and port.
        quint32 address = 0;
        quint16 port = 0;
        quint32 peer = 0;
        quint16 peerPort = 0;
    };
    std::vector<Connection> m_connections;
};
