#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QSsl>
#include <QString>
#include <QUrl>

class QSslCertificate;
class QSslKey;
class QSslSocket;

// A stand-in for the care server: a real HTTPS server on 127.0.0.1 with a certificate made at
// run time. It records every request and answers from scripted responses, routed first by
// exact path (files for the downloader), then by the "action" item (query, or body when the
// request has no query), then with the default response. A request whose header section passes
// 64 KiB, whose body length is not a plain decimal number of at most 64 MiB, or whose body
// comes in a transfer coding is answered 400 and its connection closed; it is not recorded.
//
// start() writes the test authority's certificate to caFile() and points VARDEON_EXTRA_CA_FILE
// at it, so code under test trusts the server without any verification being switched off.
// start(certificate, key, port) serves with a given identity instead and leaves the
// environment alone (the demo care server, whose authority lives in files of its own).
class FakeCareServer : public QObject
{
    Q_OBJECT
public:
    using Items = QList<QPair<QString, QString>>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QString path;
        QByteArray rawQuery; // as it came on the request line, still percent-encoded
        Items queryItems; // decoded as a form decoder would ("+" is a blank)
        Headers headers; // as sent, in order
        QByteArray body; // raw
        Items bodyItems; // decoded form body (empty unless the body is a form)
        QString action;
        // The answer that went out in full; status 0 while none did (not yet, never because the
        // client went away first, or only a cut one).
        int answerStatus = 0;
        QByteArray answerBody;

        QByteArray header(const QByteArray &name) const; // first match, name case-insensitive
        bool hasHeader(const QByteArray &name) const;
        QString queryItem(const QString &key) const;
        QString bodyItem(const QString &key) const;
        // True once a whole 2xx answer with "success": "yes" went out: the order was accepted.
        bool answeredYes() const;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        Headers extraHeaders;
        int delayMs = 0; // answer after this long
        bool hang = false; // never answer; the connection stays open
        bool cutMidBody = false; // announce the whole body, send half of it, close the connection

        // {"success": success, "message": message, "responseData": data}
        static Response envelope(const QString &success, const QString &message = QString(),
            const QJsonObject &data = QJsonObject());
        static Response accepted(
            const QJsonObject &data = QJsonObject(), const QString &message = QStringLiteral("OK"));
        static Response refused(const QString &message = QStringLiteral("Refused"));
        static Response json(const QJsonObject &object);
        static Response raw(const QByteArray &body, const QByteArray &contentType = "text/plain");
        static Response httpError(int status, const QByteArray &body = QByteArray());
        static Response file(const QByteArray &content);
        static Response redirect(const QByteArray &location, int status = 302);
        static Response hanging();
        static Response cut(const QByteArray &body);
        Response delayed(int ms) const;
    };

    enum class Certificate {
        Trusted, // signed by the authority in caFile(), names 127.0.0.1 and localhost
        UntrustedAuthority, // right names, signed by an authority nobody trusts
        WrongHost, // trusted authority, but issued for another host name
    };

    explicit FakeCareServer(QObject *parent = nullptr);
    ~FakeCareServer() override;

    bool start(Certificate certificate = Certificate::Trusted);
    // Listens on 127.0.0.1:port (0: a free port) with the given certificate and private key.
    bool start(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    quint16 port() const;
    // "https://127.0.0.1:<port><path>"
    QUrl url(const QString &path = QStringLiteral("/api/index.php")) const;
    // PEM file of the trusted test authority (the same for every server of the process).
    static QString caFile();

    // Scripted answers. A queued one-shot answer for an action wins over the fixed one.
    void setResponse(const QString &action, const Response &response);
    void queueResponse(const QString &action, const Response &response);
    void setPathResponse(const QString &path, const Response &response);
    void setFile(const QString &path, const QByteArray &content);
    void setDefaultResponse(const Response &response);
    void clearResponses();

    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsFor(const QString &action) const;
    int requestCount() const { return m_requests.size(); }
    void clearRequests()
    {
        m_requests.clear();
        m_serials.clear();
    }
    // Connections accepted so far (handshakes begun), successful or not.
    int connectionCount() const { return m_connections; }
    // Off: requests are answered but not kept (a long-running server would grow without end).
    void setRecordRequests(bool record) { m_recordRequests = record; }

protected:
    // The answer to one request; by default the scripted answers above.
    virtual Response responseFor(const Request &request);

signals:
    void requestReceived(const FakeCareServer::Request &request);

private:
    struct Connection
    {
        QSslSocket *socket = nullptr;
        QByteArray buffer;
        bool answering = false;
    };
    class Listener;

    void onIncoming(qintptr descriptor);
    void onReadyRead(QSslSocket *socket);
    void processBuffer(QSslSocket *socket);
    // Reads and answers the request at the head of the connection's bytes; false when none is
    // complete or the connection takes no further one now.
    bool takeRequest(QSslSocket *socket);
    // Answers 400 and closes the connection: a request whose end cannot be told for sure.
    void refuse(QSslSocket *socket);
    bool listen(quint16 port);
    void answer(QSslSocket *socket, const Response &response, quint64 serial);

    Listener *m_listener = nullptr;
    QByteArray m_certificatePem;
    QByteArray m_keyPem;
    QSsl::KeyAlgorithm m_keyAlgorithm = QSsl::Ec;
    bool m_recordRequests = true;
    QHash<QSslSocket *, Connection> m_open;
    QList<Request> m_requests;
    QList<quint64> m_serials; // of m_requests, to find a request again when it is answered
    quint64 m_received = 0;
    QMap<QString, Response> m_actionResponses;
    QMap<QString, QQueue<Response>> m_queuedResponses;
    QMap<QString, Response> m_pathResponses;
    Response m_default;
    int m_connections = 0;
};

Q_DECLARE_METATYPE(FakeCareServer::Request)
