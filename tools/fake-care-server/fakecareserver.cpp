/*
 * A small HTTPS server for tests, built on QTcpServer. Listener hands each accepted descriptor to
 * onIncoming, which wraps it in a QSslSocket and keeps a Connection (byte buffer, answering flag)
 * in m_open. Incoming bytes collect in the buffer. processBuffer calls takeRequest until it
 * returns false, and each call parses one request, records it under a serial, asks responseFor and
 * answers at once, later or never. answer writes the reply and uses the serial to store status and
 * body on the recorded copy. While answering is set, no further request is taken from that
 * connection.
 */
#include "fakecareserver.h"

#include "testcertificates.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// The names put on the certificate of a normal server.
const QStringList kServerNames = { QStringLiteral("127.0.0.1"), QStringLiteral("localhost") };

// The largest header section and body read; a request beyond either is refused.
constexpr int kMaxHeaderSection = 64 * 1024;
constexpr qint64 kMaxBody = 64 * 1024 * 1024;

// The body length that the values of a request's Content-Length lines give: every value a plain
// decimal number of at most kMaxBody, all the same; 0 without any; -1 for any other.
qint64 contentLength(const QList<QByteArray> &values)
{
    qint64 length = 0;
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray &value = values.at(i);
        // Nine digits already exceed kMaxBody (100000000 > 67108864), so this only stops long
        // strings before conversion; "67108865" passes here and fails below.
        if (value.isEmpty() || value.size() > 9)
            return -1;
        for (const char c : value) {
            if (c < '0' || c > '9')
                return -1;
        }
        const qint64 n = value.toLongLong();
        // Repeated lines must agree: "10" and "10" give 10, "10" and "12" give -1. With no lines
        // the loop never runs and the result is 0.
        if (n > kMaxBody || (i > 0 && n != length))
            return -1;
        length = n;
    }
    return length;
}

TestCertificates &trustedAuthority()
{
    // A function-local static, made on first use: caFile and every Trusted or WrongHost server of
    // the process share this one authority.
    static TestCertificates authority(QStringLiteral("Vardeon Test CA"));
    return authority;
}

TestCertificates &untrustedAuthority()
{
    // A second authority whose certificate this code never writes out, so its certificates do not
    // chain to caFile.
    static TestCertificates authority(QStringLiteral("Unknown Test CA"));
    return authority;
}

FakeCareServer::Items decodeForm(const QByteArray &encoded)
{
    FakeCareServer::Items items;
    if (encoded.isEmpty())
        return items;
    for (QByteArray part : encoded.split('&')) {
        // Plus signs are turned into blanks before percent-decoding, so "%2B" still decodes to
        // "+". "a=1&b" gives ("a","1") and ("b",""), and an empty part from "&&" gives ("","").
        part.replace('+', ' ');
        const int eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({ QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
            QString::fromUtf8(QByteArray::fromPercentEncoding(value)) });
    }
    return items;
}

QString itemValue(const FakeCareServer::Items &items, const QString &key)
{
    // First match wins; a missing key gives a null QString.
    for (const auto &item : items)
        if (item.first == key)
            return item.second;
    return QString();
}

// Gives the status line's text and the default body of httpError and refuse; any status not listed
// gets "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

class FakeCareServer::Listener : public QTcpServer
{
public:
    explicit Listener(std::function<void(qintptr)> onIncoming)
        : m_onIncoming(std::move(onIncoming))
    {
    }

protected:
    // Overriding this hands over the raw descriptor, so the socket can be made a QSslSocket
    // instead of the plain QTcpSocket the base class would queue.
    void incomingConnection(qintptr descriptor) override { m_onIncoming(descriptor); }

private:
    std::function<void(qintptr)> m_onIncoming;
};

// ---- Request -------------------------------------------------------------------------------

QByteArray FakeCareServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

bool FakeCareServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString FakeCareServer::Request::queryItem(const QString &key) const
{
    return itemValue(queryItems, key);
}

QString FakeCareServer::Request::bodyItem(const QString &key) const
{
    return itemValue(bodyItems, key);
}

bool FakeCareServer::Request::answeredYes() const
{
    // answerStatus is set only by answer() after a full reply, so a cut, hanging or still-delayed
    // answer gives false. So does the copy passed in requestReceived, which is emitted before any
    // answer.
    return answerStatus >= 200 && answerStatus <= 299
        && QJsonDocument::fromJson(answerBody).object().value(QStringLiteral("success")).toString()
        == QLatin1String("yes");
}

// ---- Response ------------------------------------------------------------------------------

FakeCareServer::Response FakeCareServer::Response::envelope(
    const QString &success, const QString &message, const QJsonObject &data)
{
    return json(QJsonObject { { QStringLiteral("success"), success }, { QStringLiteral("message"), message },
        { QStringLiteral("responseData"), data } });
}

FakeCareServer::Response FakeCareServer::Response::accepted(const QJsonObject &data, const QString &message)
{
    return envelope(QStringLiteral("yes"), message, data);
}

FakeCareServer::Response FakeCareServer::Response::refused(const QString &message)
{
    return envelope(QStringLiteral("no"), message);
}

FakeCareServer::Response FakeCareServer::Response::json(const QJsonObject &object)
{
    Response r;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

FakeCareServer::Response FakeCareServer::Response::raw(const QByteArray &body, const QByteArray &contentType)
{
    Response r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeCareServer::Response FakeCareServer::Response::httpError(int status, const QByteArray &body)
{
    // A null body is replaced by the reason phrase: httpError(404) sends "Not Found" as
    // text/plain. An empty but non-null body stays empty.
    Response r = raw(body.isNull() ? reasonPhrase(status) : body);
    r.status = status;
    return r;
}

FakeCareServer::Response FakeCareServer::Response::file(const QByteArray &content)
{
    return raw(content, "application/octet-stream");
}

FakeCareServer::Response FakeCareServer::Response::redirect(const QByteArray &location, int status)
{
    Response r = raw(QByteArray());
    r.status = status;
    r.extraHeaders.append({ "Location", location });
    return r;
}

FakeCareServer::Response FakeCareServer::Response::hanging()
{
    Response r;
    r.hang = true;
    return r;
}

FakeCareServer::Response FakeCareServer::Response::cut(const QByteArray &body)
{
    // Built on file(), so the announced type is application/octet-stream.
    Response r = file(body);
    r.cutMidBody = true;
    return r;
}

FakeCareServer::Response FakeCareServer::Response::delayed(int ms) const
{
    // A copy, so status, body and other flags are kept.
    Response r = *this;
    r.delayMs = ms;
    return r;
}

// ---- Server --------------------------------------------------------------------------------

FakeCareServer::FakeCareServer(QObject *parent)
    : QObject(parent)
    , m_default(Response::accepted())
{
    // Registered so Request can travel through queued signal connections.
    qRegisterMetaType<FakeCareServer::Request>("FakeCareServer::Request");
}

FakeCareServer::~FakeCareServer()
{
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        // Disconnecting first keeps the disconnected handler, which removes entries from m_open,
        // from running while m_open is being iterated.
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.key();
    }
    delete m_listener;
}

QString FakeCareServer::caFile()
{
    // The folder lives until the process ends. The file is written once, and if that fails every
    // later call returns an empty string.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vardeon-fake-ca-XXXXXX"));
    static const QString path = folder.path() + QStringLiteral("/test-ca.pem");
    static const bool written = trustedAuthority().writeAuthorityPem(path);
    return written ? path : QString();
}

bool FakeCareServer::start(Certificate certificate)
{
    // A second start is a no-op that reports success, whatever certificate is asked for.
    if (m_listener)
        return true;
    const QString ca = caFile();
    if (ca.isEmpty())
        return false;
    // Set before the certificate is issued, so it stays set even if issuing fails below.
    qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(ca));

    TestCertificates::Identity identity;
    switch (certificate) {
    case Certificate::Trusted:
        identity = trustedAuthority().issue(kServerNames);
        break;
    case Certificate::UntrustedAuthority:
        identity = untrustedAuthority().issue(kServerNames);
        break;
    case Certificate::WrongHost:
        identity = trustedAuthority().issue({ QStringLiteral("other-host.invalid") });
        break;
    }
    if (identity.isNull())
        return false;
    // Kept as PEM so each new socket can build its own certificate and key objects.
    m_certificatePem = identity.certificate.toPem();
    m_keyPem = identity.key.toPem();
    m_keyAlgorithm = identity.key.algorithm();
    // Port 0 lets the system pick a free port; port() reports it.
    return listen(0);
}

bool FakeCareServer::start(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    if (m_listener)
        return true;
    if (certificate.isNull() || key.isNull())
        return false;
    m_certificatePem = certificate.toPem();
    m_keyPem = key.toPem();
    m_keyAlgorithm = key.algorithm();
    return listen(port);
}

bool FakeCareServer::listen(quint16 port)
{
    // Not parented; it is deleted here on failure or in the destructor.
    m_listener = new Listener([this](qintptr d) { onIncoming(d); });
    if (!m_listener->listen(QHostAddress::LocalHost, port)) {
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    return true;
}

quint16 FakeCareServer::port() const
{
    // 0 while not listening, so url() then names port 0.
    return m_listener ? m_listener->serverPort() : 0;
}

QUrl FakeCareServer::url(const QString &path) const
{
    // path is appended as given, with no encoding.
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeCareServer::setResponse(const QString &action, const Response &response)
{
    m_actionResponses.insert(action, response);
}

void FakeCareServer::queueResponse(const QString &action, const Response &response)
{
    // operator[] creates the queue for a new action.
    m_queuedResponses[action].enqueue(response);
}

void FakeCareServer::setPathResponse(const QString &path, const Response &response)
{
    m_pathResponses.insert(path, response);
}

void FakeCareServer::setFile(const QString &path, const QByteArray &content)
{
    setPathResponse(path, Response::file(content));
}

void FakeCareServer::setDefaultResponse(const Response &response)
{
    m_default = response;
}

void FakeCareServer::clearResponses()
{
    m_actionResponses.clear();
    m_queuedResponses.clear();
    m_pathResponses.clear();
    // Back to the same default as the constructor.
    m_default = Response::accepted();
}

QList<FakeCareServer::Request> FakeCareServer::requestsFor(const QString &action) const
{
    QList<Request> result;
    for (const Request &r : m_requests)
        if (r.action == action)
            result.append(r);
    return result;
}

void FakeCareServer::onIncoming(qintptr descriptor)
{
    // Parented to the server. It is deleted either by deleteLater once it disconnects or directly
    // in the destructor.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Counted before the handshake, so rejected handshakes count too.
    ++m_connections;
    socket->setLocalCertificate(QSslCertificate(m_certificatePem, QSsl::Pem));
    socket->setPrivateKey(QSslKey(m_keyPem, m_keyAlgorithm, QSsl::Pem, QSsl::PrivateKey));
    // The server asks for no client certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_open.insert(socket, Connection { socket, {}, false });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        m_open.remove(socket);
        socket->deleteLater();
    });
    // A client that rejects our certificate just drops the connection; nothing to do here.
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket, [] {});
    socket->startServerEncryption();
}

void FakeCareServer::onReadyRead(QSslSocket *socket)
{
    auto it = m_open.find(socket);
    if (it == m_open.end())
        return;
    it->buffer.append(socket->readAll());
    processBuffer(socket);
}

void FakeCareServer::processBuffer(QSslSocket *socket)
{
    // One request after another, as long as whole ones wait (several may come at once).
    while (takeRequest(socket)) { }
}

void FakeCareServer::refuse(QSslSocket *socket)
{
    auto it = m_open.find(socket);
    it->answering = true; // nothing more is read from the connection
    it->buffer.clear();
    const QByteArray text = reasonPhrase(400);
    socket->write("HTTP/1.1 400 " + text + "\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    socket->disconnectFromHost();
}

bool FakeCareServer::takeRequest(QSslSocket *socket)
{
    auto it = m_open.find(socket);
    if (it == m_open.end() || it->answering)
        return false;
    QByteArray &buffer = it->buffer;
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    // With no blank line yet, it waits for more bytes unless the buffer already holds over 64 KiB;
    // a terminator found past that limit is refused as well.
    if (headerEnd < 0 || headerEnd > kMaxHeaderSection) {
        if (headerEnd > kMaxHeaderSection || buffer.size() > kMaxHeaderSection)
            refuse(socket);
        return false;
    }
    // Splitting on LF and trimming each line drops the CR of CRLF endings.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    // value() turns a missing method or target into an empty array instead of failing.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const int q = target.indexOf('?');
    // The path is percent-decoded; the query stays raw until decodeForm.
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? target : target.left(q)));
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    QList<QByteArray> lengths;
    bool transferCoded = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({ name, value });
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            lengths.append(value);
        // Any Transfer-Encoding header counts, whatever its value.
        transferCoded = transferCoded || name.compare("transfer-encoding", Qt::CaseInsensitive) == 0;
    }
    // A body whose end is not a plain length is not read: what follows it could be taken for
    // the next request.
    const qint64 length = contentLength(lengths);
    if (length < 0 || transferCoded) {
        refuse(socket);
        return false;
    }
    // For example, a header ending at index 100 with length 20 needs 124 buffered bytes before the
    // request is taken.
    const int total = headerEnd + 4 + int(length);
    if (buffer.size() < total)
        return false;
    request.body = buffer.mid(headerEnd + 4, int(length));
    // Bytes past this request stay in the buffer for the next, pipelined one.
    buffer.remove(0, total);

    request.queryItems = decodeForm(request.rawQuery);
    const QByteArray contentType = request.header("content-type");
    // A body with another content type, such as JSON, gets no bodyItems.
    if (!request.body.isEmpty()
        && (contentType.isEmpty() || contentType.startsWith("application/x-www-form-urlencoded")))
        request.bodyItems = decodeForm(request.body);
    // Any query decides: a query without "action" gives an empty action even if the body has one.
    request.action = request.rawQuery.isEmpty() ? request.bodyItem(QStringLiteral("action"))
                                                : request.queryItem(QStringLiteral("action"));
    // Counts every request, recorded or not. The serial still finds the recorded copy after
    // clearRequests has shifted positions, and finds nothing once that copy is gone.
    const quint64 serial = ++m_received;
    if (m_recordRequests) {
        m_requests.append(request);
        m_serials.append(serial);
    }
    emit requestReceived(request);

    const Response response = responseFor(request);
    // Slots of requestReceived and an overriding responseFor run before this point and may let the
    // connection go, so the entry is looked up again instead of being reused.
    it = m_open.find(socket);
    if (it == m_open.end())
        return false;
    if (response.hang) {
        it->answering = true; // stays silent for good
        return false;
    }
    if (response.delayMs > 0) {
        // Blocks further requests on this connection until the delayed answer goes out, which
        // keeps answers in request order.
        it->answering = true;
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response, serial] {
            // The QPointer covers a socket already deleted; the m_open check covers one that
            // disconnected but is not yet deleted.
            if (!guard || !m_open.contains(guard))
                return;
            m_open[guard].answering = false;
            answer(guard, response, serial);
            processBuffer(guard); // a pipelined request may already be waiting
        });
        return false;
    }
    answer(socket, response, serial);
    // After a cut the connection is closing, so the loop stops and any buffered bytes stay unread.
    return !response.cutMidBody;
}

FakeCareServer::Response FakeCareServer::responseFor(const Request &request)
{
    // An exact path wins over everything, even over a queued answer for the action. An empty queue
    // falls through to the fixed answer.
    if (m_pathResponses.contains(request.path))
        return m_pathResponses.value(request.path);
    auto queued = m_queuedResponses.find(request.action);
    if (queued != m_queuedResponses.end() && !queued->isEmpty())
        return queued->dequeue();
    if (m_actionResponses.contains(request.action))
        return m_actionResponses.value(request.action);
    return m_default;
}

void FakeCareServer::answer(QSslSocket *socket, const Response &response, quint64 serial)
{
    QByteArray out
        = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    // The full length is announced even for a cut answer, so the client sees the body end early.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &h : response.extraHeaders)
        out += h.first + ": " + h.second + "\r\n";
    out += response.cutMidBody ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (response.cutMidBody) {
        // An 11-byte body sends 5 bytes. The recorded request keeps status 0 because the code
        // below is never reached.
        out += response.body.left(response.body.size() / 2);
        socket->write(out);
        socket->disconnectFromHost(); // after the half body has gone out
        return;
    }
    out += response.body;
    socket->write(out);
    // Gives -1 when the request was not recorded or has been cleared; then nothing is stored.
    const int index = m_serials.indexOf(serial);
    if (index >= 0) {
        m_requests[index].answerStatus = response.status;
        m_requests[index].answerBody = response.body;
    }
}
