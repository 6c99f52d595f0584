// The fake care server is what every engine and order test leans on, so it is tested against a
// plain QNetworkAccessManager: what it records must be exactly what went over the wire.
#include "fakecareserver.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QUrlQuery>

class TstFakeCareServer : public QObject
{
    Q_OBJECT

private:
    QNetworkReply *send(FakeCareServer &server, const QByteArray &method, const QUrl &url,
        const QByteArray &body = QByteArray(), bool trustCa = true)
    {
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (trustCa) {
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

    bool waitFinished(QNetworkReply *reply, int ms = 10000)
    {
        if (reply->isFinished())
            return true;
        QSignalSpy spy(reply, &QNetworkReply::finished);
        return spy.wait(ms);
    }

    QNetworkAccessManager m_manager;

private slots:
    void recordsQueryItemsHeadersAndRoutesOnAction()
    {
        FakeCareServer server;
        QVERIFY(server.start());
        server.setResponse(QStringLiteral("getDrpUnit"),
            FakeCareServer::Response::accepted(
                { { QStringLiteral("unitData"), QStringLiteral("x") } }, QStringLiteral("fine")));
        QSignalSpy received(&server, &FakeCareServer::requestReceived);

        QUrl url = server.url();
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
        QCOMPARE(r.rawQuery, QByteArray("action=getDrpUnit&facility_code=a%2Bb&name=two+words&empty="));
        const int appver = r.headers.indexOf({ "appver", "1.0" });
        const int zeta = r.headers.indexOf({ "zeta", "last" });
        QVERIFY(appver >= 0);
        QVERIFY(zeta > appver);
        QVERIFY(!r.hasHeader("Content-Type"));
    }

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
        QCOMPARE(r.bodyItems.mid(r.bodyItems.size() - 2),
            (FakeCareServer::Items { { QStringLiteral("b"), QStringLiteral("1") },
                { QStringLiteral("a"), QStringLiteral("p+ss&w=rd") } }));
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
        if (!body.isEmpty())
            QCOMPARE(reply->readAll(), body);
    }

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
        QVERIFY(received.wait());
        QVERIFY(!hanging->isFinished());
        hanging->abort();
        QCOMPARE(hanging->error(), QNetworkReply::OperationCanceledError);
    }

    void servesFilesByPath()
    {
        FakeCareServer server;
        QVERIFY(server.start());
        const QByteArray png("\x89PNG\r\n\x1a\n-bytes", 14);
        server.setFile(QStringLiteral("/files/bg.png"), png);
        QScopedPointer<QNetworkReply> reply(send(server, "GET", server.url(QStringLiteral("/files/bg.png"))));
        QVERIFY(waitFinished(reply.data()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), png);
    }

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

QTEST_MAIN(TstFakeCareServer)
#include "tst_fakecareserver.moc"
