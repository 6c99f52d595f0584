// The web manager's HTTP layer: listener limits and robustness, request and response
// handling, sessions, templates and static files.
#include "byteranges.h"
#include "connectioncrowd.h"
#include "filebytes.h"
#include "filelogger.h"
#include "httplistener.h"
#include "httpsessionstore.h"
#include "logcapture.h"
#include "rawhttpclient.h"
#include "staticfilecontroller.h"
#include "templatecache.h"
#include "testcertificates.h"

#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QDeadlineTimer>
#include <QScopeGuard>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Remembers the last request and answers with a small fixed page.
class RecordingHandler : public HttpRequestHandler
{
public:
    // Copies the request and any upload into the shared fields first, then picks the answer by
    // path: /redirect sends a redirect, /session (with a store) its session id, /big the large
    // body, /digits the numbered text, and every other path "served" with X-Test, typed text/plain
    // except for /untyped.
    void service(HttpRequest &request, HttpResponse &response) override
    {
        {
            // The lock covers only the copies and the counter, so a test that takes the same mutex
            // reads a whole request, never one half written by a worker thread; the answer is
            // written after it is released.
            QMutexLocker locker(&mutex);
            last = request;
            // The upload is read to its end here; a request without a file1 field sets lastUpload
            // to empty, so a test never sees the upload of an earlier request.
            QIODevice *upload = request.getUploadedFile("file1");
            lastUpload = upload ? upload->readAll() : QByteArray();
            // Every request that reaches the handler counts, the ping from waitServing included: a
            // test that expects one request finds 2, and a refused request leaves the count where
            // it was.
            ++count;
        }
        if (request.getPath() == "/redirect") {
            response.redirect("/elsewhere");
            return;
        }
        // Without a store set by the test, /session falls through to the plain "served" answer
        // below.
        if (request.getPath() == "/session" && store) {
            // true lets the store create a session when the request brings none; the body is its
            // id, which a test then finds again in the Set-Cookie header.
            HttpSession session = store->getSession(request, response, true);
            response.write(session.getId(), true);
            return;
        }
        if (request.getPath() == "/big") {
            // The same shared body is sent each time, so only the first call builds it.
            response.write(bigBody(), true);
            return;
        }
        if (request.getPath() == "/digits") {
            response.setHeader("Content-Type", "text/plain");
            response.write(digits(), true);
            return;
        }
        // /untyped gets no Content-Type at all, so a test can see that the listener adds none of
        // its own.
        if (request.getPath() != "/untyped")
            response.setHeader("Content-Type", "text/plain");
        response.setHeader("X-Test", "yes");
        response.write("served", true);
    }

    // An answer larger than the sockets on both sides hold, so that a client that stops
    // reading leaves the server in the middle of it. Made once and shared, so that the server's
    // first byte waits for no more than the server's own work.
    static QByteArray bigBody()
    {
        // A function-local static is built once, on the first call, even when several threads call
        // at the same time; 8 * 1024 * 1024 is 8388608 bytes, all 'b'.
        static const QByteArray body(8 * 1024 * 1024, 'b');
        return body;
    }

    // 1000 bytes in which every position is easy to tell apart.
    static QByteArray digits()
    {
        // Each step appends a three-digit number and a comma, 0 as "000,", 1 as "001,", so 250
        // steps give exactly 1000 bytes and bytes 0 to 9 read "000,001,00".
        QByteArray text;
        // The loop stops once the text reaches 1000 bytes; since every step adds four, it never
        // goes past.
        for (int i = 0; text.size() < 1000; ++i)
            text += QByteArray::number(i % 1000).rightJustified(3, '0') + ',';
        // Keeps the length at 1000 even if a step ever added more, because the range rows expect a
        // body of exactly 1000 bytes.
        return text.left(1000);
    }

    // Shared between the listener's worker threads, which write the fields below, and the test
    // thread, which reads them.
    QMutex mutex;
    // A copy of the last request served, overwritten by each new one.
    HttpRequest last;
    QByteArray lastUpload;
    // Starts at zero for every handler; the tests compare it before and after a request to see
    // whether the request got through.
    int count = 0;
    // Not owned; a test sets it before serving /session and keeps the store alive for as long as
    // the listener runs.
    HttpSessionStore *store = nullptr;
};

// An ini file in a temporary folder, one group per call.
class Config
{
public:
    // The ini file lies in a fresh temporary folder, which QTemporaryDir removes with everything
    // in it when the Config goes away.
    Config()
        : m_path(m_dir.path() + QStringLiteral("/test.ini"))
    {
    }
    // Writes the values as the only keys of the group and returns a reader already inside that
    // group, so the caller reads keys without the group prefix.
    QSettings *group(const QString &name, const QVariantMap &values)
    {
        // A separate writer is used and synced before the reader is made, so the reader sees the
        // values on disk.
        QSettings writer(m_path, QSettings::IniFormat);
        // Removing the group first drops keys of an earlier call with the same name; a second
        // "listener" group thus holds only the new values.
        writer.remove(name);
        writer.beginGroup(name);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            writer.setValue(it.key(), it.value());
        writer.endGroup();
        writer.sync();
        // The returned object is owned by m_owner: the caller must not delete it, and it lives as
        // long as this Config.
        auto *settings = new QSettings(m_path, QSettings::IniFormat, &m_owner);
        settings->beginGroup(name);
        return settings;
    }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Declared last, so it is destroyed first: every QSettings handed out is deleted before the
    // folder and its file are removed.
    QObject m_owner;
};

// How long a TLS exchange, or the server's reaction to a crowd of connections, is awaited: an
// instrumented build on a busy two-core machine can take longer than 5 s (the wait ends with the
// answer).
constexpr int kAnswerWaitMs = 20000;

// Port 0 makes the system pick a free port, read back with serverPort(); the two size limits,
// 16000 and 100000 bytes, are the ones the limit tests probe exactly, and readTimeout is in
// milliseconds.
QVariantMap listenerValues(int readTimeout = 3000)
{
    return { { QStringLiteral("host"), QStringLiteral("127.0.0.1") }, { QStringLiteral("port"), 0 },
        { QStringLiteral("maxThreads"), 4 }, { QStringLiteral("readTimeout"), readTimeout },
        { QStringLiteral("maxRequestSize"), 16000 }, { QStringLiteral("maxMultiPartSize"), 100000 } };
}

// Writes a file, creating the folders on its way.
bool writeFile(const QString &path, const QByteArray &data)
{
    // The folders are made first; when that fails, && skips the write and the result is false.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFileBytes(path, data);
}

} // namespace

// Each test builds its own Config, handler and listener, so no state passes from one test to the
// next.
class TestWebHttp : public QObject
{
    Q_OBJECT

private slots:
    void requestIsParsed();
    void multipartFieldsAndUploads();
    void responseCarriesStatusHeadersAndRedirect();
    void badInputIsRefusedAndServerKeepsServing_data();
    void badInputIsRefusedAndServerKeepsServing();
    void bodyEndMustBeBeyondDoubt_data();
    void bodyEndMustBeBeyondDoubt();
    void announcedOversizedBodyIsRefusedAtOnce_data();
    void announcedOversizedBodyIsRefusedAtOnce();
    void requestOfExactlyTheLimitIsServed_data();
    void requestOfExactlyTheLimitIsServed();
    void stalledClientIsDroppedAfterReadTimeout();
    void rangeRequests_data();
    void rangeRequests();
    void longRangeHeaderNeverReachesTheParser_data();
    void longRangeHeaderNeverReachesTheParser();
    void runningOutOfDescriptorsLeavesTheClientWaitingIdle();
    void theLastFreeDescriptorServesItsClient();
    void headerSectionHasATotalDeadline();
    void connectionsPerClientAddressAreCapped();
    void keepAliveIsAdvertisedAsKept();
    void tlsServesAndMarksSessionCookieSecure();
    void portInUseIsReported();

    void sessionsFollowTheirCookie();
    void sessionsExpireAndRenew();
    void sessionStoreIsCappedOldestWithoutLoginFirst();

    void templateFillsVariablesOnce_data();
    void templateFillsVariablesOnce();
    void templateLoopAndWarnings();
    void templateLocaleFallback_data();
    void templateLocaleFallback();
    void templateCacheLoadsOncePerCacheTime();

    void staticFiles_data();
    void staticFiles();
    void staticFilesAreCachedForCacheTime();
    void fileLoggerCreatesPrivateEmptyFile();

private:
    // After it returns the handler's count is already 1, from the ping.
    void waitServing(HttpListener &listener)
    {
        // Accepting starts from the event loop; the first exchange proves it runs.
        QCoreApplication::processEvents();
        // complete means a whole answer came back, which only happens once the listener accepts
        // and serves.
        QVERIFY(rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/ping")).complete);
    }
};

// One POST carries a query, a form body, cookies and a mixed-case header, so a single exchange
// checks every part of the parsed request.
void TestWebHttp::requestIsParsed()
{
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    QVERIFY(listener.isListening());
    waitServing(listener);

    // %20 in the path and %26 in the body decode, + in the query becomes a blank, and x appears
    // twice in the query.
    const RawHttpReply reply = rawHttpExchange(listener.serverPort(),
        rawHttpRequest("POST", "/a%20b/c?x=1&y=two+words&x=3",
            { { "Content-Type", "application/x-www-form-urlencoded" },
                { "Cookie", "sessionid=abc; other=\"q\"" }, { "X-Mixed-Case", "Value" } },
            "uname=SUPER_USER&psw=12%2634"));
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 200);

    // Held until the end of the test, while the fields of last are read.
    QMutexLocker locker(&handler.mutex);
    const HttpRequest &r = handler.last;
    QCOMPARE(r.getMethod(), QByteArray("POST"));
    QCOMPARE(r.getPath(), QByteArray("/a b/c"));
    QCOMPARE(r.getVersion(), QByteArray("HTTP/1.1"));
    // Both values of the repeated query name, in the order sent.
    QCOMPARE(r.getParameters("x"), (QList<QByteArray> { "1", "3" }));
    QCOMPARE(r.getParameter("y"), QByteArray("two words"));
    // psw comes from the body, yet getParameter finds it: it looks in the body's fields as well as
    // the query's.
    QCOMPARE(r.getParameter("psw"), QByteArray("12&34"));
    QCOMPARE(r.getBodyParameterMap().value("uname"), QByteArray("SUPER_USER"));
    // The body map holds the body's fields only, not the query's.
    QVERIFY(!r.getBodyParameterMap().contains("x"));
    QCOMPARE(r.getCookie("sessionid"), QByteArray("abc"));
    QCOMPARE(r.getCookie("other"), QByteArray("q"));
    // Header names are matched without regard to case.
    QCOMPARE(r.getHeader("X-MIXED-CASE"), QByteArray("Value"));
    QVERIFY(r.getHeaderMap().contains("x-mixed-case"));
    // Every name in the map is stored in lower case, and none starts with remote_ or local_.
    for (const QByteArray &name : r.getHeaderMap().keys())
        QVERIFY2(name == name.toLower() && !name.startsWith("remote_") && !name.startsWith("local_"),
            name.constData());
    // The raw body is kept as sent, percent sequences undecoded.
    QCOMPARE(r.getBody(), QByteArray("uname=SUPER_USER&psw=12%2634"));
    QCOMPARE(r.getPeerAddress(), QHostAddress(QHostAddress::LocalHost));
    QVERIFY(!r.isSecure());
}

// A real client posts form-data with a plain field and a 70000-byte file, larger than
// maxRequestSize (16000) but within maxMultiPartSize (100000), so the multipart limit is the one
// that applies.
void TestWebHttp::multipartFieldsAndUploads()
{
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);

    QNetworkAccessManager manager;
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"action\""));
    field.setBody("show");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"file1\"; filename=\"a.jpg\""));
    file.setBody(QByteArray(70000, 'J'));
    multipart->append(field);
    multipart->append(file);
    QNetworkReply *reply = manager.post(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(listener.serverPort()))),
        multipart);
    // Parenting the multipart to the reply deletes it together with the reply.
    multipart->setParent(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // finished comes through the event loop, which QSignalSpy::wait runs for up to 5 s.
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Deleted later by the event loop, after the checks below no longer need the reply.
    reply->deleteLater();

    QMutexLocker locker(&handler.mutex);
    QCOMPARE(handler.last.getParameter("action"), QByteArray("show"));
    // For an upload field, getParameter gives the file name, while its content comes from
    // getUploadedFile.
    QCOMPARE(handler.last.getParameter("file1"), QByteArray("a.jpg"));
    QCOMPARE(handler.lastUpload, QByteArray(70000, 'J'));
    // A plain form field is no upload, so no device is given for it.
    QVERIFY(!handler.last.getUploadedFile("action"));
}

void TestWebHttp::responseCarriesStatusHeadersAndRedirect()
{
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);

    RawHttpReply reply = rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/redirect"));
    // A redirect answers 303 with a Location header and the short body "Redirect".
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("Location"), QByteArray("/elsewhere"));
    QCOMPARE(reply.body, QByteArray("Redirect"));

    reply = rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/plain"));
    QCOMPARE(reply.header("Content-Type"), QByteArray("text/plain"));
    QCOMPARE(reply.header("X-Test"), QByteArray("yes"));
    QCOMPARE(reply.body, QByteArray("served"));

    // A handler that names no type sends none (an empty value), not a guessed text/plain.
    reply = rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/untyped"));
    QCOMPARE(reply.header("Content-Type"), QByteArray());
}

void TestWebHttp::badInputIsRefusedAndServerKeepsServing_data()
{
    QTest::addColumn<QByteArray>("request");

    // Twenty header lines of about 1000 bytes make a header section of over 20000 bytes, above
    // maxRequestSize (16000).
    QList<QPair<QByteArray, QByteArray>> manyHeaders;
    for (int i = 0; i < 20; ++i)
        manyHeaders.append(qMakePair("X-Filler-" + QByteArray::number(i), QByteArray(1000, 'h')));
    QTest::newRow("header section over maxRequestSize") << rawHttpRequest("GET", "/x", manyHeaders);
    QList<QPair<QByteArray, QByteArray>> flood;
    // Two thousand such lines, about 2 MB, check that a header section far beyond the limit is not
    // buffered whole.
    for (int i = 0; i < 2000; ++i)
        flood.append(qMakePair("X-Flood-" + QByteArray::number(i), QByteArray(1000, 'f')));
    QTest::newRow("header flood of 2 MB") << rawHttpRequest("GET", "/x", flood);
    // A single 9000-byte line, over the line limit although the section is under maxRequestSize.
    QTest::newRow("one header line over the line limit")
        << rawHttpRequest("GET", "/x", { { "X-Long", QByteArray(9000, 'h') } });
    // A 17000-byte form body, 1000 over maxRequestSize.
    QTest::newRow("body over maxRequestSize") << rawHttpRequest(
        "POST", "/x", { { "Content-Type", "application/x-www-form-urlencoded" } }, QByteArray(17000, 'b'));
    // Only "abc" of the announced 500000 bytes is sent, so the refusal cannot come from reading
    // the body.
    QTest::newRow("announced body over maxRequestSize, not sent")
        << QByteArray("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 500000\r\n\r\nabc");
    // Announces 200000 bytes of multipart data, twice maxMultiPartSize.
    QTest::newRow("multipart over maxMultiPartSize")
        << QByteArray("POST /x HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=zz\r\n"
                      "Content-Length: 200000\r\n\r\n--zz\r\n");
    // The chunk size 4e20 is hex for 20000, which matches the 20000 bytes that follow and is over
    // maxRequestSize.
    QTest::newRow("chunked body over maxRequestSize")
        << QByteArray("POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n4e20\r\n")
            + QByteArray(20000, 'c') + "\r\n0\r\n\r\n";
    QTest::newRow("negative content length")
        << QByteArray("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: -5\r\n\r\n");
    QTest::newRow("garbage request line") << QByteArray("GARBAGE\r\n\r\n");
    QTest::newRow("request line without target") << QByteArray("GET\r\n\r\n");
    QTest::newRow("unknown method") << QByteArray("BREW /pot HTTP/1.1\r\nHost: a\r\n\r\n");
    // The size is given because these bytes contain zero bytes, at which a QByteArray built from a
    // bare char pointer would stop.
    QTest::newRow("binary bytes") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 16);
    // A 9000-byte target makes the request line itself too long.
    QTest::newRow("target over the line limit") << rawHttpRequest("GET", "/" + QByteArray(9000, 'a'));
}

void TestWebHttp::badInputIsRefusedAndServerKeepsServing()
{
    QFETCH(QByteArray, request);
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);
    // Includes the ping; any rise after the bad request would mean it reached the handler.
    const int servedBefore = handler.count;

    const RawHttpReply reply = rawHttpExchange(listener.serverPort(), request, 5000);
    QVERIFY(reply.connected);
    // Either a full 4xx answer or a close without any status line passes; an answer in the 2xx or
    // 5xx range fails.
    QVERIFY2(
        (reply.complete && reply.status >= 400 && reply.status < 500) || (reply.closed && reply.status == 0),
        reply.head.constData());
    QCOMPARE(handler.count, servedBefore); // never reached the handler
    // Nothing more is read from such a connection: the server closes it.
    QVERIFY(rawHttpServerCloses(listener.serverPort(), request, 5000));

    // A new connection after the refusal must still get the handler's normal answer.
    const RawHttpReply after = rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/after"));
    QVERIFY(after.complete);
    QCOMPARE(after.status, 200);
    QCOMPARE(after.body, QByteArray("served"));
}

void TestWebHttp::bodyEndMustBeBeyondDoubt_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");

    // The request line and headers shared by the POST rows, without any length; each row adds its
    // own framing.
    const QByteArray post = "POST /framed HTTP/1.1\r\nHost: a\r\nContent-Type: text/plain\r\n";
    const QByteArray chunked = "5\r\nhello\r\n0\r\n\r\n";
    // Two lengths that disagree leave the body's end in doubt.
    QTest::newRow("two different lengths")
        << post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!" << 400;
    QTest::newRow("a list of two different lengths") << post + "Content-Length: 5, 6\r\n\r\nhello!" << 400;
    QTest::newRow("a length that is no number") << post + "Content-Length: 5x\r\n\r\nhello" << 400;
    // Both a length and chunked coding, in either order, are refused.
    QTest::newRow("length, then chunked")
        << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked << 400;
    QTest::newRow("chunked, then length")
        << post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n" + chunked << 400;
    // A coding other than chunked, alone or before chunked, is refused: the body's end would
    // depend on decoding it.
    QTest::newRow("chunked after another coding")
        << post + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked << 400;
    QTest::newRow("a coding other than chunked") << post + "Transfer-Encoding: gzip\r\n\r\nhello" << 400;
    // A percent-encoded zero byte in the path is refused.
    QTest::newRow("a zero byte in the path")
        << QByteArray("GET /framed%00.css HTTP/1.1\r\nHost: a\r\n\r\n") << 400;
    // Header lines read one way here and another way by a front end.
    QTest::newRow("white space before the colon") << post + "Content-Length : 5\r\n\r\nhello" << 400;
    // The length line ends with a bare LF, which one reader takes as a line end and another does
    // not.
    QTest::newRow("a length line ended by a bare line feed") << post + "Content-Length: 5\n\r\nhello" << 400;
    // Folded lines, continued by a leading blank, are refused, whether the length is the folded
    // part or the line folded onto.
    QTest::newRow("a length folded onto a second line") << post + "Content-Length:\r\n 5\r\n\r\nhello" << 400;
    QTest::newRow("a line folded onto the length line")
        << post + "X-Note: a\r\n Content-Length: 5\r\n\r\nhello" << 400;
    QTest::newRow("a carriage return inside a line")
        << post + "X-Note: a\rContent-Length: 5\r\n\r\nhello" << 400;
    // Percent encoding is never decoded in a header value, so %35 is not read as 5.
    QTest::newRow("a percent-encoded length") << post + "Content-Length: %35\r\n\r\nhello" << 400;
    QTest::newRow("a percent-encoded coding")
        << post + "Transfer-Encoding: %63hunked\r\n\r\n" + chunked << 400;
    // An empty field before a real one gives two fields of the same name, which is refused for the
    // coding and for the length alike.
    QTest::newRow("an empty coding line, then chunked")
        << post + "Transfer-Encoding:\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked << 400;
    QTest::newRow("an empty length line")
        << post + "Content-Length:\r\nContent-Length: 5\r\n\r\nhello" << 400;
    // Adding a char to a QByteArray appends that byte, so the header value carries a real zero
    // byte.
    QTest::newRow("a zero byte in a header value")
        << post + "X-Note: a" + '\0' + "b\r\nContent-Length: 5\r\n\r\nhello" << 400;
    // Host given twice, or missing from an HTTP/1.1 request, is refused.
    QTest::newRow("two Host fields") << QByteArray("GET /framed HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n")
                                     << 400;
    QTest::newRow("no Host in an HTTP/1.1 request") << QByteArray("GET /framed HTTP/1.1\r\n\r\n") << 400;
    // Chunk sizes must be bare hex digits: a sign, a leading blank or a 0x prefix is refused.
    QTest::newRow("a chunk size with a plus sign")
        << post + "Transfer-Encoding: chunked\r\n\r\n+5\r\nhello\r\n0\r\n\r\n"
        << 400;
    QTest::newRow("a chunk size after a blank")
        << post + "Transfer-Encoding: chunked\r\n\r\n 5\r\nhello\r\n0\r\n\r\n"
        << 400;
    QTest::newRow("a chunk size written as 0x")
        << post + "Transfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n"
        << 400;
    // Size 3 but five data bytes: the data must end exactly where the size says.
    QTest::newRow("chunk data longer than its size")
        << post + "Transfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n"
        << 400;
    // Each line of a chunked body ends with CRLF, whatever the method: a reader that takes a bare
    // LF (or CR) as a line's end sees another body, and what follows it as a request of its own.
    // The library reads no body of a GET, OPTIONS, or DELETE without a length: such a body is
    // refused with its request, never left to be read as the next one.
    const QByteArray chunks = "Transfer-Encoding: chunked\r\n\r\n";
    // Reused below for a POST and for GET, OPTIONS and DELETE, so a bare LF in chunk data is
    // refused whatever the method.
    const QByteArray lineFeedEnded = chunks + "5\r\nhello\n0\r\n\r\n";
    QTest::newRow("chunk data ended by a bare LF") << post + lineFeedEnded << 400;
    QTest::newRow("chunk data ended by a bare CR") << post + chunks + "5\r\nhello\r0\r\n\r\n" << 400;
    QTest::newRow("a chunk size ended by a bare LF") << post + chunks + "5\nhello\r\n0\r\n\r\n" << 400;
    QTest::newRow("the body ended by a bare LF") << post + chunks + "5\r\nhello\r\n0\r\n\n" << 400;
    QTest::newRow("a GET's chunk data ended by a bare LF")
        << QByteArray("GET /framed HTTP/1.1\r\nHost: a\r\n") + lineFeedEnded << 400;
    QTest::newRow("an OPTIONS request's chunk data ended by a bare LF")
        << QByteArray("OPTIONS /framed HTTP/1.1\r\nHost: a\r\n") + lineFeedEnded << 400;
    QTest::newRow("a DELETE's chunk data ended by a bare LF")
        << QByteArray("DELETE /framed HTTP/1.1\r\nHost: a\r\n") + lineFeedEnded << 400;
    // A GET with a body of a given length is refused too, not only a chunked one.
    QTest::newRow("a GET with a body of a given length")
        << QByteArray("GET /framed HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello") << 400;
    // 005 is the same number as 5, so the two lengths agree and the request is served.
    QTest::newRow("two equal lengths")
        << post + "Content-Length: 5\r\nContent-Length: 005\r\n\r\nhello" << 200;
    QTest::newRow("a list of equal lengths") << post + "Content-Length: 5, 5\r\n\r\nhello" << 200;
    // Chunked written with a capital C is accepted: the coding's name is matched without regard to
    // case.
    QTest::newRow("chunked alone") << post + "Transfer-Encoding: Chunked\r\n\r\n" + chunked << 200;
    // Extensions after a semicolon are skipped: sizes 2 and 03 give "he" and "llo", the body
    // "hello".
    QTest::newRow("chunks with extensions")
        << post + "Transfer-Encoding: chunked\r\n\r\n2;a=b\r\nhe\r\n03 ; last\r\nllo\r\n0\r\n\r\n"
        << 200;
    // Blanks and tabs around the length are dropped, and a value with a byte above 0x7f, quotes
    // and parentheses is accepted.
    QTest::newRow("blanks and tabs around values")
        << post + "Content-Length: \t 5 \t\r\nX-Note:\tsp\xe4ter \"quoted\" (x)\r\n\r\nhello" << 200;
    // HTTP/1.0 needs no Host, so this request is served.
    QTest::newRow("an HTTP/1.0 request without Host")
        << QByteArray("POST /framed HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello")
        << 200;
}

// Where a request's body ends must be beyond doubt: otherwise the server answers 400 before
// reading any of it and reads nothing more from the connection, so bytes that one reader
// would take as the body never become a request of their own.
void TestWebHttp::bodyEndMustBeBeyondDoubt()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);
    const int servedBefore = handler.count;

    // What follows a refused request is never read as one.
    const QByteArray smuggled = status == 400 ? rawHttpRequest("GET", "/smuggled") : QByteArray();
    // Both are sent in one write, so the second is already in the server's buffer when the first
    // is refused.
    const RawHttpReply reply = rawHttpExchange(listener.serverPort(), request + smuggled, 5000);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, status);
    // For a served row the handler got the /framed request with exactly the five-byte body.
    if (status == 200) {
        QMutexLocker locker(&handler.mutex);
        QCOMPARE(handler.last.getPath(), QByteArray("/framed"));
        QCOMPARE(handler.last.getBody(), QByteArray("hello"));
        return;
    }
    // The refusal tells the client the connection ends.
    QCOMPARE(reply.header("Connection"), QByteArray("close"));
    // The same bytes on a new connection: the server closes it instead of reading on.
    QVERIFY(rawHttpServerCloses(listener.serverPort(), request + smuggled, 5000));
    // The count is unchanged, so /smuggled never reached the handler.
    QCOMPARE(handler.count, servedBefore); // neither the request nor what followed it
}

void TestWebHttp::announcedOversizedBodyIsRefusedAtOnce_data()
{
    QTest::addColumn<QByteArray>("request");
    // 16001 bytes, one over maxRequestSize; only "uname=" of them is sent.
    QTest::newRow("form body") << QByteArray(
        "POST /x HTTP/1.1\r\nHost: a\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 16001\r\n\r\nuname=");
    // 100001 bytes, one over maxMultiPartSize, with just the first boundary sent.
    QTest::newRow("multipart body") << QByteArray(
        "POST /x HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=zz\r\n"
        "Content-Length: 100001\r\n\r\n--zz\r\n");
}

// The announced length alone decides: 413 while the body is still on its way, long before
// the read time-out (here ten minutes) could end the wait.
void TestWebHttp::announcedOversizedBodyIsRefusedAtOnce()
{
    QFETCH(QByteArray, request);
    Config config;
    RecordingHandler handler;
    // 600000 ms, the ten minutes of the comment above, so no time-out can end the wait within the
    // test.
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues(600000)), &handler);
    waitServing(listener);

    // Waited for up to 10 s, far less than the read time-out: a 413 in that time can only come
    // from the announced length.
    const RawHttpReply reply = rawHttpExchange(listener.serverPort(), request, 10000);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 413);
    // Only the ping reached the handler.
    QCOMPARE(handler.count, 1); // the ping only
}

void TestWebHttp::requestOfExactlyTheLimitIsServed_data()
{
    QTest::addColumn<QByteArray>("contentType");
    // size counts every byte of the request line, headers and body together.
    QTest::addColumn<int>("size"); // of the whole request, header section and body
    QTest::addColumn<int>("status");

    // Form bodies are read by the HTTP library only up to 8192 bytes (it answers 413 beyond).
    const QByteArray plain = "text/plain";
    const QByteArray multipart = "multipart/form-data; boundary=zz";
    // 16000 is exactly maxRequestSize and is served; 16001 is refused.
    QTest::newRow("plain body, maxRequestSize") << plain << 16000 << 200;
    QTest::newRow("plain body, a byte over") << plain << 16001 << 413;
    // 100000 is exactly maxMultiPartSize and is served; 100001 is refused.
    QTest::newRow("multipart, maxMultiPartSize") << multipart << 100000 << 200;
    QTest::newRow("multipart, a byte over") << multipart << 100001 << 413;
}

// The limits are the largest requests served, not the smallest refused.
void TestWebHttp::requestOfExactlyTheLimitIsServed()
{
    QFETCH(QByteArray, contentType);
    QFETCH(int, size);
    QFETCH(int, status);
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);

    const bool multipart = contentType.startsWith("multipart/");
    // Builds the whole request for a given filler length; for multipart the filler is wrapped as
    // the content of one uploaded file, file1.
    const auto request = [&](int fill) {
        const QByteArray filler(fill, 'x');
        const QByteArray body = multipart
            ? "--zz\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"a.txt\"\r\n\r\n" + filler
                + "\r\n--zz--\r\n"
            : filler;
        return rawHttpRequest("POST", "/limit", { { "Content-Type", contentType } }, body);
    };
    // For size 16000 the guess is 14400, a five-digit body length like the right one, so the
    // Content-Length line is as long in both requests.
    const int guess = size * 9 / 10; // a body length of as many digits as the right one
    // request(guess).size() - guess is the fixed part of the request; subtracting it from size
    // leaves the filler that makes the request exactly size bytes.
    const int fill = size - request(guess).size() + guess;
    // Checks that the guess had the right number of digits and the request has exactly the size
    // wanted.
    QCOMPARE(request(fill).size(), size);

    const RawHttpReply reply = rawHttpExchange(listener.serverPort(), request(fill), 10000);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, status);
    QMutexLocker locker(&handler.mutex);
    // 2 when the request was served (the ping and the request), 1 when only the ping was.
    QCOMPARE(handler.count, status == 200 ? 2 : 1); // the ping, and the request when served
    if (status == 200)
        QCOMPARE(multipart ? handler.lastUpload.size() : handler.last.getBody().size(), fill);
}

void TestWebHttp::stalledClientIsDroppedAfterReadTimeout()
{
    Config config;
    RecordingHandler handler;
    // A read time-out of 300 ms keeps the waits below short.
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues(300)), &handler);
    waitServing(listener);

    // Half a request, then nothing: the server answers 400 or closes; it does not wait on.
    const RawHttpReply reply = rawHttpExchange(listener.serverPort(), "GET /x HTTP/1.1\r\nHo", 8000);
    // Within the 8 s given, the server either answers 400 or closes.
    QVERIFY((reply.complete && reply.status == 400) || reply.closed);

    // A new connection is served as usual after the stalled one.
    const RawHttpReply after = rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/after"));
    QCOMPARE(after.status, 200);

    // Two requests in a row share a connection; once the client is idle for readTimeout the
    // server closes it.
    QVERIFY(rawHttpServerCloses(
        listener.serverPort(), rawHttpRequest("GET", "/a") + rawHttpRequest("GET", "/b"), 5000));
    QMutexLocker locker(&handler.mutex);
    // /b was served last, so the second request on the connection was read as well.
    QCOMPARE(handler.last.getPath(), QByteArray("/b"));
}

void TestWebHttp::rangeRequests_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QByteArray>("ifRange");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<QByteArray>("body"); // exact body; empty: see parts
    QTest::addColumn<QList<QByteArray>>("parts"); // the bodies of a multipart answer, in order

    // The handler's /digits body, the 1000 bytes every row is measured against.
    const QByteArray all = RecordingHandler::digits();
    const QByteArray none;
    const QList<QByteArray> noParts;
    // Range ends are inclusive: 0-9 is ten bytes.
    QTest::newRow("first ten") << QByteArray("bytes=0-9") << none << 206 << QByteArray("bytes 0-9/1000")
                               << all.left(10) << noParts;
    QTest::newRow("open end") << QByteArray("bytes=990-") << none << 206 << QByteArray("bytes 990-999/1000")
                              << all.right(10) << noParts;
    // -5 means the last five bytes, 995 to 999 of 1000.
    QTest::newRow("suffix") << QByteArray("bytes=-5") << none << 206 << QByteArray("bytes 995-999/1000")
                            << all.right(5) << noParts;
    // A suffix longer than the body is cut down to the whole body, 0-999.
    QTest::newRow("suffix longer than the body")
        << QByteArray("bytes=-5000") << none << 206 << QByteArray("bytes 0-999/1000") << all << noParts;
    // An end past the body is cut down to 999.
    QTest::newRow("end beyond the body") << QByteArray("bytes=995-5000") << none << 206
                                         << QByteArray("bytes 995-999/1000") << all.right(5) << noParts;
    // 0-99 and 50-149 overlap into 0-149, which touches 150-199: the three become one range 0-199,
    // answered as a single part.
    QTest::newRow("overlapping ranges joined") << QByteArray("bytes=50-149, 0-99,150-199") << none << 206
                                               << QByteArray("bytes 0-199/1000") << all.left(200) << noParts;
    // 0-999 and fifteen ",0-" make sixteen ranges that all cover the whole body.
    QByteArray sixteenWholes = "bytes=0-999";
    for (int i = 1; i < 16; ++i)
        sixteenWholes += ",0-";
    // Sixteen ranges are still served, joined into one.
    QTest::newRow("sixteen ranges over the whole body")
        << sixteenWholes << none << 206 << QByteArray("bytes 0-999/1000") << all << noParts;
    // 20-29 and 0-9 neither overlap nor touch, so they stay two parts, answered in body order: 0-9
    // first.
    QTest::newRow("two apart, in parts") << QByteArray("bytes=20-29,0-9") << none << 206 << none << none
                                         << QList<QByteArray> { all.left(10), all.mid(20, 10) };
    // "bytes=0-" and 2499 more ",0-" make 2500 ranges in 7505 bytes.
    QByteArray flood = "bytes=0-"; // 7.5 KB
    for (int i = 1; i < 2500; ++i)
        flood += ",0-";
    QTest::newRow("2500 ranges refused") << flood << none << 416 << QByteArray("bytes */1000")
                                         << QByteArray("416 range not satisfiable") << noParts;
    // Two ranges, but a header longer than the server reads.
    QTest::newRow("a header over 512 bytes refused")
        << "bytes=0-9," + QByteArray(520, ' ') + "20-29" << none << 416 << QByteArray("bytes */1000")
        << QByteArray("416 range not satisfiable") << noParts;
    // 0-0 and sixteen more one-byte ranges, 10-10 to 160-160, make seventeen ranges that never
    // touch, one more than the sixteen served above.
    QByteArray seventeen = "bytes=0-0";
    for (int i = 1; i < 17; ++i)
        seventeen += ',' + QByteArray::number(i * 10) + '-' + QByteArray::number(i * 10);
    QTest::newRow("seventeen ranges refused") << seventeen << none << 416 << QByteArray("bytes */1000")
                                              << QByteArray("416 range not satisfiable") << noParts;
    // 1000 is past the last byte, 999, so nothing in the range can be given.
    QTest::newRow("outside the body")
        << QByteArray("bytes=1000-2000") << none << 416 << QByteArray("bytes */1000")
        << QByteArray("416 range not satisfiable") << noParts;
    // The library's own parser refuses what it cannot read before the listener sees it.
    QTest::newRow("another unit") << QByteArray("items=0-9") << none << 416 << none << QByteArray()
                                  << noParts;
    // With If-Range "v1" the answer is the whole body with 200, not the ten bytes asked for.
    QTest::newRow("if-range: whole body")
        << QByteArray("bytes=0-9") << QByteArray("\"v1\"") << 200 << none << all << noParts;
}

void TestWebHttp::rangeRequests()
{
    QFETCH(QByteArray, range);
    QFETCH(QByteArray, ifRange);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(QByteArray, body);
    QFETCH(QList<QByteArray>, parts);
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);

    // The If-Range header is sent only by the row that gives one.
    QList<QPair<QByteArray, QByteArray>> headers = { { "Range", range } };
    if (!ifRange.isEmpty())
        headers.append({ "If-Range", ifRange });
    const RawHttpReply reply
        = rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/digits", headers), 10000);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Content-Range"), contentRange);
    // Single-range and refused answers are compared with the exact body of their row.
    if (parts.isEmpty()) {
        QCOMPARE(reply.body, body);
        return;
    }
    const QByteArray type = reply.header("Content-Type");
    QVERIFY2(type.startsWith("multipart/byteranges; boundary="), type.constData());
    // The part separator is "--" and the boundary named after '=' in Content-Type.
    const QByteArray boundary = "--" + type.mid(type.indexOf('=') + 1);
    QByteArray expected;
    for (const QByteArray &part : parts) {
        // Each part's offset in the digits, such as 0 for left(10) and 20 for mid(20, 10): both
        // pieces occur only once in the text.
        const int first = RecordingHandler::digits().indexOf(part);
        // Each part is the separator line, a type and a Content-Range line, a blank line, the data
        // and CRLF.
        expected += boundary + "\r\nContent-Type: text/plain\r\nContent-Range: bytes "
            + QByteArray::number(first) + '-' + QByteArray::number(first + part.size() - 1) + "/1000\r\n\r\n"
            + part + "\r\n";
    }
    // The separator followed by "--" ends the answer.
    expected += boundary + "--\r\n";
    QCOMPARE(reply.body, expected);
}

void TestWebHttp::longRangeHeaderNeverReachesTheParser_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("status");

    // A value of exactly n bytes asking for two ranges, spaces between them.
    const auto rangeOf = [](int n) {
        const QByteArray first = "bytes=0-9,";
        const QByteArray second = "20-29";
        return first + QByteArray(n - first.size() - second.size(), ' ') + second;
    };
    QTest::newRow("a short header") << QByteArray("bytes=0-9") << true << 206;
    // A value as long as the server reads is still parsed and answered 206; one byte more is
    // dropped and answered 416.
    QTest::newRow("at the longest read") << rangeOf(int(ByteRangePlan::MaxHeaderLength)) << true << 206;
    QTest::newRow("one byte longer") << rangeOf(int(ByteRangePlan::MaxHeaderLength) + 1) << false << 416;
    QTest::newRow("15,000 bytes") << rangeOf(15000) << false << 416;
}

// A Range header longer than the server reads is taken out of the request before the HTTP
// library parses it (the library's range parser costs stack and memory for every byte): the
// request the handler gets carries no Range header at all, and its answer is 416.
void TestWebHttp::longRangeHeaderNeverReachesTheParser()
{
    QFETCH(QByteArray, range);
    QFETCH(bool, parsed);
    QFETCH(int, status);
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);

    const RawHttpReply reply = rawHttpExchange(listener.serverPort(),
        rawHttpRequest("GET", "/digits", { { "Range", range }, { "X-After", "kept" } }));
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, status);
    QMutexLocker locker(&handler.mutex);
    QCOMPARE(handler.last.getPath(), QByteArray("/digits"));
    // The header after Range is kept, so only the Range header is taken out.
    QCOMPARE(handler.last.getHeader("X-After"), QByteArray("kept"));
    // One Range header when it is short enough, none at all when it is longer.
    QCOMPARE(handler.last.getHeaders("Range").size(), parsed ? 1 : 0);
    if (parsed)
        QCOMPARE(handler.last.getHeader("Range"), range.trimmed());
}

// With every descriptor of the process taken, a new client waits in the kernel's queue: the
// listener spends no CPU time meanwhile, and answers the client once descriptors are free.
namespace {

// The process's descriptor limit lowered to 200 above the highest descriptor open now, so that
// take() can take every free one; the descriptors and the limit are given back at the end.
class DescriptorShortage
{
public:
    // Saves the present limits, finds the highest open descriptor from /proc/self/fd and lowers
    // the soft limit to 200 above it; with highest 30 the limit becomes 230.
    DescriptorShortage()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_own);
        int highest = 0;
        const QStringList open = QDir(QStringLiteral("/proc/self/fd"))
                                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        for (const QString &fd : open)
            highest = std::max(highest, fd.toInt());
        rlimit low = m_own;
        // 200 above the highest open descriptor keeps the number of descriptors take() opens
        // small.
        low.rlim_cur = rlim_t(highest + 200);
        // Not lowered when the new limit would be above the hard limit or setrlimit fails; the
        // tests check lowered() before going on.
        m_lowered = low.rlim_cur <= m_own.rlim_max && ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    // Gives back every taken descriptor and then the saved limits, also when a failed check ends
    // the test early.
    ~DescriptorShortage()
    {
        release();
        ::setrlimit(RLIMIT_NOFILE, &m_own);
    }
    bool lowered() const { return m_lowered; }
    // Takes every free descriptor; true when the process then has none left.
    bool take()
    {
        // Opens /dev/null until open fails, keeping every descriptor it gets.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
        // EMFILE means the process's own limit was hit; any other failure returns false.
        return errno == EMFILE;
    }
    // Frees one descriptor, the last one taken; may only be called while some are held.
    void releaseOne()
    {
        ::close(m_taken.back());
        m_taken.pop_back();
    }
    void release()
    {
        for (const int fd : m_taken)
            ::close(fd);
        m_taken.clear();
    }

private:
    // The limits found at construction, set again by the destructor.
    rlimit m_own {};
    bool m_lowered = false;
    std::vector<int> m_taken;
};

// Connects client, a socket made before the descriptors ran out, to port on the loopback address
// and sends it a GET of path.
bool askFor(int client, quint16 port, const char *path)
{
    // connect and send need no new descriptor, which is why the socket is made before take().
    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A loopback connect completes in the kernel's queue of the listening socket even while the
    // listener cannot accept it.
    if (::connect(client, reinterpret_cast<sockaddr *>(&server), sizeof(server)) != 0)
        return false;
    const QByteArray request = rawHttpRequest("GET", path);
    return ::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL)
        == ssize_t(request.size());
}

} // namespace

void TestWebHttp::runningOutOfDescriptorsLeavesTheClientWaitingIdle()
{
    DescriptorShortage shortage;
    QVERIFY(shortage.lowered());
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);

    // Made before take(): once the descriptors are gone, socket() itself would fail.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(client >= 0);
    // Closed on every way out of the test, a failed check included.
    const auto closeClient = qScopeGuard([client] { ::close(client); });
    QVERIFY(shortage.take());
    QVERIFY(askFor(client, listener.serverPort(), "/waited"));

    // The whole process's user and system CPU time in ms: 1 s user and 500000 µs system give 1500.
    const auto cpuMs = [] {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    };
    const qint64 cpuBefore = cpuMs();
    // For one second, with the client queued and no descriptor free, the process may spend less
    // than 300 ms of CPU time; a listener retrying a failing accept without pause would exceed it.
    const QDeadlineTimer window(1000);
    while (!window.hasExpired()) {
        QVERIFY2(cpuMs() - cpuBefore < 300, "the listener keeps spending CPU time");
        QTest::qWait(100); // the length of the look, not a wait for the listener
    }

    // With descriptors free again, the listener accepts the queued client and answers it within 5
    // s.
    shortage.release();
    pollfd answer { client, POLLIN, 0 };
    QCOMPARE(::poll(&answer, 1, 5000), 1);
    char head[64] = {};
    // At most 63 bytes are read, so the zeroed array always ends with a zero byte for the string
    // checks.
    QVERIFY(::recv(client, head, sizeof(head) - 1, 0) > 0);
    QVERIFY2(QByteArray(head).startsWith("HTTP/1.1 200"), head);
    QCOMPARE(handler.last.getPath(), QByteArray("/waited"));
}

// The descriptor freed for a waiting client is its own: the listener accepts the client with
// it, finds the process out of descriptors again (the kernel needs a free one before it looks
// for a next client) and must not close the client it just accepted to make room for nobody.
void TestWebHttp::theLastFreeDescriptorServesItsClient()
{
    DescriptorShortage shortage;
    QVERIFY(shortage.lowered());
    Config config;
    RecordingHandler handler;
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(listener);

    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(client >= 0);
    const auto closeClient = qScopeGuard([client] { ::close(client); });
    QVERIFY(shortage.take());
    QVERIFY(askFor(client, listener.serverPort(), "/last"));

    // The single free descriptor is the one the accepted connection takes.
    shortage.releaseOne(); // one descriptor, and only one, for the listener
    pollfd answer { client, POLLIN, 0 };
    // Up to 10 s for the answer on that one descriptor.
    QCOMPARE(::poll(&answer, 1, 10000), 1);
    char head[64] = {};
    const ssize_t received = ::recv(client, head, sizeof(head) - 1, 0);
    // On failure the message names the error from recv, or "closed" when the server closed the
    // connection.
    QVERIFY2(received > 0, received < 0 ? strerror(errno) : "closed");
    QVERIFY2(QByteArray(head).startsWith("HTTP/1.1 200"), head);
    QCOMPARE(handler.last.getPath(), QByteArray("/last"));
}

// A client that sends its header section a line at a time, each within the read time-out,
// is still cut off once the section as a whole takes longer than its deadline.
void TestWebHttp::headerSectionHasATotalDeadline()
{
    Config config;
    RecordingHandler handler;
    // A read time-out of 800 ms, much longer than the 100 ms between lines sent below.
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues(800)), &handler);
    waitServing(listener);

    QTcpSocket slow;
    slow.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
    QVERIFY(slow.waitForConnected(5000));
    // The request line alone; the header section never ends, as no empty line follows.
    slow.write("GET /slow HTTP/1.1\r\n");
    QTimer trickle;
    int lines = 0;
    // A new header line every 100 ms keeps the connection busy well within the read time-out, so
    // only a limit on the whole section can end it.
    connect(&trickle, &QTimer::timeout, &slow,
        [&slow, &lines] { slow.write("X-Line-" + QByteArray::number(++lines) + ": 1\r\n"); });
    trickle.start(100);
    QSignalSpy disconnected(&slow, &QTcpSocket::disconnected);
    // Within 8 s the server must close the connection.
    QVERIFY(disconnected.wait(8000));
    trickle.stop();
    // The unfinished request never reached the handler.
    QCOMPARE(handler.count, 1); // the ping only
}

// One client address may hold only so many connections; the ones over the limit are closed
// at once, other addresses are served, and closed connections free their places.
void TestWebHttp::connectionsPerClientAddressAreCapped()
{
    Config config;
    RecordingHandler handler;
    // A read time-out of 60 s, so no connection of the crowd is closed by waiting too long during
    // the test.
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues(60000)), &handler);
    waitServing(listener);
    const QByteArray request = rawHttpRequest("GET", "/plain");

    // From an address of their own: the ping's connection may still be closing.
    const QHostAddress crowded(QStringLiteral("127.0.0.3"));
    ConnectionCrowd crowd;
    // Ten connections more than one address may hold.
    const int over = 10;
    // Every connection of the crowd opens, the ten over the cap included; only then does the
    // server close them.
    QCOMPARE(
        crowd.open(listener.serverPort(), HttpListener::MaxConnectionsPerAddress + over, QByteArray(), 3),
        HttpListener::MaxConnectionsPerAddress + over);
    // Exactly the ten over the cap are closed, no more.
    QTRY_COMPARE_WITH_TIMEOUT(crowd.closedByServer(), over, kAnswerWaitMs);
    // An exchange from the default source address is still served while the crowd holds its
    // places.
    QCOMPARE(rawHttpExchange(listener.serverPort(), request).status, 200);
    // A new connection from crowded, the address the test expects the crowd to fill, is closed
    // without any answer.
    const RawHttpReply refused = rawHttpExchange(listener.serverPort(), request, 5000, {}, crowded);
    QVERIFY(refused.closed && refused.status == 0);
    // That refusal closed no further connection of the crowd.
    QCOMPARE(crowd.closedByServer(), over);

    // Once the crowd closes, the address gets its places back; the exchange is retried until the
    // server has noticed.
    crowd.closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(
        rawHttpExchange(listener.serverPort(), request, 5000, {}, crowded).status, 200, kAnswerWaitMs);
}

// The Keep-Alive header promises no more than the server keeps: an idle connection is kept
// for the read time-out, and the header's time-out is not longer.
void TestWebHttp::keepAliveIsAdvertisedAsKept()
{
    Config config;
    RecordingHandler handler;
    // A read time-out of 2500 ms, which the advertised time-out must not exceed.
    HttpListener listener(config.group(QStringLiteral("listener"), listenerValues(2500)), &handler);
    waitServing(listener);

    const RawHttpReply reply = rawHttpExchange(listener.serverPort(), rawHttpRequest("GET", "/plain"));
    const QByteArray keepAlive = reply.header("Keep-Alive");
    // The header must be exactly "timeout=N, max=M", with N in seconds.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^timeout=(\\d+), max=(\\d+)$"))
                                              .match(QString::fromLatin1(keepAlive));
    QVERIFY2(match.hasMatch(), keepAlive.constData());
    // N seconds times 1000 must be at most 2500, so N is 2 or less.
    QVERIFY(match.captured(1).toInt() * 1000 <= 2500);
    const int max = match.captured(2).toInt();
    QVERIFY(max >= 1);

    // The connection answers max requests and closes after the last.
    QByteArray requests;
    // max requests sent in one write on one connection.
    for (int i = 0; i < max; ++i)
        requests += rawHttpRequest("GET", "/plain");
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(requests);
    QByteArray answers;
    QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
    // The server closes after answering the last of them, within 20 s.
    QVERIFY(disconnected.wait(20000));
    answers += socket.readAll();
    // One status line for each request: all max are answered, no fewer.
    QCOMPARE(answers.count("HTTP/1.1 200"), max);
}

void TestWebHttp::tlsServesAndMarksSessionCookieSecure()
{
    TestCertificates certificates;
    QVERIFY(certificates.isValid());
    const TestCertificates::Identity identity = certificates.issue({ QStringLiteral("127.0.0.1") });
    QVERIFY(!identity.isNull());
    Config config;
    // The settings name the files relative to the ini file's folder, where they are written here.
    QVERIFY(writeFile(config.dir() + QStringLiteral("/ssl/my.key"), identity.key.toPem()));
    QVERIFY(writeFile(config.dir() + QStringLiteral("/ssl/my.cert"), identity.certificate.toPem()));

    HttpSessionStore store(
        config.group(QStringLiteral("sessions"), { { QStringLiteral("expirationTime"), 60000 } }));
    RecordingHandler handler;
    // Set before serving, so /session answers with a session.
    handler.store = &store;

    QVariantMap values = listenerValues();
    values.insert(QStringLiteral("sslKeyFile"), QStringLiteral("ssl/my.key"));
    values.insert(QStringLiteral("sslCertFile"), QStringLiteral("ssl/my.cert"));
    // With a key and certificate the listener serves TLS only.
    HttpListener tls(config.group(QStringLiteral("listener"), values), &handler);
    QVERIFY(tls.isListening());
    QVERIFY(tls.isSecure());
    const QList<QSslCertificate> trust { certificates.authorityCertificate() };
    // Lets the listener start accepting, as waitServing would, without a plain-HTTP ping that the
    // TLS port would not answer.
    QCoreApplication::processEvents();

    RawHttpReply reply
        = rawHttpExchange(tls.serverPort(), rawHttpRequest("GET", "/session"), kAnswerWaitMs, trust);
    QCOMPARE(reply.status, 200);
    QByteArray cookie = reply.header("Set-Cookie");
    // The cookie's value is the session id that /session wrote as the body.
    QVERIFY2(cookie.startsWith("sessionid=" + reply.body), cookie.constData());
    // Secure on the TLS listener, and HttpOnly and SameSite=Strict as well.
    QVERIFY(cookie.contains("; Secure"));
    QVERIFY(cookie.contains("; HttpOnly"));
    QVERIFY(cookie.contains("; SameSite=Strict"));
    {
        QMutexLocker locker(&handler.mutex);
        // The request as the handler got it is marked secure.
        QVERIFY(handler.last.isSecure());
    }

    // A client that leaves in the middle of a large answer costs only its own connection.
    RecordingHandler::bigBody();
    {
        QSslSocket leaving;
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.setCaCertificates(trust);
        leaving.setSslConfiguration(trusting);
        leaving.connectToHostEncrypted(QStringLiteral("127.0.0.1"), tls.serverPort());
        // Up to kAnswerWaitMs for the TLS handshake.
        QVERIFY(leaving.waitForEncrypted(kAnswerWaitMs));
        leaving.write(rawHttpRequest("GET", "/big"));
        // Waits for the first bytes of the 8 MB answer, then aborts while the server is still
        // writing it.
        QVERIFY(leaving.waitForReadyRead(kAnswerWaitMs));
        leaving.abort();
    }
    // A new client must still be served; the exchange is retried while the server finishes with
    // the aborted one.
    QTRY_COMPARE_WITH_TIMEOUT(
        rawHttpExchange(tls.serverPort(), rawHttpRequest("GET", "/plain"), kAnswerWaitMs, trust).status, 200,
        kAnswerWaitMs);

    // Plain HTTP to the TLS port gets no answer in the clear.
    reply = rawHttpExchange(tls.serverPort(), rawHttpRequest("GET", "/session"), 3000);
    // No answer at all, or a 400, passes.
    QVERIFY(reply.status == 0 || reply.status == 400);

    // The same store over plain HTTP: no Secure flag, the rest unchanged.
    HttpListener plain(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    waitServing(plain);
    reply = rawHttpExchange(plain.serverPort(), rawHttpRequest("GET", "/session"));
    cookie = reply.header("Set-Cookie");
    QVERIFY(!cookie.contains("Secure"));
    QVERIFY(cookie.contains("; HttpOnly"));
    QVERIFY(cookie.contains("; SameSite=Strict"));

    // Key material that cannot be loaded: no listener at all, never a fallback to plain HTTP.
    values.insert(QStringLiteral("sslKeyFile"), QStringLiteral("ssl/missing.key"));
    LogCapture log;
    HttpListener broken(config.group(QStringLiteral("listener"), values), &handler);
    // The broken listener does not listen at all.
    QVERIFY(!broken.isListening());
    QVERIFY(log.contains(QStringLiteral("Cannot load SSL certificate")));
}

void TestWebHttp::portInUseIsReported()
{
    Config config;
    RecordingHandler handler;
    // The first listener takes a port of the system's choice; the second is given that same port.
    HttpListener first(config.group(QStringLiteral("listener"), listenerValues()), &handler);
    QVERIFY(first.isListening());
    QVariantMap values = listenerValues();
    values.insert(QStringLiteral("port"), first.serverPort());
    LogCapture log;
    HttpListener second(config.group(QStringLiteral("listener"), values), &handler);
    // The port is taken, so the second listener does not listen.
    QVERIFY(!second.isListening());
    // The bind failure is logged exactly once, as a critical message naming the port.
    QCOMPARE(log.count(QtCriticalMsg,
                 QStringLiteral("HttpListener: Cannot bind on port %1: ").arg(first.serverPort())),
        1);
}

void TestWebHttp::sessionsFollowTheirCookie()
{
    Config config;
    // An expiration of 60000 ms appears below in the cookie as Max-Age=60.
    HttpSessionStore store(config.group(QStringLiteral("sessions"),
        { { QStringLiteral("expirationTime"), 60000 },
            { QStringLiteral("cookieName"), QStringLiteral("sessionid") },
            { QStringLiteral("cookiePath"), QStringLiteral("/") },
            { QStringLiteral("cookieComment"), QStringLiteral("Identifies the user") } }));
    // No cookie, so with false no session is found and none is made.
    HttpRequest anonymous("GET", "/", "HTTP/1.1", {});
    HttpResponse first;
    QVERIFY(store.getSession(anonymous, first, false).isNull());
    // Nor is a cookie set on the response.
    QVERIFY(first.getCookies().isEmpty());

    // true creates a session and sets its cookie on the response.
    HttpSession created = store.getSession(anonymous, first, true);
    QVERIFY(!created.isNull());
    // Session ids are 32 characters long.
    QCOMPARE(created.getId().size(), 32);
    const HttpCookie cookie = first.getCookies().value("sessionid");
    QCOMPARE(cookie.getValue(), created.getId());
    // The cookie's attributes in the order the store writes them: comment, Max-Age in seconds,
    // path, then HttpOnly and SameSite=Strict.
    QCOMPARE(cookie.toByteArray(),
        "sessionid=" + created.getId()
            + "; Comment=Identifies the user; Max-Age=60; Path=/; HttpOnly; SameSite=Strict");
    // Values set on the session are found again through the returning request.
    created.set("loggedInUser", QStringLiteral("SUPER_USER"));

    // The same response asked again gets the session it already started.
    QCOMPARE(store.getSession(anonymous, first, false).getId(), created.getId());

    // The cookie alone leads the store to the same session.
    HttpRequest returning("GET", "/", "HTTP/1.1", { { "Cookie", "sessionid=" + created.getId() } });
    HttpResponse second;
    HttpSession found = store.getSession(returning, second, false);
    QCOMPARE(found.getId(), created.getId());
    QCOMPARE(found.get("loggedInUser").toString(), QStringLiteral("SUPER_USER"));

    HttpRequest forged(
        "GET", "/", "HTTP/1.1", { { "Cookie", "sessionid=0123456789abcdef0123456789abcdef" } });
    HttpResponse third;
    // An unknown id finds no session.
    QVERIFY(store.getSession(forged, third, false).isNull());
    const HttpSession fresh = store.getSession(forged, third, true);
    // Asked to create, the store makes a new id and ignores the one the client sent.
    QVERIFY(fresh.getId() != "0123456789abcdef0123456789abcdef"); // a client never picks its own id
}

void TestWebHttp::sessionsExpireAndRenew()
{
    Config config;
    HttpSessionStore store(
        config.group(QStringLiteral("sessions"), { { QStringLiteral("expirationTime"), 150 } }));
    HttpRequest anonymous("GET", "/", "HTTP/1.1", {});
    HttpResponse response;
    const HttpSession session = store.getSession(anonymous, response, true);
    HttpRequest returning("GET", "/", "HTTP/1.1", { { "Cookie", "sessionid=" + session.getId() } });

    HttpResponse renewed;
    // Renewal gives a new id and sets its cookie on the response.
    const HttpSession fresh = store.renewSession(returning, renewed);
    QVERIFY(fresh.getId() != session.getId());
    QCOMPARE(renewed.getCookies().value("sessionid").getValue(), fresh.getId());
    // The old id leads nowhere, and the store still holds a single session.
    QVERIFY(store.getSession(session.getId()).isNull()); // the old identifier is gone
    QCOMPARE(store.sessionCount(), 1);

    // Looking a session up counts as activity, so wait without touching it.
    QTRY_COMPARE((store.removeExpiredSessions(), store.sessionCount()), 0);
    // The renewed session expired as well.
    QVERIFY(store.getSession(fresh.getId()).isNull());
}

// A stream of new sessions (a client asking for one at every request) keeps the store at its
// cap; the sessions that carry a login stay while there are others to drop.
void TestWebHttp::sessionStoreIsCappedOldestWithoutLoginFirst()
{
    Config config;
    const int cap = 40;
    // An expiration of 600000 ms, so no session expires during the test; only the cap removes
    // them.
    HttpSessionStore store(
        config.group(QStringLiteral("sessions"), { { QStringLiteral("expirationTime"), 600000 } }), nullptr,
        cap);
    // Sessions holding a value under "user" count as logged in.
    store.setLoginKey("user");
    const auto newSession = [&store] {
        HttpRequest anonymous("GET", "/", "HTTP/1.1", {});
        HttpResponse response;
        return store.getSession(anonymous, response, true);
    };
    // Sessions made before the store's clock moves on are older than every one made after.
    const auto nextMillisecond = [] {
        using namespace std::chrono;
        const auto now = [] { return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()); };
        const auto start = now();
        // A busy loop, since the wait is at most about a millisecond.
        while (now() == start) { }
    };

    // The logged-in session is made first and then set apart by the next millisecond, so it is
    // strictly older than every anonymous one.
    HttpSession login = newSession();
    login.set("user", QStringLiteral("SUPER_USER"));
    nextMillisecond();
    QList<QByteArray> anonymous;
    // 400 anonymous sessions, ten times the cap, each checked against the cap as it is made.
    for (int i = 0; i < 10 * cap; ++i) {
        HttpSession session = newSession();
        session.set("startTime", i);
        anonymous.append(session.getId());
        QVERIFY(store.sessionCount() <= cap);
        // After the first anonymous session the clock moves on, so that one is strictly older than
        // all the others.
        if (i == 0)
            nextMillisecond();
    }
    // The login, though the oldest, is kept; the oldest anonymous session is gone and the newest
    // is present.
    QVERIFY(!store.getSession(login.getId()).isNull()); // the oldest, but logged in
    QVERIFY(store.getSession(anonymous.first()).isNull());
    QVERIFY(!store.getSession(anonymous.last()).isNull());

    // A store of logins only still takes a new one, in place of the login unused the longest.
    nextMillisecond();
    QByteArray newest;
    // Cap + 5, that is 45 logged-in sessions, fill the store with logins only.
    for (int i = 0; i < cap + 5; ++i) {
        HttpSession session = newSession();
        session.set("user", QStringLiteral("Nurse"));
        newest = session.getId();
        QVERIFY(store.sessionCount() <= cap);
    }
    // With no anonymous session left to drop, the first login, unused the longest, gave way, and
    // the newest was taken.
    QVERIFY(store.getSession(login.getId()).isNull());
    QVERIFY(!store.getSession(newest).isNull());
}

void TestWebHttp::templateFillsVariablesOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "<p>{a}</p>"
                           << "x"
                           << "<p>x</p>";
    QTest::newRow("twice") << "{a}-{a}"
                           << "x"
                           << "x-x";
    // Each of < & " ' > is written as its entity.
    QTest::newRow("escaped") << "<p>{a}</p>"
                             << "<&\"'>"
                             << "<p>&lt;&amp;&quot;&#39;&gt;</p>";
    // The inserted value is not looked at again: "{b}" stays as written, and only the {b} of the
    // text becomes B.
    QTest::newRow("value holding a placeholder") << "{a}{b}"
                                                 << "{b}"
                                                 << "{b}B";
    // An unknown placeholder and a lone brace are left as they are.
    QTest::newRow("unknown placeholder kept") << "{a}{zz} {"
                                              << "x"
                                              << "x{zz} {";
}

void TestWebHttp::templateFillsVariablesOnce()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The second argument is the name the template's warnings give.
    Template page(text, QStringLiteral("t"));
    page.setVariable(QStringLiteral("a"), value);
    page.setVariable(QStringLiteral("b"), QStringLiteral("B"));
    QCOMPARE(page.toString(), expected);
}

void TestWebHttp::templateLoopAndWarnings()
{
    Template page(
        QStringLiteral("<ul>{loop header}<li>{header.name}={header.value}</li>{end header}</ul>{path}"),
        QStringLiteral("demo-de"));
    // Warnings are on for this template only; quiet below keeps them off.
    page.enableWarnings(true);
    LogCapture log;
    // Repeats the loop body twice; the 1 returned here compares with the 0 for a loop the text
    // lacks.
    QCOMPARE(page.loop(QStringLiteral("header"), 2), 1);
    // Inside the repeated body, header becomes header0 and header1, so the variables are set under
    // those names.
    page.setVariable(QStringLiteral("header0.name"), QStringLiteral("host"));
    page.setVariable(QStringLiteral("header0.value"), QStringLiteral("a"));
    page.setVariable(QStringLiteral("header1.name"), QStringLiteral("accept"));
    page.setVariable(QStringLiteral("header1.value"), QStringLiteral("<b>"));
    page.setVariable(QStringLiteral("path"), QStringLiteral("/template"));
    // Loop variables are escaped as well: <b> becomes &lt;b&gt;.
    QCOMPARE(page.toString(), QStringLiteral("<ul><li>host=a</li><li>accept=&lt;b&gt;</li></ul>/template"));
    QVERIFY(log.entries().isEmpty() || log.count(QtWarningMsg, QStringLiteral("Template: missing")) == 0);

    // A name not in the text fills nothing, returns 0 and logs one warning naming the template.
    QCOMPARE(page.setVariable(QStringLiteral("nothere"), QStringLiteral("x")), 0);
    QCOMPARE(page.loop(QStringLiteral("noloop"), 3), 0);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Template: missing variable nothere in demo-de")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Template: missing loop noloop in demo-de")), 1);

    // Warnings are off by default, so the missing b logs nothing.
    Template quiet(QStringLiteral("{a}"), QStringLiteral("q"));
    quiet.setVariable(QStringLiteral("b"), QStringLiteral("x"));
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("in q")), 0);
}

void TestWebHttp::templateLocaleFallback_data()
{
    QTest::addColumn<QString>("acceptLanguage");
    QTest::addColumn<QString>("expected");
    // Without a header, or with no matching language, the plain demo template is used.
    QTest::newRow("no header") << ""
                               << "demo";
    QTest::newRow("german") << "de-DE,de;q=0.9,en;q=0.8"
                            << "demo-de";
    // fr-CA finds the file with the whole locale, fr_CA, before de is looked at.
    QTest::newRow("exact locale first") << "fr-CA,de"
                                        << "demo-fr_CA";
    // A language without a file is skipped for the next one in the list.
    QTest::newRow("second language") << "it,de;q=0.5"
                                     << "demo-de";
    QTest::newRow("unknown language") << "ja"
                                      << "demo";
    // Entries that contain path parts lead to no file outside the template folder.
    QTest::newRow("path elements ignored") << "../../secret,x/y"
                                           << "demo";
}

void TestWebHttp::templateLocaleFallback()
{
    QFETCH(QString, acceptLanguage);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.path() + QStringLiteral("/t/demo.tpl"), "en"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/t/demo-de.tpl"), "de"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/t/demo-fr_CA.tpl"), "fr"));
    // A template outside the template folder, reachable only through a path part in a language
    // entry.
    QVERIFY(writeFile(dir.path() + QStringLiteral("/secret.tpl"), "secret"));
    // The folder lets a path through "demo-.." exist on disk, so only the loader's own checks keep
    // secret.tpl out.
    QVERIFY(QDir().mkpath(
        dir.path() + QStringLiteral("/t/demo-.."))); // so "demo-../../secret" would resolve if allowed
    Config config;
    TemplateLoader loader(config.group(QStringLiteral("templates"),
        { { QStringLiteral("path"), dir.path() + QStringLiteral("/t") },
            { QStringLiteral("suffix"), QStringLiteral(".tpl") } }));
    // The source name shows which file was chosen.
    const Template page = loader.getTemplate(QStringLiteral("demo"), acceptLanguage);
    QCOMPARE(page.getSourceName(), expected);
    QVERIFY(!page.toString().contains(QStringLiteral("secret")));
}

void TestWebHttp::templateCacheLoadsOncePerCacheTime()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(
        dir.path() + QStringLiteral("/test.tpl"), "<h1>Questions Body</h1><i>a. answer</i><i>d. answer</i>"));
    Config config;
    TemplateCache cache(config.group(QStringLiteral("templates"),
        { { QStringLiteral("path"), dir.path() }, { QStringLiteral("cacheTime"), 300 } }));
    LogCapture log;
    // The served text differs from the file: the file's text is rewritten when loaded, as the
    // expected output and the info log line show.
    QCOMPARE(cache.getTemplate(QStringLiteral("test")).toString(),
        QStringLiteral("<h1>first question body</h1><i>a question answer</i><i>d question answer</i>"));
    cache.getTemplate(QStringLiteral("test"));
    // The info line is logged once over both calls, so the file was loaded once.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("inject question here:")), 1);
    // Both calls looked in the cache.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("TemplateCache: trying cached test")), 2);

    QVERIFY(writeFile(dir.path() + QStringLiteral("/test.tpl"), "changed"));
    // Within the cache time the old text is still served despite the new file.
    QCOMPARE(cache.getTemplate(QStringLiteral("test")).toString().left(4), QStringLiteral("<h1>"));
    // Retried until the cache time has passed and the new file is read.
    QTRY_COMPARE(cache.getTemplate(QStringLiteral("test")).toString(), QStringLiteral("changed"));

    log.clear();
    const Template missing = cache.getTemplate(QStringLiteral("nothing"));
    // An unknown name gives an empty template and one critical log line.
    QVERIFY(missing.toString().isEmpty());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("TemplateCache: cannot find template nothing")), 1);
}

void TestWebHttp::staticFiles_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("sourceFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("style sheet") << QByteArray("/pages/css/style.css") << "" << 200 << QByteArray("text/css")
                                 << QByteArray("css");
    // An .html file is typed with its charset; .css without one.
    QTest::newRow("page") << QByteArray("/pages/loginForm.html") << "" << 200
                          << QByteArray("text/html; charset=UTF-8") << QByteArray("form");
    QTest::newRow("missing file") << QByteArray("/pages/none.css") << "" << 404 << QByteArray()
                                  << QByteArray("404 not found");
    // A folder is forbidden, with or without a trailing slash.
    QTest::newRow("folder") << QByteArray("/pages") << "" << 403 << QByteArray()
                            << QByteArray("403 forbidden");
    QTest::newRow("folder with slash")
        << QByteArray("/pages/css/") << "" << 403 << QByteArray() << QByteArray("403 forbidden");
    // A path through .. is forbidden even though secret.txt exists.
    QTest::newRow("dot dot") << QByteArray("/pages/../secret.txt") << "" << 403 << QByteArray()
                             << QByteArray("403 forbidden");
    QTest::newRow("dot dot at end") << QByteArray("/pages/..") << "" << 403 << QByteArray()
                                    << QByteArray("403 forbidden");
    // chart.html and WebMgr are forbidden when requested by their own path.
    QTest::newRow("chart without replacement")
        << QByteArray("/pages/chart.html") << "" << 403 << QByteArray() << QByteArray("403 forbidden");
    QTest::newRow("WebMgr without replacement")
        << QByteArray("/pages/WebMgr") << "" << 403 << QByteArray() << QByteArray("403 forbidden");
    // The third argument names the file to serve in place of the request's path; for /login that
    // file is served with no type.
    QTest::newRow("login replaced, no type")
        << QByteArray("/login") << "/pages/loginForm.html" << 200 << QByteArray() << QByteArray("form");
    QTest::newRow("chart replaced") << QByteArray("/chart") << "/pages/chart.html" << 200 << QByteArray()
                                    << QByteArray("chart");
    // /pages alone is forbidden, but with loginForm.html named it is served typed as HTML.
    QTest::newRow("login in a folder") << QByteArray("/pages") << "/pages/loginForm.html" << 200
                                       << QByteArray("text/html; charset=UTF-8") << QByteArray("form");
}

void TestWebHttp::staticFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, sourceFile);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.path() + QStringLiteral("/root/pages/css/style.css"), "css"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/root/pages/loginForm.html"), "form"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/root/pages/chart.html"), "chart"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/root/secret.txt"), "secret"));
    Config config;
    // maxAge in ms: 60000 becomes the max-age=60 of Cache-Control.
    StaticFileController controller(config.group(QStringLiteral("docroot"),
        { { QStringLiteral("path"), dir.path() + QStringLiteral("/root") },
            { QStringLiteral("maxAge"), 60000 } }));

    // The controller is called directly, with no listener or network involved.
    HttpRequest request("GET", path, "HTTP/1.1", {});
    HttpResponse response;
    // An empty source string serves the request's own path.
    controller.service(request, response, sourceFile);
    QCOMPARE(response.getStatusCode(), status);
    QCOMPARE(response.getHeader("Content-Type"), contentType);
    QCOMPARE(response.getBody(), body);
    // Only served files get Cache-Control.
    if (status == 200)
        QCOMPARE(response.getHeader("Cache-Control"), QByteArray("max-age=60"));
}

void TestWebHttp::staticFilesAreCachedForCacheTime()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.path() + QStringLiteral("/small.css"), "v1"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/large.js"), QByteArray(70000, 'a')));
    Config config;
    StaticFileController controller(config.group(QStringLiteral("docroot"),
        { { QStringLiteral("path"), dir.path() }, { QStringLiteral("cacheTime"), 400 },
            { QStringLiteral("maxCachedFileSize"), 65536 } }));
    const auto get = [&controller](const QByteArray &path) {
        HttpRequest request("GET", path, "HTTP/1.1", {});
        HttpResponse response;
        controller.service(request, response, QString());
        return response;
    };
    LogCapture log;
    QCOMPARE(get("/small.css").getBody(), QByteArray("v1"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/small.css"), "v2"));
    // Read after the file was rewritten, yet the cached v1 is served with the same type.
    const HttpResponse hit = get("/small.css");
    QCOMPARE(hit.getBody(), QByteArray("v1"));
    QCOMPARE(hit.getHeader("Content-Type"), QByteArray("text/css"));
    // The second request logged exactly one cache hit.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("StaticFileController: Cache hit for /small.css")), 1);
    // Once the cache time passes, the new content is served.
    QTRY_COMPARE(get("/small.css").getBody(), QByteArray("v2"));

    // Larger files are read at every request, never kept.
    QCOMPARE(get("/large.js").getBody().size(), 70000);
    QVERIFY(writeFile(dir.path() + QStringLiteral("/large.js"), "b"));
    QCOMPARE(get("/large.js").getBody(), QByteArray("b"));
}

void TestWebHttp::fileLoggerCreatesPrivateEmptyFile()
{
    Config config;
    // The file name goes through logs/.. and back; the logger resolves it to logs inside the
    // config folder.
    QSettings *settings = config.group(QStringLiteral("logging"),
        { { QStringLiteral("fileName"), QStringLiteral("logs/../logs/VardeonWebManager.log") } });
    // The logs folder is made before the logger opens the file.
    QDir().mkpath(config.dir() + QStringLiteral("/logs"));
    const QString expected = config.dir() + QStringLiteral("/logs/VardeonWebManager.log");
    {
        FileLogger logger(settings, 10000);
        // The logger's file name resolves to the same absolute path.
        QCOMPARE(QFileInfo(logger.fileName()).absoluteFilePath(), expected);
        qWarning("a message that goes to standard error only");
    }
    // Checked after the logger is destroyed at the end of the block above.
    QFileInfo info(expected);
    QVERIFY(info.exists());
    // The file exists but is empty: the warning was not written to it.
    QCOMPARE(info.size(), 0);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // No permission bit for group or others is set.
    QCOMPARE(int(info.permissions() & others), 0);
    // The owner can write to it.
    QVERIFY(info.permissions() & QFileDevice::WriteOwner);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestWebHttp)
#include "tst_webhttp.moc"
