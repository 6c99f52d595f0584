// The fake care server is what every engine and order test leans on, so it is tested against a
// plain QNetworkAccessManager: what it records must be exactly what went over the wire.
#include "fakecareserver.h"
#include "rawhttpclient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

// Drives the fake server with a plain QNetworkAccessManager and with raw sockets. It checks what
// the server records, the scripted answers it gives, how it rejects ambiguous framing, and TLS
// verification.
class TstFakeCareServer : public QObject
{
    Q_OBJECT

private:
    // The caller owns the returned reply, and every caller wraps it in a QScopedPointer. With
    // trustCa false, only the default CA list is used, so the fake server's certificate should not
    // verify.
    QNetworkReply *send(FakeCareServer &server, const QByteArray &method, const QUrl &url,
        const QByteArray &body = QByteArray(), bool trustCa = true)
    {
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (trustCa) {
            // Appends the fake CA to the default list rather than replacing the list.
            auto cas = tls.caCertificates();
            cas += QSslCertificate::fromPath(FakeCareServer::caFile());
            tls.setCaCertificates(cas);
        }
        request.setSslConfiguration(tls);
        request.setRawHeader("appver", "1.0");
        request.setRawHeader("zeta", "last");
        if (method == "POST")
            request.setHeader(
                QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = method == "POST" ? m_manager.post(request, body) : m_manager.get(request);
        Q_UNUSED(server)
        return reply;
    }

    // A spy created after finished has already fired would miss the signal and wait the whole
    // timeout, so an already finished reply returns at once.
    bool waitFinished(QNetworkReply *reply, int ms = 10000)
    {
        if (reply->isFinished())
            return true;
        QSignalSpy spy(reply, &QNetworkReply::finished);
        return spy.wait(ms);
    }

    // One manager is shared by every test in this object.
    QNetworkAccessManager m_manager;

private slots:
    void recordsQueryItemsHeadersAndRoutesOnAction()
    {
        FakeCareServer server;
        QVERIFY(server.start());
        server.setResponse(QStringLiteral("getDrpUnit"),
            FakeCareServer::Response::accepted(
                { { QStringLiteral("unitData"), QStringLiteral("x") } }, QStringLiteral("fine")));
        // The spy is created before the request so the arrival cannot be missed.
        QSignalSpy received(&server, &FakeCareServer::requestReceived);

        QUrl url = server.url();
        // Covers three decoding cases. "a%2Bb" must decode to "a+b", the plus in "two+words" to a
        // space, and "empty=" to an item with an empty value rather than a dropped item.
        url.setQuery(QStringLiteral("action=getDrpUnit&facility_code=a%2Bb&name=two+words&empty="));
        QScopedPointer<QNetworkReply> reply(send(server, "GET", url));
        QVERIFY(waitFinished(reply.data()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(envelope.value(QStringLiteral("message")).toString(), QStringLiteral("fine"));
        QCOMPARE(envelope.value(QStringLiteral("responseData"))
                     .toObject()
                     .value(QStringLiteral("unitData"))
                     .toString(),
            QStringLiteral("x"));

        QCOMPARE(received.count(), 1);
        const FakeCareServer::Request r = server.requests().at(0);
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/api/index.php"));
        QCOMPARE(r.action, QStringLiteral("getDrpUnit"));
        const FakeCareServer::Items expected = { { QStringLiteral("action"), QStringLiteral("getDrpUnit") },
            { QStringLiteral("facility_code"), QStringLiteral("a+b") },
            { QStringLiteral("name"), QStringLiteral("two words") },
            { QStringLiteral("empty"), QStringLiteral("") } };
        QCOMPARE(r.queryItems, expected);
        // rawQuery keeps the bytes exactly as sent, unlike the decoded queryItems.
        QCOMPARE(r.rawQuery, QByteArray("action=getDrpUnit&facility_code=a%2Bb&name=two+words&empty="));
        // Headers are recorded as an ordered list of name/value pairs, so indexOf needs the exact
        // pair. zeta must come after appver.
        const int appver = r.headers.indexOf({ "appver", "1.0" });
        const int zeta = r.headers.indexOf({ "zeta", "last" });
        QVERIFY(appver >= 0);
        QVERIFY(zeta > appver);
        QVERIFY(!r.hasHeader("Content-Type"));
    }

    // The same body is sent twice, once with the action in the query and once with the action as
    // the body's first field. In both cases "p%2Bss%26w%3Drd" decodes to "p+ss&w=rd".
    void recordsFormBodyAndTakesActionFromBodyWithoutQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("action");
        QTest::newRow("action in query")
            << "action=createOrder" << QByteArray("b=1&a=p%2Bss%26w%3Drd") << "createOrder";
        QTest::newRow("action in body")
            << "" << QByteArray("action=reconfigDevice&b=1&a=p%2Bss%26w%3Drd") << "reconfigDevice";
    }

    void recordsFormBodyAndTakesActionFromBodyWithoutQuery()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(QString, action);
        FakeCareServer server;
        QVERIFY(server.start());
        QUrl url = server.url();
        if (!query.isEmpty())
            url.setQuery(query);
        QScopedPointer<QNetworkReply> reply(send(server, "POST", url, body));
        QVERIFY(waitFinished(reply.data()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(server.requestCount(), 1);
        const FakeCareServer::Request r = server.requests().at(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.action, action);
        QCOMPARE(r.body, body);
        // Taking the last two items makes the check hold in both rows. The action-in-body row has
        // three items, with action first.
        QCOMPARE(r.bodyItems.mid(r.bodyItems.size() - 2),
            (FakeCareServer::Items { { QStringLiteral("b"), QStringLiteral("1") },
                { QStringLiteral("a"), QStringLiteral("p+ss&w=rd") } }));
        // The lower-case lookup finds the Content-Type header that was sent, so header lookup
        // ignores case.
        QCOMPARE(r.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(server.requestsFor(action).size(), 1);
    }

    void scriptedResponses_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 0 << int(QNetworkReply::NoError)
                                 << QByteArray(R"({"message":"no way","responseData":{},"success":"no"})");
        QTest::newRow("not json") << 1 << int(QNetworkReply::NoError) << QByteArray("<html>oops</html>");
        QTest::newRow("404") << 2 << int(QNetworkReply::ContentNotFoundError) << QByteArray();
        QTest::newRow("500") << 3 << int(QNetworkReply::InternalServerError) << QByteArray();
        QTest::newRow("cut mid body") << 4 << int(QNetworkReply::RemoteHostClosedError) << QByteArray();
    }

    void scriptedResponses()
    {
        QFETCH(int, kind);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        FakeCareServer server;
        QVERIFY(server.start());
        // The order must match the kind numbers 0 to 4 in the data rows.
        const FakeCareServer::Response responses[] = {
            FakeCareServer::Response::refused(QStringLiteral("no way")),
            FakeCareServer::Response::raw("<html>oops</html>"),
            FakeCareServer::Response::httpError(404),
            FakeCareServer::Response::httpError(500),
            FakeCareServer::Response::cut(QByteArray(64 * 1024, 'x')),
        };
        server.setResponse(QStringLiteral("x"), responses[kind]);
        QUrl url = server.url();
        url.setQuery(QStringLiteral("action=x"));
        QScopedPointer<QNetworkReply> reply(send(server, "GET", url));
        QVERIFY(waitFinished(reply.data()));
        QCOMPARE(int(reply->error()), error);
        // Rows with an empty expected body only check the error code.
        if (!body.isEmpty())
            QCOMPARE(reply->readAll(), body);
    }

    // A queued response is used once, ahead of the fixed one. The fixed response then answers
    // every later request, giving "once;fixed;".
    void queuedResponsesComeFirstThenTheFixedOne()
    {
        FakeCareServer server;
        QVERIFY(server.start());
        server.setResponse(QStringLiteral("x"), FakeCareServer::Response::raw("fixed"));
        server.queueResponse(QStringLiteral("x"), FakeCareServer::Response::raw("once"));
        QUrl url = server.url();
        url.setQuery(QStringLiteral("action=x"));
        QByteArray bodies;
        for (int i = 0; i < 2; ++i) {
            QScopedPointer<QNetworkReply> reply(send(server, "GET", url));
            QVERIFY(waitFinished(reply.data()));
            bodies += reply->readAll() + ';';
        }
        QCOMPARE(bodies, QByteArray("once;fixed;"));
    }

    void delayedAndHangingAnswers()
    {
        FakeCareServer server;
        QVERIFY(server.start());
        server.setResponse(QStringLiteral("slow"), FakeCareServer::Response::raw("late").delayed(300));
        server.setResponse(QStringLiteral("hang"), FakeCareServer::Response::hanging());
        QUrl slow = server.url();
        slow.setQuery(QStringLiteral("action=slow"));
        QElapsedTimer clock;
        clock.start();
        QScopedPointer<QNetworkReply> reply(send(server, "GET", slow));
        QVERIFY(waitFinished(reply.data()));
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(reply->readAll(), QByteArray("late"));

        QUrl hang = server.url();
        hang.setQuery(QStringLiteral("action=hang"));
        QScopedPointer<QNetworkReply> hanging(send(server, "GET", hang));
        QSignalSpy received(&server, &FakeCareServer::requestReceived);
        // Waiting until the server has received the hang request shows that the reply stays open
        // because the server holds it, not because the request never arrived. Aborting then
        // reports OperationCanceledError.
        QVERIFY(received.wait());
        QVERIFY(!hanging->isFinished());
        hanging->abort();
        QCOMPARE(hanging->error(), QNetworkReply::OperationCanceledError);
    }

    // Each row is a raw POST whose body length is ambiguous or too large. Most rows append a
    // second, valid GET so that serving it on the same connection would show up as a recorded
    // request.
    void requestOfUnsureLengthIsRefusedAndNotRecorded_data()
    {
        QTest::addColumn<QByteArray>("request");
        const QByteArray post = "POST /api/index.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n";
        const QByteArray body = "action=createOrder&file_data=1";
        const QByteArray next = "GET /api/index.php?action=next HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QTest::newRow("a negative length") << post + "Content-Length: -1000\r\n\r\n" + body + next;
        // 2147483648 is 2^31, one past the largest signed 32-bit value.
        QTest::newRow("a length past 32 bits") << post + "Content-Length: 2147483648\r\n\r\n" + body + next;
        // 67108865 is one byte more than 64 MiB, which is 67108864.
        QTest::newRow("a length past the limit") << post + "Content-Length: 67108865\r\n\r\n" + body;
        QTest::newRow("a signed length") << post + "Content-Length: +30\r\n\r\n" + body + next;
        QTest::newRow("a length that is no number") << post + "Content-Length: 30x\r\n\r\n" + body + next;
        QTest::newRow("two different lengths")
            << post + "Content-Length: 30\r\nContent-Length: 3\r\n\r\n" + body + next;
        QTest::newRow("a body in chunks")
            << post + "Transfer-Encoding: chunked\r\n\r\n1e\r\n" + body + "\r\n0\r\n\r\n" + next;
        // A header of 70 KiB with no blank line, so the header section never ends.
        QTest::newRow("a header section without end")
            << post + "X-Filler: " + QByteArray(70 * 1024, 'x') + "\r\n";
    }

    // Answered 400 without being recorded or answered as a request; the server goes on serving
    // other connections.
    void requestOfUnsureLengthIsRefusedAndNotRecorded()
    {
        QFETCH(QByteArray, request);
        FakeCareServer server;
        QVERIFY(server.start());
        const QList<QSslCertificate> authority = QSslCertificate::fromPath(FakeCareServer::caFile());
        // Sends the bytes as given over a TLS connection checked against the fake server's CA
        // certificates.
        const RawHttpReply reply = rawHttpExchangeWhileServing(server.port(), request, 10000, authority);
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.header("Connection"), QByteArray("close"));
        // Neither the refused request nor the appended GET may be recorded.
        QCOMPARE(server.requestCount(), 0);

        // A fresh connection afterwards must still get a 200 and be the only recorded request.
        const RawHttpReply after = rawHttpExchangeWhileServing(server.port(),
            "GET /api/index.php?action=after HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 10000, authority);
        QCOMPARE(after.status, 200);
        QCOMPARE(server.requestCount(), 1);
    }

    // Requests sent one after another without waiting are each answered, however many.
    void manyRequestsSentAtOnceAreEachAnswered()
    {
        constexpr int count = 2000;
        FakeCareServer server;
        QVERIFY(server.start());
        // With recording off, arrivals are counted through the requestReceived signal instead.
        server.setRecordRequests(false);
        int received = 0;
        connect(&server, &FakeCareServer::requestReceived, this, [&received] { ++received; });
        QSslSocket client;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(FakeCareServer::caFile()));
        client.setSslConfiguration(tls);
        QSignalSpy encrypted(&client, &QSslSocket::encrypted);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
        QVERIFY(encrypted.wait(10000));
        QByteArray requests;
        // All 2000 requests go out in a single write, pipelined on one connection without waiting
        // for answers.
        for (int i = 0; i < count; ++i)
            requests += "GET /api/index.php?action=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        client.write(requests);
        QByteArray answers;
        // Connecting after the write is enough, because readyRead is only delivered once the event
        // loop runs inside QTRY_COMPARE_WITH_TIMEOUT.
        connect(&client, &QSslSocket::readyRead, this, [&] { answers += client.readAll(); });
        // Counts status lines in the accumulated stream, allowing up to 60 seconds for 2000
        // answers.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count("HTTP/1.1 200 OK"), count, 60000);
        QCOMPARE(received, count);
    }

    void servesFilesByPath()
    {
        FakeCareServer server;
        QVERIFY(server.start());
        // Binary bytes with an explicit length of 14 are compared byte for byte against the served
        // file.
        const QByteArray png("\x89PNG\r\n\x1a\n-bytes", 14);
        server.setFile(QStringLiteral("/files/bg.png"), png);
        QScopedPointer<QNetworkReply> reply(send(server, "GET", server.url(QStringLiteral("/files/bg.png"))));
        QVERIFY(waitFinished(reply.data()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), png);
    }

    // Only the trusted certificate together with the fake CA may succeed. A missing CA, an unknown
    // authority, or a wrong host name must each fail.
    void certificateVerificationStaysOn_data()
    {
        QTest::addColumn<int>("certificate");
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<bool>("ok");
        QTest::newRow("trusted") << int(FakeCareServer::Certificate::Trusted) << true << true;
        QTest::newRow("trusted ca not given") << int(FakeCareServer::Certificate::Trusted) << false << false;
        QTest::newRow("unknown authority")
            << int(FakeCareServer::Certificate::UntrustedAuthority) << true << false;
        QTest::newRow("wrong host name") << int(FakeCareServer::Certificate::WrongHost) << true << false;
    }

    void certificateVerificationStaysOn()
    {
        QFETCH(int, certificate);
        QFETCH(bool, trustCa);
        QFETCH(bool, ok);
        FakeCareServer server;
        QVERIFY(server.start(FakeCareServer::Certificate(certificate)));
        // After start, this environment variable must name the same CA file that caFile() returns.
        QVERIFY(qEnvironmentVariable("VARDEON_EXTRA_CA_FILE") == FakeCareServer::caFile());
        QUrl url = server.url();
        url.setQuery(QStringLiteral("action=x"));
        QScopedPointer<QNetworkReply> reply(send(server, "GET", url, QByteArray(), trustCa));
        QVERIFY(waitFinished(reply.data()));
        QCOMPARE(reply->error() == QNetworkReply::NoError, ok);
        if (!ok)
            QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(server.requestCount(), ok ? 1 : 0);
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TstFakeCareServer)
#include "tst_fakecareserver.moc"
