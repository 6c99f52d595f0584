#include "httplistener.h"

#include "byteranges.h"
#include "configpath.h"
#include "connection.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Header lines the HTTP library adds to a request on its own; they are not the client's.
bool isLibraryHeader(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Bytes of the request line and header section as the client sent them.
qint64 headerSectionSize(const httplib::Request &req)
{
    qint64 size = qint64(req.method.size() + req.target.size() + req.version.size()) + 4;
    for (const auto &header : req.headers) {
        if (!isLibraryHeader(header.first))
            size += qint64(header.first.size() + header.second.size()) + 4;
    }
    return size + 2;
}

bool isMultipart(const httplib::Request &req)
{
    return QByteArray::fromStdString(req.get_header_value("Content-Type")).toLower().startsWith("multipart/");
}

// A request the server will not read on from: 400, and the connection closes after it.
void refuseBadRequest(httplib::Response &res)
{
    res.status = 400;
    res.set_header("Connection", "close");
    res.set_content("400 bad request", "text/plain");
    closeConnectionAfterResponse();
}

void refuseTooLarge(httplib::Response &res)
{
    res.status = 413;
    res.set_header("Connection", "close");
    res.set_content("413 request too large", "text/plain");
}

// Answers a Range header from the whole answer in res. The library's own range handling is
// kept out (the connection loop clears its parsed ranges, and takes out headers too long to
// parse): it builds any number of parts in memory, overlapping ones included.
void answerRanges(const httplib::Request &req, httplib::Response &res)
{
    // Without validators of its own an answer cannot match an If-Range: the whole answer goes.
    if (res.status != 200 || (req.method != "GET" && req.method != "HEAD") || req.has_header("If-Range"))
        return;
    const int64_t size = int64_t(res.body.size());
    ByteRangePlan plan;
    if (requestHadLongRangeHeader())
        plan.kind = ByteRangePlan::Unsatisfiable;
    else
        plan = ByteRangePlan::forHeader(req.get_header_value("Range"), size);
    if (plan.kind == ByteRangePlan::Whole)
        return;
    if (plan.kind == ByteRangePlan::Unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.headers.erase("Content-Type");
        res.set_header("Content-Type", "text/plain");
        res.body = "416 range not satisfiable";
        return;
    }
    PartialAnswer answer = buildPartialAnswer(plan, res.body, res.get_header_value("Content-Type"));
    res.status = 206;
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", answer.contentType);
    if (!answer.contentRange.empty())
        res.set_header("Content-Range", answer.contentRange);
    res.body = std::move(answer.body);
}

} // namespace

struct HttpListener::Private
{
    HttpRequestHandler *handler = nullptr;
    QByteArray host;
    int port = 8080;
    int maxThreads = 100;
    int readTimeout = 10000;
    qint64 maxRequestSize = 16000;
    qint64 maxMultiPartSize = 1000000;
    QString sslKeyFile;
    QString sslCertFile;

    std::unique_ptr<httplib::Server> server;
    ConnectionServer *serving = nullptr; // the same object as server
    bool bound = false;
    bool secure = false;
    quint16 boundPort = 0;

    ConnectionLimits connectionLimits() const
    {
        ConnectionLimits limits;
        limits.maxHeaderSection = maxRequestSize;
        limits.maxRequest = std::max(maxRequestSize, maxMultiPartSize);
        limits.readTimeoutMs = readTimeout;
        limits.keepAliveTimeoutMs = readTimeout;
        limits.headerDeadlineMs = std::min(readTimeout, HttpListener::HeaderDeadline);
        limits.maxConnectionsPerAddress = HttpListener::MaxConnectionsPerAddress;
        return limits;
    }

    qint64 limitFor(const httplib::Request &req) const
    {
        return isMultipart(req) ? maxMultiPartSize : maxRequestSize;
    }

    // Refuses, before the body is read, a request whose header section and announced body
    // exceed its limit; bodySize: the announced length, -1 for none.
    bool refusedEarly(const httplib::Request &req, qint64 bodySize) const
    {
        const qint64 header = headerSectionSize(req);
        if (header > maxRequestSize)
            return true;
        return bodySize >= 0 && bodySize > limitFor(req) - header;
    }

    void serve(const httplib::Request &req, httplib::Response &res) const
    {
        qint64 bodySize = qint64(req.body.size());
        for (const auto &part : req.files)
            bodySize += qint64(part.second.content.size());
        if (headerSectionSize(req) + bodySize > limitFor(req)) { // chunked bodies have no length up front
            refuseTooLarge(res);
            return;
        }

        HttpRequest::HeaderList headers;
        for (const auto &header : req.headers) {
            if (!isLibraryHeader(header.first))
                headers.append(qMakePair(
                    QByteArray::fromStdString(header.first), QByteArray::fromStdString(header.second)));
        }
        HttpRequest request(QByteArray::fromStdString(req.method), QByteArray::fromStdString(req.target),
            QByteArray::fromStdString(req.version), headers, QByteArray::fromStdString(req.body),
            QHostAddress(QString::fromStdString(req.remote_addr)), secure);
        for (const auto &part : req.files) {
            request.addMultipartPart(QByteArray::fromStdString(part.first),
                QByteArray::fromStdString(part.second.filename),
                QByteArray::fromStdString(part.second.content));
        }

        // A path that decodes to a zero byte would end early wherever it is read as C text.
        if (request.getPath().contains('\0')) {
            refuseBadRequest(res);
            return;
        }

        HttpResponse response;
        handler->service(request, response);

        res.status = response.getStatusCode();
        bool typed = false;
        for (const auto &header : response.getHeaders()) {
            if (header.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                typed = true;
            res.set_header(header.first.toStdString(), header.second.toStdString());
        }
        // Without this the library would call the body text/plain; an empty type lets the
        // browser decide, as for a response that names none.
        if (!typed)
            res.set_header("Content-Type", "");
        for (const HttpCookie &cookie : response.getCookies())
            res.set_header("Set-Cookie", cookie.toByteArray().toStdString());
        res.body = response.getBody().toStdString();
        if (req.has_header("Range") || requestHadLongRangeHeader())
            answerRanges(req, res);
    }
};

HttpListener::HttpListener(const QSettings *settings, HttpRequestHandler *requestHandler, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->handler = requestHandler;
    d->host = settings->value(QStringLiteral("host")).toString().toLatin1();
    d->port = settings->value(QStringLiteral("port"), 8080).toInt();
    d->maxThreads = std::max(1, settings->value(QStringLiteral("maxThreads"), 100).toInt());
    d->readTimeout = std::max(1, settings->value(QStringLiteral("readTimeout"), 10000).toInt());
    d->maxRequestSize = settings->value(QStringLiteral("maxRequestSize"), 16000).toLongLong();
    d->maxMultiPartSize = settings->value(QStringLiteral("maxMultiPartSize"), 1000000).toLongLong();
    d->sslKeyFile = configRelativePath(settings, settings->value(QStringLiteral("sslKeyFile")).toString());
    d->sslCertFile = configRelativePath(settings, settings->value(QStringLiteral("sslCertFile")).toString());
    // minThreads and cleanupInterval tune a growing and shrinking pool; this pool has a fixed size.
    listen();
}

HttpListener::~HttpListener()
{
    close();
}

bool HttpListener::listen()
{
    if (d->bound)
        return true;
    if (!d->handler) {
        qCritical("HttpListener: No request handler");
        return false;
    }

    // A client that goes away while its answer is being written must cost the server nothing
    // more than that connection: TLS writes through write(2), which would raise SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);

    if (!d->sslKeyFile.isEmpty() && !d->sslCertFile.isEmpty()) {
        auto server = std::make_unique<LimitedServer<httplib::SSLServer>>(
            QFile::encodeName(d->sslCertFile).constData(), QFile::encodeName(d->sslKeyFile).constData());
        if (!server->is_valid()) {
            // Never fall back to plain HTTP when TLS was asked for.
            qCritical("HttpListener: Cannot load SSL certificate %s or key %s", qPrintable(d->sslCertFile),
                qPrintable(d->sslKeyFile));
            return false;
        }
        SSL_CTX_set_min_proto_version(server->ssl_context(), TLS1_2_VERSION);
        server->limits = d->connectionLimits();
        d->serving = server.get();
        d->server = std::move(server);
        d->secure = true;
    } else {
        auto server = std::make_unique<LimitedServer<httplib::Server>>();
        server->limits = d->connectionLimits();
        d->serving = server.get();
        d->server = std::move(server);
        d->secure = false;
    }

    httplib::Server &server = *d->server;
    // Time-outs, keep-alive and the byte limits are enforced by the connection loop (connection.h).
    server.set_payload_max_length(size_t(std::max(d->maxRequestSize, d->maxMultiPartSize)));
    // The Keep-Alive header the library writes promises what the connection loop keeps.
    const ConnectionLimits limits = d->connectionLimits();
    server.set_keep_alive_timeout(time_t(limits.keepAliveTimeoutMs / 1000));
    server.set_keep_alive_max_count(limits.keepAliveMaxCount);
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            // After a malformed or oversized request the rest of the connection's bytes mean nothing.
            if (res.status == 400 || res.status == 408 || res.status == 413 || res.status == 414
                || res.status == 431) {
                if (!res.has_header("Connection"))
                    res.set_header("Connection", "close");
                closeConnectionAfterResponse();
            }
            return httplib::Server::HandlerResponse::Unhandled;
        }));

    // Only SO_REUSEADDR: a second server must not be able to share the port (SO_REUSEPORT).
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    Private *priv = d.get();
    server.set_pre_routing_handler([priv](const httplib::Request &req, httplib::Response &res) {
        // Before any of the body is read; a request whose body's end is in doubt never came
        // this far (RequestHead).
        if (priv->refusedEarly(req, requestContentLength())) {
            refuseTooLarge(res);
            return httplib::Server::HandlerResponse::Handled;
        }
        // A request without a body is complete here: serve it at once rather than through
        // the library's pattern matching.
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            priv->serve(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto handle
        = [priv](const httplib::Request &req, httplib::Response &res) { priv->serve(req, res); };
    // Every path, whatever bytes it decodes to, goes to the one handler.
    const std::string any = "[\\s\\S]*";
    server.Get(any, handle);
    server.Post(any, handle);
    server.Put(any, handle);
    server.Patch(any, handle);
    server.Delete(any, handle);
    server.Options(any, handle);

    const std::string host = d->host.isEmpty() ? std::string("0.0.0.0") : d->host.toStdString();
    errno = 0;
    bool ok = false;
    if (d->port == 0) {
        const int port = server.bind_to_any_port(host);
        ok = port > 0;
        d->boundPort = ok ? quint16(port) : 0;
    } else {
        ok = server.bind_to_port(host, d->port);
        d->boundPort = ok ? quint16(d->port) : 0;
    }
    if (!ok) {
        const int error = errno;
        qCritical("HttpListener: Cannot bind on port %i: %s", d->port,
            error ? std::strerror(error) : "address not available");
        d->server.reset();
        return false;
    }
    d->bound = true;
    qDebug("HttpListener: Listening on port %i", int(d->boundPort));
    // Accepting starts with the event loop, so requests find the whole program built.
    QMetaObject::invokeMethod(this, "startServing", Qt::QueuedConnection);
    return true;
}

void HttpListener::startServing()
{
    if (d->bound && !d->serving->startServing(size_t(d->maxThreads)))
        qCritical("HttpListener: Cannot start serving on port %i", int(d->boundPort));
}

void HttpListener::close()
{
    if (!d->server)
        return;
    d->serving->stopServing();
    d->serving = nullptr;
    d->server.reset();
    d->bound = false;
    d->boundPort = 0;
}

bool HttpListener::isListening() const
{
    return d->bound;
}

bool HttpListener::isSecure() const
{
    return d->secure;
}

quint16 HttpListener::serverPort() const
{
    return d->boundPort;
}
