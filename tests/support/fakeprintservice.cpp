#include "fakeprintservice.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Names compare case-insensitively and the first match wins; a missing header gives empty bytes,
// so a missing Content-Length reads as 0.
QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.toLower() == name.toLower())
            return header.second;
    }
    return QByteArray();
}

QList<QPair<QByteArray, QByteArray>> parseHeaderLines(const QByteArray &block)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray &line : block.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // colon > 0 skips blank lines and lines without a name before the colon.
        const int colon = trimmed.indexOf(':');
        if (colon > 0)
            headers.append({ trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed() });
    }
    return headers;
}

} // namespace

FakePrintService::Response FakePrintService::Response::success(const QString &word)
{
    return raw(
        QJsonDocument(QJsonObject { { QStringLiteral("success"), word } }).toJson(QJsonDocument::Compact));
}

FakePrintService::Response FakePrintService::Response::raw(const QByteArray &body, int status)
{
    Response response;
    response.body = body;
    response.status = status;
    return response;
}

FakePrintService::Response FakePrintService::Response::hang()
{
    Response response;
    response.kind = Kind::Hang;
    return response;
}

FakePrintService::Response FakePrintService::Response::close()
{
    Response response;
    response.kind = Kind::Close;
    return response;
}

FakePrintService::FakePrintService(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_default(Response::success(QStringLiteral("Yes")))
{
    // Registration lets Request travel through queued connections and signal spies.
    qRegisterMetaType<FakePrintService::Request>();
    connect(m_server, &QTcpServer::newConnection, this, &FakePrintService::onNewConnection);
}

FakePrintService::~FakePrintService() = default;

bool FakePrintService::start()
{
    // Port 0 lets the system choose a free port, which port() reports after a successful start.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakePrintService::port() const
{
    return m_server->serverPort();
}

void FakePrintService::queueResponse(const Response &response)
{
    m_queue.enqueue(response);
}

void FakePrintService::setDefaultResponse(const Response &response)
{
    m_default = response;
}

void FakePrintService::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            // The socket emits this signal itself, so it is deleted later rather than at once.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakePrintService::onReadyRead(QTcpSocket *socket)
{
    // The buffer outlives this call, so a request split over several reads is completed by a later
    // one.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read may hold several requests, one after another.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        const int lineEnd = head.indexOf("\r\n");
        const QList<QByteArray> requestLine = head.left(lineEnd < 0 ? head.size() : lineEnd).split(' ');
        const auto headers = parseHeaderLines(lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2));
        const int length = headerValue(headers, "Content-Length").toInt();
        // Waits for the whole body: a header block ending at 100 with length 20 needs 124 bytes
        // buffered.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        Request request;
        request.method = requestLine.value(0);
        request.path = QString::fromUtf8(requestLine.value(1));
        request.headers = headers;
        request.body = buffer.mid(headerEnd + 4, length);
        request.parts = MultipartBody::parse(request.body, headerValue(headers, "Content-Type"));
        // Removes only this request, leaving any following bytes for the next turn of the loop.
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);

        // The response is taken before the signal, so a slot that queues a response affects the
        // next request, not this one.
        const Response response = m_queue.isEmpty() ? m_default : m_queue.dequeue();
        emit requestReceived(request);
        // The socket stays open unanswered; any later request already buffered is left until more
        // bytes arrive.
        if (response.kind == Response::Kind::Hang)
            return;
        if (response.kind == Response::Kind::Close) {
            socket->abort();
            // Returns at once, so the buffer is not used after the abort.
            return;
        }
        // The reason phrase is always "Status"; only the code varies.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        answer += "Content-Type: application/json\r\nContent-Length: "
            + QByteArray::number(response.body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + response.body;
        socket->write(answer);
    }
}
