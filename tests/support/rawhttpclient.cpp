/*
 * Sends raw bytes to a local HTTP server and reads back one response, over TLS that trusts the
 * given CA certificates when some are given, and from a bound source address when one is given.
 * rawHttpExchange keeps adding received bytes to a buffer and passes the whole buffer to
 * parseResponse after each read; parseResponse fills the RawHttpReply, whose header lookups scan
 * its head. rawHttpExchangeWhileServing runs that same exchange on a thread of its own so this
 * thread's event loop can serve it. rawHttpServerCloses only waits for the peer to drop the
 * connection, and rawHttpRequest builds request bytes for any of them.
 */
#include "rawhttpclient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#include <memory>

QByteArray RawHttpReply::header(const QByteArray &name) const
{
    const QList<QByteArray> all = headers(name);
    return all.isEmpty() ? QByteArray() : all.first();
}

QList<QByteArray> RawHttpReply::headers(const QByteArray &name) const
{
    QList<QByteArray> values;
    const QList<QByteArray> lines = head.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            values.append(line.mid(colon + 1).trimmed());
    }
    return values;
}

bool RawHttpReply::hasHeader(const QByteArray &name) const
{
    return !headers(name).isEmpty();
}

namespace {
// True once buffer holds a whole response; fills reply's head, status and body.
bool parseResponse(const QByteArray &buffer, RawHttpReply &reply)
{
    // Until the blank line after the headers has arrived, nothing is filled in and the caller
    // keeps reading.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    reply.head = buffer.left(end);
    // The status is the second space-separated word of the first line: "HTTP/1.1 404 Not Found"
    // gives 404, and a line without a space gives 0.
    const QList<QByteArray> statusLine = reply.head.left(reply.head.indexOf('\r')).split(' ');
    reply.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    reply.body = buffer.mid(end + 4);
    bool ok = false;
    const int length = reply.header("Content-Length").toInt(&ok);
    if (!ok)
        return false; // read until the server closes
    if (reply.body.size() < length)
        return false;
    // With "Content-Length: 2" and "hiX" after the head, the body becomes "hi"; any bytes of a
    // following response are dropped.
    reply.body.truncate(length);
    return true;
}
} // namespace

RawHttpReply rawHttpExchange(quint16 port, const QByteArray &request, int waitMs,
    const QList<QSslCertificate> &caCertificates, const QHostAddress &source)
{
    RawHttpReply reply;
    QSslSocket socket;
    // One deadline covers the connect, the handshake and every read, so waitMs bounds the whole
    // exchange.
    const QDeadlineTimer deadline(waitMs);
    if (!source.isNull() && !socket.bind(source))
        return reply;
    if (caCertificates.isEmpty()) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(int(deadline.remainingTime())))
            return reply;
    } else {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(caCertificates);
        socket.setSslConfiguration(config);
        socket.setPeerVerifyName(QStringLiteral("127.0.0.1"));
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForEncrypted(int(deadline.remainingTime())))
            return reply;
    }
    reply.connected = true;
    socket.write(request);
    QByteArray buffer;
    while (!deadline.hasExpired()) {
        // A failed wait is either the timeout, which the loop condition then ends, or the peer
        // closing; after a close, bytes still buffered are kept before leaving the loop.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                buffer += socket.readAll();
                reply.closed = true;
                break;
            }
            continue;
        }
        buffer += socket.readAll();
        if (parseResponse(buffer, reply)) {
            reply.complete = true;
            return reply;
        }
    }
    // A reply that ran out of time or ended with a close still gets whatever head and partial body
    // arrived, with complete left false.
    parseResponse(buffer, reply);
    return reply;
}

RawHttpReply rawHttpExchangeWhileServing(
    quint16 port, const QByteArray &request, int waitMs, const QList<QSslCertificate> &caCertificates)
{
    RawHttpReply reply;
    // The lambda writes reply by reference from the other thread; reply is read here only after
    // wait() below.
    std::unique_ptr<QThread> exchange(
        QThread::create([&] { reply = rawHttpExchange(port, request, waitMs, caCertificates); }));
    QEventLoop loop;
    QObject::connect(exchange.get(), &QThread::finished, &loop, &QEventLoop::quit);
    exchange->start();
    // The loop keeps serving events on this thread until the exchange thread's finished signal
    // quits it; wait() then ensures the thread has ended before the unique_ptr destroys it.
    loop.exec();
    exchange->wait();
    return reply;
}

bool rawHttpServerCloses(quint16 port, const QByteArray &request, int waitMs)
{
    QTcpSocket socket;
    const QDeadlineTimer deadline(waitMs);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(request);
    while (!deadline.hasExpired()) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            return true;
        // Pending request bytes are flushed first; after that, whatever the server sends is read
        // and dropped, because only the close matters.
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(deadline.remainingTime()));
        else
            socket.waitForReadyRead(int(deadline.remainingTime()));
        socket.readAll();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}

QByteArray rawHttpRequest(const QByteArray &method, const QByteArray &target,
    const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &header : headers)
        out += header.first + ": " + header.second + "\r\n";
    // Caller headers come before it, and it is added only for a non-empty body: ("POST", "/a", {},
    // "xy") ends with "Content-Length: 2\r\n\r\nxy".
    if (!body.isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}
