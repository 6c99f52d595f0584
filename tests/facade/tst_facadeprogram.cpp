// The real program (shell, facade and pages) started on a private bus with nothing but the care
// server's address configured: the start-up calls reach the stand-in care server with the fixed
// headers in order, and a server whose certificate is not trusted hears nothing.
#include "fakecareserver.h"
#include "filebytes.h"
#include "privatebus.h"
#include "tempappdir.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QList<QByteArray> kFixedHeaders { "appver", "vertype", "appname", "ostype", "machinetime", "timezone",
    "machinecode", "macaddress" };

// The settings file as "key::value" pairs.
QMap<QString, QString> settings(const TempAppDir &app)
{
    QMap<QString, QString> values;
    for (const QByteArray &line :
        readFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin"))).split('\n')) {
        const int split = line.indexOf("::");
        if (split > 0)
            values.insert(QString::fromUtf8(line.left(split)), QString::fromUtf8(line.mid(split + 2)));
    }
    return values;
}

class Program
{
public:
    explicit Program(const TempAppDir &app)
    {
        QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev"));
        QDir().mkpath(app.deviceRoot() + QStringLiteral("/tmp"));
        QFile panel(app.deviceRoot() + QStringLiteral("/dev/fb0"));
        panel.open(QIODevice::WriteOnly);
        m_process.setProgram(qEnvironmentVariable("STARTUP_DRIVER"));
        m_process.setArguments({ QStringLiteral("--app-dir"), app.appDir() });
        m_process.start();
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool started() { return m_process.waitForStarted(10000); }

private:
    QProcess m_process;
};

} // namespace

class TestFacadeProgram : public QObject
{
    Q_OBJECT

private slots:
    void startupCallsReachTheServer();
    void untrustedServerHearsNothing();

private:
    void configure(const TempAppDir &app, const QUrl &endpoint);
};

void TestFacadeProgram::configure(const TempAppDir &app, const QUrl &endpoint)
{
    // The device's ping gets through until the file "ping.down" beside the tool exists, so the
    // back end reports the internet as reachable and the start-up calls go out.
    QVERIFY(app.installSwitchablePing());
    QDir().mkpath(app.filePath(QStringLiteral("conf")));
    QVERIFY(writeFileBytes(app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + endpoint.toString().toUtf8() + '\n'));
}

void TestFacadeProgram::startupCallsReachTheServer()
{
    TempAppDir app;
    FakeCareServer server;
    QVERIFY(server.start());
    configure(app, server.url());
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    Program program(app);
    QVERIFY(program.started());

    // An unconfigured device asks for the stores, with the eight fixed headers in order.
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsFor(QStringLiteral("getDrpStores")).isEmpty(), 30000);
    const FakeCareServer::Request stores = server.requests().first();
    QCOMPARE(stores.action, QStringLiteral("getDrpStores"));
    QList<QByteArray> fixed;
    for (const auto &header : stores.headers) {
        if (kFixedHeaders.contains(header.first.toLower()))
            fixed << header.first.toLower();
    }
    QCOMPARE(fixed, kFixedHeaders);
    QCOMPARE(stores.header("appver"), QByteArray("1.0.198 MVP"));
    QCOMPARE(stores.header("vertype"), QByteArray("MVP"));
    QCOMPARE(stores.header("appname"), QByteArray("Vardeon"));
    QCOMPARE(stores.header("ostype"), QByteArray("Zediv"));
    QVERIFY(QDateTime::fromString(
        QString::fromUtf8(stores.header("machinetime")), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                .isValid());
    QVERIFY(QRegularExpression(QStringLiteral("^[+-]\\d\\d:\\d\\d$"))
                .match(QString::fromUtf8(stores.header("timezone")))
                .hasMatch());
    // The identity the start filled in is the one the server hears.
    QTRY_VERIFY(!settings(app).value(QStringLiteral("UUID_CODE")).isEmpty());
    QCOMPARE(
        QString::fromUtf8(stores.header("machinecode")), settings(app).value(QStringLiteral("UUID_CODE")));
    // The answer counts as a connection.
    QTRY_COMPARE_WITH_TIMEOUT(settings(app).value(QStringLiteral("LAST_INTERNET_DOWN")),
        QStringLiteral("Internet is Connected"), 10000);
    // Nothing but the start-up calls: no device report without a configuration.
    QVERIFY(server.requestsFor(QStringLiteral("unitHealthStatus")).isEmpty());
}

void TestFacadeProgram::untrustedServerHearsNothing()
{
    TempAppDir app;
    FakeCareServer server;
    QVERIFY(server.start(FakeCareServer::Certificate::UntrustedAuthority));
    configure(app, server.url());
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    Program program(app);
    QVERIFY(program.started());

    // The program tried and the handshake failed. From then on the pings get lost too, so nothing
    // but the failed handshake and the lost pings speak: the facade must settle on the offline
    // state, the time the connection was lost rather than "Internet is Connected".
    QTRY_VERIFY_WITH_TIMEOUT(app.logText().contains(QStringLiteral("STORES reply error")), 40000);
    QVERIFY(server.connectionCount() > 0);
    QVERIFY(writeFileBytes(app.deviceRoot() + QStringLiteral("/bin/ping.down"), QByteArray()));
    // The next pings come on the program's own schedule; on a machine loaded by parallel builds
    // they take longer than 15 s to be seen as lost.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::fromString(settings(app).value(QStringLiteral("LAST_INTERNET_DOWN")),
                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                 .isValid(),
        45000);
    QCOMPARE(server.requestCount(), 0);
}

QTEST_GUILESS_MAIN(TestFacadeProgram)
#include "tst_facadeprogram.moc"
