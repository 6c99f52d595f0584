// The VardeonWebManager program end to end: the real executable in a tablet's folder layout,
// spoken to over HTTP and HTTPS on 127.0.0.1. Every test function starts its own program in
// its own layout, so each runs on its own and in any order.
#include "connectioncrowd.h"
#include "filebytes.h"
#include "platformpaths.h"
#include "rawhttpclient.h"
#include "testcertificates.h"
#include "webloginthrottle.h"
#include "webmanagerprocess.h"
#include "webmanagerstartup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>

namespace {
const QByteArray kLoginFormMarker = "<title>Login Form</title>";
const QByteArray kDashboardMarker = "<title>Vardeon Device Dashboard</title>";
const QByteArray kPin = "4321";

QByteArray form(const QByteArray &user, const QByteArray &pin)
{
    return "uname=" + user + "&psw=" + pin + "&remember=on";
}

const QList<QPair<QByteArray, QByteArray>> kFormType
    = { { "Content-Type", "application/x-www-form-urlencoded" } };
} // namespace

class TestWebManagerEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartWritesTheDefaultConfiguration();
    void servesPagesAndLogins();
    void upgradedInstallationLogsAndDataBecomeOwnerOnly();
    void servesEveryFileThePagesReference();
    void badInputLeavesTheServerServing_data();
    void badInputLeavesTheServerServing();
    void repeatedWrongPinsLockTheClientOut();
    void guessesArrivingTogetherAreLimited();
    void sessionFloodKeepsTheLogins();
    void servesHttpsWithConfiguredKey();
    void diagnosticsReachStandardErrorInQtsFormat();
    void diagnosticsOfAnOpenConnectionAreNotHeldBack();
    void idleConnectionsLeaveNewClientsServed_data();
    void idleConnectionsLeaveNewClientsServed();
    void longRangeHeadersLeaveMemoryAndServing();
    void connectionsBeyondTheDescriptorLimitLeaveNewClientsServed_data();
    void connectionsBeyondTheDescriptorLimitLeaveNewClientsServed();

private:
    // A program in a fresh layout with the test configuration (plus replacements), started.
    std::unique_ptr<WebManagerProcess> startProgram(
        const QList<QPair<QByteArray, QByteArray>> &replacements = {}, bool keepStandardError = true);

    QString m_executable;
};

void TestWebManagerEndToEnd::initTestCase()
{
    initWebManagerResources();
    m_executable = qEnvironmentVariable("VARDEON_WEBMANAGER_EXE");
    QVERIFY2(QFile::exists(m_executable), "VARDEON_WEBMANAGER_EXE names no program");
}

std::unique_ptr<WebManagerProcess> TestWebManagerEndToEnd::startProgram(
    const QList<QPair<QByteArray, QByteArray>> &replacements, bool keepStandardError)
{
    auto program = std::make_unique<WebManagerProcess>(m_executable);
    TabletLayout &layout = program->layout();
    if (!layout.writeSettings({ { QStringLiteral("FACILITY_NAME"), QStringLiteral("Rose <&\"'> Home") } })
        || !layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), QStringLiteral("150") } })
        || !layout.writeMasterData({ { QStringLiteral("Nurse"), "2468" } })
        || !program->configure(kPin, replacements) || !program->start(keepStandardError))
        return nullptr;
    return program;
}

void TestWebManagerEndToEnd::firstStartWritesTheDefaultConfiguration()
{
    // The program's first start with the shipped configuration would listen on its default port
    // 8080, which other runs on this machine may use: the configuration is written by the same
    // start-up code in this process instead (its messages are checked by tst_webmanager), and
    // every start of the program elsewhere listens on a free port.
    WebManagerProcess program(m_executable);
    QVERIFY(!QFile::exists(program.configPath()));
    const QString programDir = program.layout().webManagerDir();
    PlatformPaths::setApplicationDir(programDir);
    QCOMPARE(QFileInfo(searchConfigFile()).absoluteFilePath(), program.configPath());
    PlatformPaths::setApplicationDir(QString());
    for (const QString &folder : { QStringLiteral("conf"), QStringLiteral("data"), QStringLiteral("logs") })
        QVERIFY(QFileInfo(programDir + QStringLiteral("/") + folder).isDir());
    QCOMPARE(
        readFileBytes(program.configPath()), readFileBytes(QStringLiteral(":/etc/VardeonWebManager.ini")));
    QVERIFY(readFileBytes(program.configPath()).contains("port=8080\r\n"));
    QCOMPARE(
        QFileInfo(program.configPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());
}

void TestWebManagerEndToEnd::servesPagesAndLogins()
{
    const auto program = startProgram();
    QVERIFY(program);
    QVERIFY(!program->standardError().contains("Cannot find config file"));
    // The log file is opened, never written.
    const QFileInfo log(program->layout().webManagerDir() + QStringLiteral("/logs/VardeonWebManager.log"));
    QVERIFY(log.exists());
    QCOMPARE(log.size(), 0);

    RawHttpReply reply = program->get("/");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("Location"), QByteArray("/pages/loginForm.html"));

    QCOMPARE(program->get("/pages/../x").status, 403); // sent as is, not cleaned by the client
    QCOMPARE(program->get("/pages/%2e%2e/conf/VardeonWebManager.ini").status, 403);

    reply = program->get("/pages/css/style.css");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), QByteArray("text/css"));
    QCOMPARE(reply.header("Cache-Control"), QByteArray("max-age=60"));

    // Super user: the dashboard, under a session identifier the client did not bring.
    reply = program->post("/login", form("SUPER_USER", kPin), "chosen-by-the-client");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains(kDashboardMarker));
    const QByteArray session = WebManagerProcess::sessionIdOf(reply);
    QVERIFY(!session.isEmpty());
    QVERIFY(session != "chosen-by-the-client");
    const QByteArray cookie = reply.header("Set-Cookie");
    QVERIFY(
        cookie.contains("; HttpOnly") && cookie.contains("; SameSite=Strict") && !cookie.contains("Secure"));
    QVERIFY(reply.body.contains("id=\"battery-health\">50</span>"));
    QVERIFY(reply.body.contains("Rose &lt;&amp;&quot;&#39;&gt; Home"));

    // The dashboard follows the session and re-reads the statistics at every request.
    TabletLayout &layout = program->layout();
    QVERIFY(layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), QStringLiteral("abc") } }));
    QVERIFY(program->get("/login", session).body.contains("id=\"battery-health\">0</span>"));
    QVERIFY(layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), QString() } }));
    QVERIFY(program->get("/login", session).body.contains("id=\"battery-health\">100</span>"));

    // The request dump never shows the session cookie, which is HttpOnly.
    const QByteArray dump = program->get("/dump", session).body;
    QVERIFY(dump.contains("sessionid=********"));
    QVERIFY(!dump.contains(session));

    // A user of the tablet application's master data.
    reply = program->post("/pages/loginForm.html", form("Nurse", "2468"));
    QVERIFY(reply.body.contains(kDashboardMarker));
    QVERIFY(!WebManagerProcess::sessionIdOf(reply).isEmpty());

    // A login as Chromium sends it, with every header line it adds but Accept-Encoding (the
    // answer would come compressed).
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(program->port());
    reply = rawHttpExchange(program->port(),
        rawHttpRequest("POST", "/pages/loginForm.html",
            { { "Connection", "keep-alive" }, { "Cache-Control", "max-age=0" },
                { "sec-ch-ua", "\"Not_A Brand\";v=\"8\", \"Chromium\";v=\"120\"" },
                { "sec-ch-ua-mobile", "?0" }, { "sec-ch-ua-platform", "\"Linux\"" }, { "Origin", origin },
                { "Upgrade-Insecure-Requests", "1" }, kFormType.first(),
                { "User-Agent",
                    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                    "Chrome/120.0.0.0 Safari/537.36" },
                { "Accept",
                    "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,"
                    "image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7" },
                { "Sec-Fetch-Site", "same-origin" }, { "Sec-Fetch-Mode", "navigate" },
                { "Sec-Fetch-User", "?1" }, { "Sec-Fetch-Dest", "document" },
                { "Referer", origin + "/pages/loginForm.html" },
                { "Accept-Language", "en-GB,en-US;q=0.9,en;q=0.8" }, { "Cookie", "sessionid=" + session } },
            form("SUPER_USER", kPin)));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains(kDashboardMarker));

    // A wrong PIN: the login form again, without what was typed.
    reply = program->post("/login", form("Mallory", "97531"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains(kLoginFormMarker));
    QVERIFY(!reply.body.contains("Mallory") && !reply.body.contains("97531"));
    QVERIFY(WebManagerProcess::sessionIdOf(reply).isEmpty());

    const QByteArray diagnostics = program->standardError();
    QVERIFY(!diagnostics.contains(kPin) && !diagnostics.contains("2468") && !diagnostics.contains("97531"));
    QCOMPARE(QFileInfo(layout.webManagerDir() + QStringLiteral("/logs/VardeonWebManager.log")).size(), 0);
}

namespace {

// The local files a page or a stylesheet names (src and href of a page, url(...) and @import of
// a stylesheet), resolved against the address it was served at, without query and fragment.
QStringList referencedPaths(const QByteArray &body, const QByteArray &servedAt)
{
    static const QRegularExpression pageReference(
        QStringLiteral("\\b(?:src|href)\\s*=\\s*[\"']([^\"']*)[\"']"));
    static const QRegularExpression styleReference(
        QStringLiteral("(?:url\\(\\s*[\"']?([^\"')]+)[\"']?\\s*\\)|@import\\s+[\"']([^\"']+)[\"'])"));
    const bool stylesheet = servedAt.endsWith(".css");
    const QUrl base(QStringLiteral("http://127.0.0.1") + QString::fromUtf8(servedAt));
    QStringList paths;
    auto it = (stylesheet ? styleReference : pageReference).globalMatch(QString::fromUtf8(body));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString reference = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        if (reference.isEmpty() || reference.startsWith(QLatin1Char('#')))
            continue;
        const QUrl url = base.resolved(QUrl(reference));
        if (url.host() != base.host() || url.scheme() != base.scheme())
            continue; // another site's file, or javascript:, data:, mailto:
        paths << url.path(QUrl::FullyEncoded);
    }
    return paths;
}

} // namespace

void TestWebManagerEndToEnd::upgradedInstallationLogsAndDataBecomeOwnerOnly()
{
    // The web manager's folders as an older build left them, open to every account.
    auto program = std::make_unique<WebManagerProcess>(m_executable);
    const QString programDir = program->layout().webManagerDir();
    const QList<QPair<QString, mode_t>> old {
        { programDir + QStringLiteral("/logs"), 0755 },
        { programDir + QStringLiteral("/logs/VardeonWebManager.log"), 0644 },
        { programDir + QStringLiteral("/data"), 0755 },
        { programDir + QStringLiteral("/data/sessions.dat"), 0644 },
    };
    for (const auto &entry : old) {
        if (QFileInfo(entry.first).suffix().isEmpty())
            QVERIFY(QDir().mkpath(entry.first));
        else
            QVERIFY(writeFileBytes(entry.first, QByteArray()));
        QCOMPARE(::chmod(QFile::encodeName(entry.first).constData(), entry.second), 0);
    }
    QVERIFY(program->configure(kPin));
    QVERIFY(program->start());
    for (const auto &entry : old) {
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(entry.first).constData(), &info), 0);
        QVERIFY2((info.st_mode & 07777) == (entry.second & 0700), qPrintable(entry.first));
    }
}

void TestWebManagerEndToEnd::servesEveryFileThePagesReference()
{
    const auto program = startProgram();
    QVERIFY(program);
    const RawHttpReply login = program->post("/login", form("SUPER_USER", kPin));
    QVERIFY(login.body.contains(kDashboardMarker));
    const QByteArray session = WebManagerProcess::sessionIdOf(login);

    // The pages as a browser meets them: the login form at its own address and again at /login
    // (shown there after a wrong PIN), the dashboard after the login.
    QList<QPair<QByteArray, QByteArray>> pending; // served at, body
    pending.append({ "/pages/loginForm.html", program->get("/pages/loginForm.html").body });
    const RawHttpReply refused = program->post("/login", form("SUPER_USER", "0000"));
    QVERIFY(refused.body.contains(kLoginFormMarker));
    pending.append({ "/login", refused.body });
    pending.append({ "/login", login.body });
    QSet<QString> requested;
    while (!pending.isEmpty()) {
        const QPair<QByteArray, QByteArray> page = pending.takeFirst();
        for (const QString &path : referencedPaths(page.second, page.first)) {
            if (requested.contains(path))
                continue;
            requested.insert(path);
            const RawHttpReply reply = program->get(path.toUtf8(), session);
            QVERIFY2(reply.status == 200 && !reply.body.isEmpty(),
                qPrintable(QStringLiteral("%1 (named by %2) answered %3")
                               .arg(path, QString::fromUtf8(page.first))
                               .arg(reply.status)));
            if (path.endsWith(QLatin1String(".css")))
                pending.append({ path.toUtf8(), reply.body });
        }
    }
    // Both stylesheets' icon fonts were among them.
    for (const char *font : { "/pages/fonts/fontawesome-webfont.woff2",
             "/pages/fonts/glyphicons-halflings-regular.woff2", "/pages/resources/img_avatar2.png" })
        QVERIFY2(requested.contains(QLatin1String(font)), font);
}

void TestWebManagerEndToEnd::badInputLeavesTheServerServing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status"); // 0: a 4xx answer or a closed connection
    QTest::addColumn<int>("largestBody");

    QList<QPair<QByteArray, QByteArray>> manyHeaders;
    for (int i = 0; i < 20; ++i)
        manyHeaders.append(qMakePair("X-Filler-" + QByteArray::number(i), QByteArray(1000, 'h')));
    QTest::newRow("header section over maxRequestSize")
        << rawHttpRequest("GET", "/pages/css/style.css", manyHeaders) << 0 << 1000;
    QTest::newRow("form body over maxRequestSize")
        << rawHttpRequest("POST", "/login", kFormType, "uname=SUPER_USER&psw=" + QByteArray(17000, '1'))
        << 413 << 1000;
    QTest::newRow("multipart body over maxMultiPartSize") << QByteArray(
        "POST /file HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=b\r\n"
        "Content-Length: 10000001\r\n\r\n--b\r\n") << 413 << 1000;
    QTest::newRow("request cut short") << QByteArray("GET /x HTTP/1.1\r\nHo") << 0 << 1000; // then silence
    QTest::newRow("nonsense") << QByteArray("NONSENSE\r\n\r\n") << 0 << 1000;
    QTest::newRow("encoded path out of the pages")
        << QByteArray("GET /pages/%2E%2E%2Fconf%2FVardeonWebManager.ini HTTP/1.1\r\nHost: a\r\n\r\n") << 403
        << 1000;
    // Thousands of ranges over the largest page file: once built in memory part by part.
    QByteArray ranges = "bytes=0-";
    for (int i = 0; i < 2500; ++i)
        ranges += ",0-";
    QTest::newRow("2500 ranges of a file")
        << rawHttpRequest("GET", "/pages/css/bootstrap.min.css", { { "Range", ranges } }) << 416 << 1000;
    QTest::newRow("overlapping ranges of a file")
        << rawHttpRequest("GET", "/pages/js/jquery.min.js", { { "Range", "bytes=0-,0-,0-,1-,2-" } }) << 206
        << 100000;
}

void TestWebManagerEndToEnd::badInputLeavesTheServerServing()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(int, largestBody);
    const auto program = startProgram();
    QVERIFY(program);

    const RawHttpReply reply = rawHttpExchange(program->port(), request, 8000);
    if (status == 0)
        QVERIFY2((reply.complete && reply.status >= 400 && reply.status < 500) || reply.closed,
            reply.head.constData());
    else
        QCOMPARE(reply.status, status);
    QVERIFY(reply.body.size() <= largestBody);
    QVERIFY(!reply.body.contains("superUserPin"));
    QCOMPARE(program->get("/pages/css/style.css").status, 200);
    QVERIFY(program->isRunning());
}

void TestWebManagerEndToEnd::repeatedWrongPinsLockTheClientOut()
{
    const auto program = startProgram();
    QVERIFY(program);
    for (int i = 0; i < 5; ++i)
        QVERIFY(program->post("/login", form("SUPER_USER", "000" + QByteArray::number(i)))
                    .body.contains(kLoginFormMarker));
    const RawHttpReply refused = program->post("/login", form("SUPER_USER", kPin));
    QVERIFY(refused.body.contains(kLoginFormMarker));
    QVERIFY(WebManagerProcess::sessionIdOf(refused).isEmpty());
    // The page says why the right PIN is refused, and for how long, with the limits in force.
    const QByteArray why
        = QStringLiteral("Logins are paused for %1 minutes after %2 failed logins within %1 minutes")
              .arg(WebLoginThrottle::Window / 60000)
              .arg(WebLoginThrottle::MaxFailures)
              .toUtf8();
    QVERIFY2(refused.body.contains(why), refused.body.constData());
    QTRY_VERIFY_WITH_TIMEOUT(program->standardError().contains("too many failed attempts from 127.0.0.1"),
        WebManagerProcess::AnswerWaitMs);
}

// Guesses sent at the same moment: five are checked, every other one is refused unchecked.
void TestWebManagerEndToEnd::guessesArrivingTogetherAreLimited()
{
    // A long read time-out: the requests wait for their last byte until all have been sent.
    const auto program = startProgram({ { "readTimeout=1000", "readTimeout=60000" } });
    QVERIFY(program);
    const int clients = 30; // one address holds at most 32 connections
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QList<QByteArray> requests;
    for (int i = 0; i < clients; ++i) {
        // The master-data user: each check reads and decrypts a file, so checks overlap.
        requests.append(
            rawHttpRequest("POST", "/login", kFormType, form("Nurse", QByteArray::number(1000 + i))));
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), program->port());
    }
    for (int i = 0; i < clients; ++i) {
        QVERIFY(sockets[size_t(i)]->waitForConnected(5000));
        sockets[size_t(i)]->write(requests.at(i).chopped(1)); // all but the last byte
        QVERIFY(sockets[size_t(i)]->waitForBytesWritten(5000));
    }
    for (int i = 0; i < clients; ++i) {
        sockets[size_t(i)]->write(requests.at(i).right(1));
        sockets[size_t(i)]->flush();
    }
    for (const auto &socket : sockets) {
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket->readAll()).contains(kLoginFormMarker), 20000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(program->standardError().count("Login refused: too many failed attempts"),
        clients - 5, WebManagerProcess::AnswerWaitMs);
}

// Clients that ask for a new session at every request cannot push out a login.
void TestWebManagerEndToEnd::sessionFloodKeepsTheLogins()
{
    const auto program = startProgram();
    QVERIFY(program);
    const QByteArray session
        = WebManagerProcess::sessionIdOf(program->post("/login", form("SUPER_USER", kPin)));
    QVERIFY(!session.isEmpty());

    // 1500 requests on a few kept-alive connections, each answered with a new session.
    const int perConnection = 500;
    for (int connection = 0; connection < 3; ++connection) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), program->port());
        QVERIFY(socket.waitForConnected(5000));
        QByteArray requests;
        for (int i = 0; i < perConnection; ++i)
            requests += rawHttpRequest("GET", "/session");
        socket.write(requests);
        QByteArray answers;
        QTRY_VERIFY_WITH_TIMEOUT(
            (answers += socket.readAll()).count("New session started") == perConnection, 30000);
    }
    QVERIFY(program->get("/login", session).body.contains(kDashboardMarker));
}

void TestWebManagerEndToEnd::servesHttpsWithConfiguredKey()
{
    TestCertificates certificates;
    const TestCertificates::Identity identity = certificates.issue({ QStringLiteral("127.0.0.1") });
    QVERIFY(!identity.isNull());
    auto program = std::make_unique<WebManagerProcess>(m_executable);
    const QString conf = program->layout().webManagerDir() + QStringLiteral("/conf");
    QVERIFY(QDir().mkpath(conf + QStringLiteral("/ssl")));
    QVERIFY(writeFileBytes(conf + QStringLiteral("/ssl/my.key"), identity.key.toPem()));
    QVERIFY(writeFileBytes(conf + QStringLiteral("/ssl/my.cert"), identity.certificate.toPem()));
    // The shipped read time-out: a TLS exchange waits for the client several times (its
    // handshake, then its request), and on a busy machine one of those waits may pass a second.
    QVERIFY(program->configure(kPin,
        { { ";sslKeyFile=ssl/my.key", "sslKeyFile=ssl/my.key" },
            { ";sslCertFile=ssl/my.cert", "sslCertFile=ssl/my.cert" },
            { "readTimeout=1000", "readTimeout=60000" } }));
    QVERIFY(program->start());

    program->setTrust({ certificates.authorityCertificate() });
    // The first TLS answer of an instrumented program on a busy machine may take seconds.
    QTRY_VERIFY_WITH_TIMEOUT(program->get("/").status == 303, 30000);
    const RawHttpReply reply = program->post("/login", form("SUPER_USER", kPin));
    QVERIFY(reply.body.contains(kDashboardMarker));
    const QByteArray cookie = reply.header("Set-Cookie");
    QVERIFY2(cookie.contains("; Secure") && cookie.contains("; HttpOnly"), cookie.constData());

    // Nothing is served in the clear on the TLS port.
    program->setTrust({});
    QVERIFY(program->get("/pages/css/style.css").status != 200);
}

// Diagnostics go to standard error as Qt formats them (QT_MESSAGE_PATTERN included), one
// whole line each, also while several connections log at once.
void TestWebManagerEndToEnd::diagnosticsReachStandardErrorInQtsFormat()
{
    qputenv("QT_MESSAGE_PATTERN", "<%{type}> %{message}");
    const auto program = startProgram();
    qunsetenv("QT_MESSAGE_PATTERN");
    QVERIFY(program);

    QList<QThread *> clients;
    for (int i = 0; i < 8; ++i) {
        clients << QThread::create([port = program->port()] {
            for (int n = 0; n < 10; ++n)
                rawHttpExchange(port, rawHttpRequest("GET", "/pages/css/style.css"));
        });
        clients.last()->start();
    }
    for (QThread *client : clients) {
        QVERIFY(client->wait(20000));
        delete client;
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        program->standardError().count("<debug> RequestMapper: finished request\n"), 80, 10000);
    const QByteArray diagnostics = program->standardError();
    QCOMPARE(diagnostics.count("<debug> RequestMapper: path=/pages/css/style.css\n"), 80);
    for (const QByteArray &line : diagnostics.split('\n')) {
        if (line.contains("RequestMapper"))
            QVERIFY2(line.startsWith("<debug> RequestMapper: "), line.constData());
    }
}

// A connection's lines are written together, yet none waits for the connection to close:
// answered requests of a client that keeps its connection open show up in the log.
void TestWebManagerEndToEnd::diagnosticsOfAnOpenConnectionAreNotHeldBack()
{
    qputenv("QT_MESSAGE_PATTERN", "<%{type}> %{message}");
    const auto program = startProgram();
    qunsetenv("QT_MESSAGE_PATTERN");
    QVERIFY(program);

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), program->port());
    QVERIFY(socket.waitForConnected(5000));
    const int requests = 40;
    for (int i = 0; i < requests; ++i)
        socket.write(rawHttpRequest("GET", "/pages/css/style.css"));
    QByteArray answers;
    QTRY_VERIFY_WITH_TIMEOUT((answers += socket.readAll()).count("HTTP/1.1 200") == requests, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        program->standardError().count("<debug> RequestMapper: finished request\n"), requests, 5000);
    const QByteArray diagnostics = program->standardError();
    QCOMPARE(diagnostics.count("<debug> RequestMapper: path=/pages/css/style.css\n"), requests);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void TestWebManagerEndToEnd::idleConnectionsLeaveNewClientsServed_data()
{
    QTest::addColumn<QByteArray>("sent"); // by each of the other clients, then nothing more
    QTest::addColumn<QByteArray>("keptAliveSent"); // by half of them instead, when not empty
    QTest::addColumn<bool>("keptOpen"); // the server keeps them (no deadline before the keep-alive time)
    QTest::newRow("200 idle connections, half of them after an answered request")
        << QByteArray() << rawHttpRequest("GET", "/pages/css/style.css") << true;
    QTest::newRow("200 slow senders of a header section")
        << QByteArray("GET /pages/css/style.css HTTP/1.1\r\nHost: a\r\nX-Slow: 1\r\n") << QByteArray()
        << false;
}

// Connections that hold no request ready to answer (idle after an answer, or never sending,
// or sending their header section slowly) take no worker of the server's 100 from a new
// client, which is answered at once (read time-out 60 s, twice as many such connections as
// workers). Then they are all closed, and the server lets go of every one of them.
void TestWebManagerEndToEnd::idleConnectionsLeaveNewClientsServed()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, keptAliveSent);
    QFETCH(bool, keptOpen);
    const auto program = startProgram({ { "readTimeout=1000", "readTimeout=60000" } });
    QVERIFY(program);
    const qint64 pid = program->processId();
    const int filesBefore = ConnectionCrowd::openFileCount(pid);

    // From ten client addresses, to keep within the limit of connections per address.
    ConnectionCrowd crowd;
    for (int host = 2; host < 12; ++host) {
        QCOMPARE(crowd.open(program->port(), 10, sent, host), 10);
        QCOMPARE(crowd.open(program->port(), 10, keptAliveSent.isEmpty() ? sent : keptAliveSent, host), 10);
    }
    // Each of them accepted: a socket of the server's with that client as its peer.
    QTRY_COMPARE_WITH_TIMEOUT(crowd.heldBy(pid), 200, WebManagerProcess::AnswerWaitMs);

    const RawHttpReply reply = program->get("/pages/css/style.css", QByteArray(), 5000);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 200);
    if (keptOpen)
        QCOMPARE(crowd.closedByServer(), 0);

    crowd.closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(
        ConnectionCrowd::openFileCount(pid), filesBefore, WebManagerProcess::AnswerWaitMs);
    QCOMPARE(program->get("/pages/css/style.css").status, 200);
}

// Thousands of unauthenticated requests with an 8 KB Range header, from several client
// addresses at once so that they reach many of the 100 workers: each is refused as a range
// the server cannot satisfy, the server's memory stays where it was, and it goes on serving.
void TestWebManagerEndToEnd::longRangeHeadersLeaveMemoryAndServing()
{
    // Its standard error thrown away: nothing reads it while the clients run, and a line is
    // logged for every request. The shipped read time-out: on a busy machine one of the 40
    // clients may wait longer than a second between its connection and its request.
    const auto program = startProgram({ { "readTimeout=1000", "readTimeout=60000" } }, false);
    QVERIFY(program);
    QCOMPARE(program->get("/pages/css/style.css").status, 200);
    const qint64 residentBefore = program->residentKiB();
    QVERIFY(residentBefore > 0);

    QByteArray ranges = "bytes=0-0";
    while (ranges.size() < 8000)
        ranges += ",0-0";
    const QByteArray request = rawHttpRequest("GET", "/pages/css/style.css", { { "Range", ranges } });
    const int addresses = 5;
    const int clientsPerAddress = 8;
    const int requestsPerClient = 50; // 2000 in all
    QAtomicInt refused;
    QMutex otherLock;
    QByteArray other; // the first answer that was not a refusal, as the failure shows it
    QList<QThread *> clients;
    for (int address = 0; address < addresses; ++address) {
        const QHostAddress source(QStringLiteral("127.0.0.%1").arg(address + 2));
        for (int i = 0; i < clientsPerAddress; ++i) {
            clients << QThread::create([port = program->port(), request, source, &refused, &otherLock,
                                           &other] {
                for (int n = 0; n < requestsPerClient; ++n) {
                    QElapsedTimer took;
                    took.start();
                    const RawHttpReply reply = rawHttpExchange(port, request, 10000, {}, source);
                    if (reply.status == 416 && reply.header("Content-Range").startsWith("bytes */")) {
                        refused.fetchAndAddRelaxed(1);
                        continue;
                    }
                    const QMutexLocker locker(&otherLock);
                    if (other.isEmpty())
                        other = source.toString().toUtf8() + " after " + QByteArray::number(took.elapsed())
                            + " ms: connected " + QByteArray::number(reply.connected) + ", complete "
                            + QByteArray::number(reply.complete) + ", closed "
                            + QByteArray::number(reply.closed) + ", head " + reply.head.left(200);
                }
            });
            clients.last()->start();
        }
    }
    for (QThread *client : clients) {
        QVERIFY(client->wait(120000));
        delete client;
    }
    QVERIFY2(other.isEmpty(), other.constData());
    QCOMPARE(int(refused), addresses * clientsPerAddress * requestsPerClient);

    const qint64 growthKiB = program->residentKiB() - residentBefore;
#ifndef __SANITIZE_ADDRESS__
    QVERIFY2(growthKiB <= 40 * 1024, (QByteArray::number(growthKiB / 1024) + " MB more").constData());
#else
    // AddressSanitizer keeps freed memory in quarantine and adds its shadow: the resident size of
    // an instrumented program says nothing about ours. The normal build checks it.
    qInfo() << "resident size grew by" << growthKiB / 1024 << "MB (not checked in an instrumented build)";
#endif
    QCOMPARE(program->get("/pages/css/style.css").status, 200);
    QVERIFY(program->isRunning());
}

void TestWebManagerEndToEnd::connectionsBeyondTheDescriptorLimitLeaveNewClientsServed_data()
{
    QTest::addColumn<QByteArray>("sent"); // by each connection of the crowd, then nothing more
    QTest::newRow("idle connections") << QByteArray();
    QTest::newRow("slow senders of a header section")
        << QByteArray("GET /pages/css/style.css HTTP/1.1\r\nHost: a\r\nX-Slow: 1\r\n");
}

// A program allowed 256 descriptors, and 320 connections that hold no request ready, from ten
// client addresses (within the limit per address): the server closes those that have waited
// longest to stay within its descriptors, spends no CPU time while the crowd stays, and
// answers new clients at once (the crowd's deadlines are 10 s away).
void TestWebManagerEndToEnd::connectionsBeyondTheDescriptorLimitLeaveNewClientsServed()
{
    QFETCH(QByteArray, sent);
    rlimit own {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_cur < 1024) {
        own.rlim_cur = std::min<rlim_t>(own.rlim_max, 4096);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &own), 0);
    }
    // The program inherits the limit in force when it starts.
    rlimit low = own;
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto program = startProgram({ { "readTimeout=1000", "readTimeout=60000" } });
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &own), 0);
    QVERIFY(program);

    ConnectionCrowd crowd;
    for (int host = 2; host < 12; ++host)
        QCOMPARE(crowd.open(program->port(), 32, sent, host), 32);
    QTRY_VERIFY_WITH_TIMEOUT(crowd.closedByServer() >= crowd.size() - 256, WebManagerProcess::AnswerWaitMs);

    // No accepting in a busy loop while the crowd stays.
    const qint64 cpuBefore = program->cpuTimeMs();
    const QDeadlineTimer window(2000);
    while (!window.hasExpired()) {
        QVERIFY2(program->cpuTimeMs() - cpuBefore < 300, "the server keeps spending CPU time");
        QTest::qWait(100); // the length of the look, not a wait for the server
    }

    for (int client = 0; client < 8; ++client) {
        const RawHttpReply reply = program->get("/pages/css/style.css", QByteArray(), 3000);
        QVERIFY2(reply.complete, (QByteArray::number(client) + " new clients served").constData());
        QCOMPARE(reply.status, 200);
    }
    QVERIFY(program->isRunning());
}

QTEST_GUILESS_MAIN(TestWebManagerEndToEnd)
#include "tst_webmanager_e2e.moc"
