// The VardeonWebManager program end to end: the real executable in a tablet's folder layout,
// spoken to over HTTP and HTTPS on 127.0.0.1.
#include "filebytes.h"
#include "platformpaths.h"
#include "rawhttpclient.h"
#include "tabletlayout.h"
#include "testcertificates.h"
#include "webmanagerstartup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QThread>

namespace {
const QByteArray kLoginFormMarker = "<title>Login Form</title>";
const QByteArray kDashboardMarker = "<title>Vardeon Device Dashboard</title>";

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray sessionIdOf(const RawHttpReply &reply)
{
    for (const QByteArray &cookie : reply.headers("Set-Cookie")) {
        if (cookie.startsWith("sessionid="))
            return cookie.mid(10, cookie.indexOf(';') - 10);
    }
    return QByteArray();
}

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
    void badInputLeavesTheServerServing();
    void repeatedWrongPinsLockTheClientOut();
    void servesHttpsWithConfiguredKey();
    void diagnosticsReachStandardErrorInQtsFormat();
    void cleanupTestCase();

private:
    void start();
    void stop();
    RawHttpReply get(const QByteArray &target, const QByteArray &cookie = QByteArray());
    RawHttpReply post(
        const QByteArray &target, const QByteArray &body, const QByteArray &cookie = QByteArray());
    QString configPath() const
    {
        return m_layout.webManagerDir() + QStringLiteral("/conf/VardeonWebManager.ini");
    }

    TabletLayout m_layout;
    QProcess m_process;
    QByteArray m_stderr;
    quint16 m_port = 0;
    QList<QSslCertificate> m_trust;
};

void TestWebManagerEndToEnd::initTestCase()
{
    initWebManagerResources();
    const QString exe = qEnvironmentVariable("VARDEON_WEBMANAGER_EXE");
    QVERIFY2(QFile::exists(exe), "VARDEON_WEBMANAGER_EXE names no program");
    QVERIFY(QFile::copy(exe, m_layout.webManagerDir() + QStringLiteral("/VardeonWebManager")));
    QVERIFY(
        m_layout.writeSettings({ { QStringLiteral("FACILITY_NAME"), QStringLiteral("Rose <&\"'> Home") } }));
    QVERIFY(m_layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), QStringLiteral("150") } }));
    QVERIFY(m_layout.writeMasterData({ { QStringLiteral("Nurse"), "2468" } }));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&m_process, &QProcess::readyReadStandardError, this,
        [this] { m_stderr += m_process.readAllStandardError(); });
}

void TestWebManagerEndToEnd::cleanupTestCase()
{
    stop();
}

void TestWebManagerEndToEnd::start()
{
    stop();
    m_stderr.clear();
    // Started from another folder: the program finds conf/ beside its executable.
    m_process.setWorkingDirectory(m_layout.root());
    m_process.start(m_layout.webManagerDir() + QStringLiteral("/VardeonWebManager"), QStringList());
    QVERIFY(m_process.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(m_stderr.contains("VardeonWebManager has started"), 10000);
}

void TestWebManagerEndToEnd::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

RawHttpReply TestWebManagerEndToEnd::get(const QByteArray &target, const QByteArray &cookie)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!cookie.isEmpty())
        headers.append({ "Cookie", "sessionid=" + cookie });
    return rawHttpExchange(m_port, rawHttpRequest("GET", target, headers), 5000, m_trust);
}

RawHttpReply TestWebManagerEndToEnd::post(
    const QByteArray &target, const QByteArray &body, const QByteArray &cookie)
{
    QList<QPair<QByteArray, QByteArray>> headers = kFormType;
    if (!cookie.isEmpty())
        headers.append({ "Cookie", "sessionid=" + cookie });
    return rawHttpExchange(m_port, rawHttpRequest("POST", target, headers, body), 5000, m_trust);
}

void TestWebManagerEndToEnd::firstStartWritesTheDefaultConfiguration()
{
    // The program's first start with the shipped configuration would listen on its default port
    // 8080, which other runs on this machine may use: the configuration is written by the same
    // start-up code in this process instead (its messages are checked by tst_webmanager), and
    // every start of the program below listens on a free port.
    QVERIFY(!QFile::exists(configPath()));
    PlatformPaths::setApplicationDir(m_layout.webManagerDir());
    QCOMPARE(QFileInfo(searchConfigFile()).absoluteFilePath(), configPath());
    PlatformPaths::setApplicationDir(QString());
    for (const QString &folder : { QStringLiteral("conf"), QStringLiteral("data"), QStringLiteral("logs") })
        QVERIFY(QFileInfo(m_layout.webManagerDir() + QStringLiteral("/") + folder).isDir());
    QCOMPARE(readFileBytes(configPath()), readFileBytes(QStringLiteral(":/etc/VardeonWebManager.ini")));
    QVERIFY(readFileBytes(configPath()).contains("port=8080\r\n"));
    QCOMPARE(QFileInfo(configPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());

    // The operator's edits for the tests: a free loopback port, a short read time-out and a super-user PIN.
    m_port = freePort();
    QByteArray config = readFileBytes(configPath());
    config.replace("port=8080", "port=" + QByteArray::number(m_port));
    config.replace(";host=192.168.0.100", "host=127.0.0.1");
    config.replace("readTimeout=60000", "readTimeout=1000");
    config += "[login]\r\nsuperUserPin=4321\r\n";
    QVERIFY(writeFileBytes(configPath(), config));
}

void TestWebManagerEndToEnd::servesPagesAndLogins()
{
    QVERIFY(m_port);
    start();
    QVERIFY(!m_stderr.contains("Cannot find config file"));
    // The log file is opened, never written.
    const QFileInfo log(m_layout.webManagerDir() + QStringLiteral("/logs/VardeonWebManager.log"));
    QVERIFY(log.exists());
    QCOMPARE(log.size(), 0);

    RawHttpReply reply = get("/");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("Location"), QByteArray("/pages/loginForm.html"));

    QCOMPARE(get("/pages/../x").status, 403); // sent as is, not cleaned by the client
    QCOMPARE(get("/pages/%2e%2e/conf/VardeonWebManager.ini").status, 403);

    reply = get("/pages/css/style.css");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), QByteArray("text/css"));
    QCOMPARE(reply.header("Cache-Control"), QByteArray("max-age=60"));

    // Super user: the dashboard, under a session identifier the client did not bring.
    reply = post("/login", form("SUPER_USER", "4321"), "chosen-by-the-client");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains(kDashboardMarker));
    const QByteArray session = sessionIdOf(reply);
    QVERIFY(!session.isEmpty());
    QVERIFY(session != "chosen-by-the-client");
    const QByteArray cookie = reply.header("Set-Cookie");
    QVERIFY(
        cookie.contains("; HttpOnly") && cookie.contains("; SameSite=Strict") && !cookie.contains("Secure"));
    QVERIFY(reply.body.contains("id=\"battery-health\">50</span>"));
    QVERIFY(reply.body.contains("Rose &lt;&amp;&quot;&#39;&gt; Home"));

    // The dashboard follows the session and re-reads the statistics at every request.
    QVERIFY(m_layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), QStringLiteral("abc") } }));
    QVERIFY(get("/login", session).body.contains("id=\"battery-health\">0</span>"));
    QVERIFY(m_layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), QString() } }));
    QVERIFY(get("/login", session).body.contains("id=\"battery-health\">100</span>"));

    // A user of the tablet application's master data.
    reply = post("/pages/loginForm.html", form("Nurse", "2468"));
    QVERIFY(reply.body.contains(kDashboardMarker));
    QVERIFY(!sessionIdOf(reply).isEmpty());

    // A wrong PIN: the login form again, without what was typed.
    reply = post("/login", form("Mallory", "97531"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains(kLoginFormMarker));
    QVERIFY(!reply.body.contains("Mallory") && !reply.body.contains("97531"));
    QVERIFY(sessionIdOf(reply).isEmpty());

    QVERIFY(!m_stderr.contains("4321") && !m_stderr.contains("2468") && !m_stderr.contains("97531"));
    QCOMPARE(QFileInfo(m_layout.webManagerDir() + QStringLiteral("/logs/VardeonWebManager.log")).size(), 0);
}

void TestWebManagerEndToEnd::badInputLeavesTheServerServing()
{
    QVERIFY(m_process.state() == QProcess::Running);
    QList<QPair<QByteArray, QByteArray>> manyHeaders;
    for (int i = 0; i < 20; ++i)
        manyHeaders.append(qMakePair("X-Filler-" + QByteArray::number(i), QByteArray(1000, 'h')));
    const QList<QByteArray> requests = {
        rawHttpRequest("GET", "/pages/css/style.css", manyHeaders),
        rawHttpRequest("POST", "/login", kFormType, "uname=SUPER_USER&psw=" + QByteArray(17000, '1')),
        "POST /file HTTP/1.1\r\nHost: a\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: "
        "10000001\r\n\r\n--b\r\n",
        "GET /x HTTP/1.1\r\nHo", // then silence past readTimeout
        "NONSENSE\r\n\r\n",
        "GET /pages/%2E%2E%2Fconf%2FVardeonWebManager.ini HTTP/1.1\r\nHost: a\r\n\r\n",
    };
    for (const QByteArray &request : requests) {
        const RawHttpReply reply = rawHttpExchange(m_port, request, 8000);
        QVERIFY2((reply.complete && reply.status >= 400 && reply.status < 500) || reply.closed,
            request.left(40).constData());
        QVERIFY(!reply.body.contains("superUserPin"));
        QCOMPARE(get("/pages/css/style.css").status, 200);
    }
    QVERIFY(m_process.state() == QProcess::Running);
}

void TestWebManagerEndToEnd::repeatedWrongPinsLockTheClientOut()
{
    QVERIFY(m_process.state() == QProcess::Running);
    // The earlier wrong PIN counts as the first of five.
    for (int i = 0; i < 4; ++i)
        QVERIFY(post("/login", form("SUPER_USER", "000" + QByteArray::number(i)))
                    .body.contains(kLoginFormMarker));
    const RawHttpReply refused = post("/login", form("SUPER_USER", "4321"));
    QVERIFY(refused.body.contains(kLoginFormMarker));
    QVERIFY(sessionIdOf(refused).isEmpty());
    QTRY_VERIFY(m_stderr.contains("too many failed attempts from 127.0.0.1"));
    stop();
}

void TestWebManagerEndToEnd::servesHttpsWithConfiguredKey()
{
    TestCertificates certificates;
    const TestCertificates::Identity identity = certificates.issue({ QStringLiteral("127.0.0.1") });
    QVERIFY(!identity.isNull());
    QVERIFY(QDir().mkpath(m_layout.webManagerDir() + QStringLiteral("/conf/ssl")));
    QVERIFY(
        writeFileBytes(m_layout.webManagerDir() + QStringLiteral("/conf/ssl/my.key"), identity.key.toPem()));
    QVERIFY(writeFileBytes(
        m_layout.webManagerDir() + QStringLiteral("/conf/ssl/my.cert"), identity.certificate.toPem()));
    QByteArray config = readFileBytes(configPath());
    config.replace(";sslKeyFile=ssl/my.key", "sslKeyFile=ssl/my.key");
    config.replace(";sslCertFile=ssl/my.cert", "sslCertFile=ssl/my.cert");
    QVERIFY(writeFileBytes(configPath(), config));

    start();
    m_trust = { certificates.authorityCertificate() };
    QTRY_VERIFY(get("/").status == 303);
    const RawHttpReply reply = post("/login", form("SUPER_USER", "4321"));
    QVERIFY(reply.body.contains(kDashboardMarker));
    const QByteArray cookie = reply.header("Set-Cookie");
    QVERIFY2(cookie.contains("; Secure") && cookie.contains("; HttpOnly"), cookie.constData());

    // Nothing is served in the clear on the TLS port.
    m_trust.clear();
    const RawHttpReply plain = get("/pages/css/style.css");
    QVERIFY(plain.status != 200);
    stop();
}

// Diagnostics go to standard error as Qt formats them (QT_MESSAGE_PATTERN included), one
// whole line each, also while several connections log at once.
void TestWebManagerEndToEnd::diagnosticsReachStandardErrorInQtsFormat()
{
    QByteArray config = readFileBytes(configPath());
    config.replace("\nsslKeyFile=", "\n;sslKeyFile=");
    config.replace("\nsslCertFile=", "\n;sslCertFile=");
    QVERIFY(writeFileBytes(configPath(), config));
    m_trust.clear();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("<%{type}> %{message}"));
    m_process.setProcessEnvironment(environment);
    start();
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (m_port == 0)
        QSKIP("no port configured by an earlier test");

    QList<QThread *> clients;
    for (int i = 0; i < 8; ++i) {
        clients << QThread::create([this] {
            for (int n = 0; n < 10; ++n)
                get("/pages/css/style.css");
        });
        clients.last()->start();
    }
    for (QThread *client : clients) {
        QVERIFY(client->wait(20000));
        delete client;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_stderr.count("<debug> RequestMapper: finished request\n"), 80, 10000);
    QCOMPARE(m_stderr.count("<debug> RequestMapper: path=/pages/css/style.css\n"), 80);
    for (const QByteArray &line : m_stderr.split('\n')) {
        if (line.contains("RequestMapper"))
            QVERIFY2(line.startsWith("<debug> RequestMapper: "), line.constData());
    }
    stop();
}

QTEST_GUILESS_MAIN(TestWebManagerEndToEnd)
#include "tst_webmanager_e2e.moc"
