#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslCertificate>

// A deliberately plain HTTP client for tests: it sends exactly the bytes it is given
// (malformed ones included) and reads one response, or notices that the server closed.
struct RawHttpReply
{
    bool connected = false; // the connection was made (and, with TLS, the handshake done)
    bool complete = false; // a whole response (head and announced body) arrived
    bool closed = false; // the server closed the connection
    int status = 0;
    QByteArray head; // status line and headers
    QByteArray body;

    // First header of that name (case-insensitive); every one for headers().
    QByteArray header(const QByteArray &name) const;
    QList<QByteArray> headers(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// Sends request to 127.0.0.1:port and reads until one response is complete, the server
// closes or waitMs passes. With caCertificates set the connection is TLS, trusting them;
// with source set the connection comes from that local address.
RawHttpReply rawHttpExchange(quint16 port, const QByteArray &request, int waitMs = 5000,
    const QList<QSslCertificate> &caCertificates = {}, const QHostAddress &source = QHostAddress());

// The same exchange with a server that runs on this thread's event loop: made from a thread of
// its own while this thread goes on handling events.
RawHttpReply rawHttpExchangeWhileServing(quint16 port, const QByteArray &request, int waitMs = 5000,
    const QList<QSslCertificate> &caCertificates = {});

// Sends request and reads until the server closes the connection; true when it did within
// waitMs (whatever it answered before).
bool rawHttpServerCloses(quint16 port, const QByteArray &request, int waitMs = 5000);

// A request with Host and, when there is a body, Content-Length added.
QByteArray rawHttpRequest(const QByteArray &method, const QByteArray &target,
    const QList<QPair<QByteArray, QByteArray>> &headers = {}, const QByteArray &body = QByteArray());
