/*
 * Serves canned HTTP answers on a loopback port: each complete request on any connection is
 * counted and answered with the one status and JSON body last set, over a kept-alive connection,
 * or the connection is cut when the status is 0.
 */
#include "cannedhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

CannedHttpServer::CannedHttpServer()
{
    // Port 0 lets the system choose a free port; failing to listen ends the process.
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("the canned HTTP server cannot listen on the loopback address");
}

void CannedHttpServer::setAnswer(int status, const QByteArray &body)
{
    // Statuses from 1 to 199 are raised to 200, so 100 becomes 200; 0 and 404 stay as given.
    m_status = status > 0 && status < 200 ? 200 : status;
    m_body = body;
}

void CannedHttpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
}

void CannedHttpServer::readRequests(QTcpSocket *socket)
{
    // Acknowledged at once: a client that sends its headers and body in two writes waits for
    // the acknowledgement of the first (Nagle), which a delayed one would hold back 40 ms.
    const int quick = 1;
    setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
    // The buffer collects each socket's bytes until whole requests are in.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qint64 length = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
            const int colon = line.indexOf(':');
            // Header names match in any case; without Content-Length the body counts as empty.
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // Headers ending at 50 with a length of 10 need 64 bytes before an answer.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        buffer.remove(0, int(headerEnd + 4 + length));
        ++m_answered;
        // Status 0 closes the socket without a reply.
        if (m_status == 0) {
            socket->abort();
            return;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + " Canned\r\n"
            + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(m_body.size())
            + "\r\nConnection: keep-alive\r\n\r\n" + m_body;
        socket->write(answer);
    }
}
