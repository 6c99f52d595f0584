// What the care server receives from a request built here: the identity headers in the order of
// each kind of request, form bodies that decode to what was written, the endpoint's query and the
// text parts of an upload. Every request goes over TLS to the fake care server, which records
// the headers as they came on the wire.
#include "careserverrequest.h"
#include "fakecareserver.h"
#include "multipartbody.h"
#include "orderstestenv.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTest>

using CareServerRequest::FormItems;
using CareServerRequest::HeaderOrder;
using Headers = FakeCareServer::Headers;

// HeaderOrder must be registered as a metatype to serve as a data column type in the header test.
Q_DECLARE_METATYPE(CareServerRequest::HeaderOrder)

namespace {

// Form items written as UTF-8 literals.
FormItems form(std::initializer_list<QPair<const char *, const char *>> items)
{
    // Keeps the items in the given order, repeated keys included, decoding both key and value from
    // UTF-8.
    FormItems converted;
    for (const auto &item : items)
        converted.append({ QString::fromUtf8(item.first), QString::fromUtf8(item.second) });
    return converted;
}

} // namespace

// Each test function gets a fresh settings environment, a fresh fake server over TLS and a fresh
// network manager from init.
class TstCareServerRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void headersGoOutInTheOrderOfTheirRequest_data();
    void headersGoOutInTheOrderOfTheirRequest();
    void formBodyArrivesAsWritten_data();
    void formBodyArrivesAsWritten();
    void endpointCarriesOnlyTheGivenQuery_data();
    void endpointCarriesOnlyTheGivenQuery();
    void textPartsOfAnUploadArriveAsWritten();

private:
    // Sends the request (POST when body is not null) and waits until the server has answered.
    FakeCareServer::Request send(const QNetworkRequest &request, const QByteArray &body = QByteArray());
    // Writes under the settings key's string name into the test environment's settings.
    void setSetting(SettingsKeys key, const QString &value);

    // Created in init and released by cleanup in the reverse order: manager, then server, then
    // environment.
    QScopedPointer<OrdersTestEnv> m_env;
    QScopedPointer<FakeCareServer> m_server;
    QScopedPointer<QNetworkAccessManager> m_network;
};

void TstCareServerRequest::init()
{
    // The environment has to exist before setSetting, which writes into it.
    m_env.reset(new OrdersTestEnv);
    QVERIFY(m_env->isValid());
    m_server.reset(new FakeCareServer);
    QVERIFY(m_server->start());
    // Without a default response the server would have no answer for these requests.
    m_server->setDefaultResponse(FakeCareServer::Response::accepted());
    m_network.reset(new QNetworkAccessManager);
    // Points the care server URL setting at the fake server, so every endpoint built here goes
    // there.
    setSetting(MOBILE_URL, m_server->url().toString());
}

void TstCareServerRequest::cleanup()
{
    m_network.reset();
    m_server.reset();
    m_env.reset();
}

void TstCareServerRequest::setSetting(SettingsKeys key, const QString &value)
{
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(key), value);
}

FakeCareServer::Request TstCareServerRequest::send(const QNetworkRequest &request, const QByteArray &body)
{
    // Counting requests before sending lets send tell a request that arrived from an older one
    // still in the list.
    const int before = m_server->requestCount();
    QScopedPointer<QNetworkReply> reply(
        body.isNull() ? m_network->get(request) : m_network->post(request, body));
    QSignalSpy finished(reply.data(), &QNetworkReply::finished);
    // A reply may finish before the spy is connected, so the wait is skipped then; failures only
    // warn, leaving the comparisons that follow to fail with the warning as context.
    if (!reply->isFinished() && !finished.wait(10000))
        qWarning() << "no answer from the fake care server";
    if (reply->error() != QNetworkReply::NoError)
        qWarning() << "request failed:" << reply->errorString();
    // When nothing new reached the server, an empty request is returned, whose empty fields make
    // the caller's comparisons fail.
    return m_server->requestCount() > before ? m_server->requests().last() : FakeCareServer::Request();
}

void TstCareServerRequest::headersGoOutInTheOrderOfTheirRequest_data()
{
    QTest::addColumn<HeaderOrder>("order");
    QTest::addColumn<bool>("formContent");
    QTest::addColumn<bool>("settingsPresent");
    // The identity headers and the content type as they came, "machinetime" standing for the
    // local time of the request.
    QTest::addColumn<Headers>("expected");

    // The test itself only sets the time zone; machine and mac are what the environment's settings
    // hold when a row leaves them in place.
    const QByteArray form = "application/x-www-form-urlencoded";
    const QByteArray now = "machinetime";
    const QByteArray zone = "+01:00";
    const QByteArray machine = "4f1c2a7e-test-device";
    const QByteArray mac = "02:00:00:00:00:01";
    // A call without a form body sends no content type.
    QTest::newRow("engine call") << HeaderOrder::ApiCall << false << true
                                 << Headers { { "appver", "1.0.198 MVP" }, { "vertype", "MVP" },
                                        { "appname", "Vardeon" }, { "ostype", "Zediv" },
                                        { "machinetime", now }, { "timezone", zone },
                                        { "machinecode", machine }, { "macaddress", mac } };
    // With a form body, the content type comes before every identity header.
    QTest::newRow("engine form call")
        << HeaderOrder::ApiCall << true << true
        << Headers { { "content-type", form }, { "appver", "1.0.198 MVP" }, { "vertype", "MVP" },
               { "appname", "Vardeon" }, { "ostype", "Zediv" }, { "machinetime", now }, { "timezone", zone },
               { "machinecode", machine }, { "macaddress", mac } };
    // Order uploads use their own header order, with the content type last.
    QTest::newRow("order page") << HeaderOrder::OrderUpload << true << true
                                << Headers { { "appname", "Vardeon" }, { "appver", "1.0.198 MVP" },
                                       { "vertype", "MVP" }, { "machinecode", machine },
                                       { "machinetime", now }, { "timezone", zone }, { "macaddress", mac },
                                       { "ostype", "Zediv" }, { "content-type", form } };
    // Command queue requests send no machinetime header.
    QTest::newRow("command queue") << HeaderOrder::CommandQueue << false << true
                                   << Headers { { "appver", "1.0.198 MVP" }, { "vertype", "MVP" },
                                          { "timezone", zone }, { "machinecode", machine },
                                          { "macaddress", mac }, { "appname", "Vardeon" },
                                          { "ostype", "Zediv" } };
    // A device not configured yet: every header still goes out, empty.
    QTest::newRow("engine call, settings missing")
        << HeaderOrder::ApiCall << false << false
        << Headers { { "appver", "1.0.198 MVP" }, { "vertype", "MVP" }, { "appname", "Vardeon" },
               { "ostype", "Zediv" }, { "machinetime", now }, { "timezone", "" }, { "machinecode", "" },
               { "macaddress", "" } };
    // The time zone is never set in these rows, so it goes out empty as well.
    QTest::newRow("order page, settings missing")
        << HeaderOrder::OrderUpload << true << false
        << Headers { { "appname", "Vardeon" }, { "appver", "1.0.198 MVP" }, { "vertype", "MVP" },
               { "machinecode", "" }, { "machinetime", now }, { "timezone", "" }, { "macaddress", "" },
               { "ostype", "Zediv" }, { "content-type", form } };
    QTest::newRow("command queue, settings missing")
        << HeaderOrder::CommandQueue << false << false
        << Headers { { "appver", "1.0.198 MVP" }, { "vertype", "MVP" }, { "timezone", "" },
               { "machinecode", "" }, { "macaddress", "" }, { "appname", "Vardeon" }, { "ostype", "Zediv" } };
}

void TstCareServerRequest::headersGoOutInTheOrderOfTheirRequest()
{
    QFETCH(HeaderOrder, order);
    QFETCH(bool, formContent);
    QFETCH(bool, settingsPresent);
    QFETCH(Headers, expected);
    if (settingsPresent) {
        setSetting(TIME_ZONE, QStringLiteral("+01:00"));
    } else {
        // Only the device code and mac are cleared.
        setSetting(UUID_CODE, QString());
        setSetting(WIFI_MAC_ADDRESS, QString());
    }

    // The window is widened by a second on each side, so a timestamp rounded or cut to whole
    // seconds still falls inside.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const FakeCareServer::Request request = send(CareServerRequest::build(
        order, CareServerRequest::endpoint(form({ { "action", "probe" } })), formContent));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // The action arriving as a query item shows the endpoint's query reached the server.
    QCOMPARE(request.action, QStringLiteral("probe"));

    // Only these headers are compared; any other header on the wire is ignored.
    const QList<QByteArray> names = { "appver", "vertype", "appname", "ostype", "machinetime", "timezone",
        "machinecode", "macaddress", "content-type" };
    Headers sent;
    for (const auto &header : request.headers) {
        // Header names are lower-cased before matching, so their case on the wire does not matter.
        const QByteArray name = header.first.toLower();
        if (!names.contains(name))
            continue;
        if (name == "machinetime") {
            const QDateTime time = QDateTime::fromString(QString::fromUtf8(header.second), TIME_STAMP_FORMAT);
            QVERIFY2(time >= before && time <= after, header.second.constData());
            // After its range check the time is replaced by the placeholder, so the whole list can
            // be compared with the row literally.
            sent.append({ name, "machinetime" });
        } else {
            sent.append({ name, header.second });
        }
    }
    // The comparison is over an ordered list, so a header that goes out in another position fails
    // even with the right value.
    QCOMPARE(sent, expected);
}

void TstCareServerRequest::formBodyArrivesAsWritten_data()
{
    QTest::addColumn<FormItems>("items");
    QTest::addColumn<QByteArray>("encoded");
    // '+', '&' and '=' are percent-encoded, so the value cannot be read as a separator or a space.
    QTest::newRow("reserved characters of a password")
        << form({ { "password", "p+ss&w=rd" } }) << QByteArray("password=p%2Bss%26w%3Drd");
    // A space becomes %20, not '+'; the percent sign itself becomes %25.
    QTest::newRow("blank, percent, slash, question mark")
        << form({ { "note", "100% /ok?" } }) << QByteArray("note=100%25%20%2Fok%3F");
    QTest::newRow("non-ASCII as UTF-8")
        << form({ { "name", "J\xc3\xbcrgen \xc3\x96" } }) << QByteArray("name=J%C3%BCrgen%20%C3%96");
    QTest::newRow("unreserved characters kept")
        << form({ { "code", "a-b_c.d~e09" } }) << QByteArray("code=a-b_c.d~e09");
    // An empty value still gives "key=", and a repeated key stays in its place instead of being
    // merged.
    QTest::newRow("keys encoded, empty values, order and repeats kept")
        << form({ { "a b", "" }, { "z", "1" }, { "a b", "2" } }) << QByteArray("a%20b=&z=1&a%20b=2");
}

void TstCareServerRequest::formBodyArrivesAsWritten()
{
    QFETCH(FormItems, items);
    QFETCH(QByteArray, encoded);
    // The encoding is checked on its own first, then on the wire.
    QCOMPARE(CareServerRequest::encodeForm(items), encoded);

    const QNetworkRequest request = CareServerRequest::build(
        HeaderOrder::ApiCall, CareServerRequest::endpoint(form({ { "action", "probe" } })), true);
    const FakeCareServer::Request received = send(request, CareServerRequest::encodeForm(items));
    // The server must receive exactly these bytes, and decoding them must give back the original
    // items.
    QCOMPARE(received.body, encoded);
    QCOMPARE(received.bodyItems, items);
}

void TstCareServerRequest::endpointCarriesOnlyTheGivenQuery_data()
{
    QTest::addColumn<QString>("mobileUrl");
    QTest::addColumn<FormItems>("query");
    QTest::addColumn<QString>("url");
    // The whole query of the setting is dropped and replaced by the given items, encoded the same
    // way as form values.
    QTest::newRow("the setting's own query replaced")
        << "https://care.example/api/index.php?action=old&x=1"
        << form({ { "action", "getCommandQueue" }, { "unit_code", "U 7+" } })
        << "https://care.example/api/index.php?action=getCommandQueue&unit_code=U%207%2B";
    // With no items the URL ends up with no query at all, not an empty one.
    QTest::newRow("no items, no query") << "https://care.example/api/index.php?action=old" << FormItems()
                                        << "https://care.example/api/index.php";
}

void TstCareServerRequest::endpointCarriesOnlyTheGivenQuery()
{
    QFETCH(QString, mobileUrl);
    QFETCH(FormItems, query);
    QFETCH(QString, url);
    setSetting(MOBILE_URL, mobileUrl);
    // Fully encoded output makes the percent-encoding part of the comparison.
    QCOMPARE(CareServerRequest::endpoint(query).toString(QUrl::FullyEncoded), url);
}

void TstCareServerRequest::textPartsOfAnUploadArriveAsWritten()
{
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // A fixed boundary keeps the body reproducible.
    body->setBoundary("----------------------------");
    // The value holds '&', '=' and non-ASCII bytes, which a text part must carry unchanged rather
    // than percent-encoded.
    body->append(CareServerRequest::textPart(QStringLiteral("machine_code"), "4f1c \xc3\xa4&x=1"));
    // An empty value still makes a part of its own.
    body->append(CareServerRequest::textPart(QStringLiteral("command_queue_code"), QByteArray()));
    const QNetworkRequest request = CareServerRequest::build(HeaderOrder::CommandQueue,
        CareServerRequest::endpoint(form({ { "action", "updateCommandQueue" } })), false);
    const int before = m_server->requestCount();
    QScopedPointer<QNetworkReply> reply(m_network->post(request, body));
    // The multipart body has to live until the reply is done; parented to the reply, it is deleted
    // together with it by the scoped pointer.
    body->setParent(reply.data());
    // The event loop keeps turning while waiting, which the upload needs in order to progress.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // Exactly one new request must have reached the server.
    QCOMPARE(m_server->requestCount(), before + 1);

    const FakeCareServer::Request received = m_server->requests().last();
    // Checks the raw bytes on the wire, CRLF separators included, before any parsing.
    QVERIFY(received.body.contains("\r\nContent-Disposition: form-data; name=\"machine_code\"\r\n\r\n"
                                   "4f1c \xc3\xa4&x=1\r\n"));
    const QList<MultipartBody::Part> parts
        = MultipartBody::parse(received.body, received.header("content-type"));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).name, QStringLiteral("machine_code"));
    // A text part has no file name, unlike a file part.
    QCOMPARE(parts.at(0).fileName, QString());
    QCOMPARE(parts.at(0).body, QByteArray("4f1c \xc3\xa4&x=1"));
    QCOMPARE(parts.at(1).name, QStringLiteral("command_queue_code"));
    // The empty part comes through with an empty body.
    QCOMPARE(parts.at(1).body, QByteArray());
}

// The tests need no GUI, only an event loop for the network.
QTEST_GUILESS_MAIN(TstCareServerRequest)
#include "tst_careserverrequest.moc"
