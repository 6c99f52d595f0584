// Web manager throughput against nginx: wrk for 10 s on 16 connections each against
//   1. nginx serving the dashboard's style sheet (the baseline),
//   2. the web manager serving the same file,
//   3. the web manager's dashboard for a logged-in session,
// then the web manager's resident memory. Reports the ratios against the targets
// (static >= 0.5 of nginx, dashboard >= 0.1 of nginx, no errors, memory < 40 MB).
#include "filebytes.h"
#include "rawhttpclient.h"
#include "tabletlayout.h"
#include "webmanagerstartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

struct WrkResult
{
    double requestsPerSecond = 0;
    qint64 errors = -1;
    bool ok() const { return errors == 0 && requestsPerSecond > 0; }
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForHttp(quint16 port, const QByteArray &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QCoreApplication::processEvents();
        if (rawHttpExchange(port, rawHttpRequest("GET", target), 200).complete)
            return true;
        QThread::msleep(50); // a server still starting: nothing to wait on but its port
    }
    return false;
}

WrkResult runWrk(const QString &url, const QByteArray &cookie = QByteArray())
{
    QStringList args = { QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d10s") };
    if (!cookie.isEmpty())
        args << QStringLiteral("-H")
             << QStringLiteral("Cookie: sessionid=%1").arg(QString::fromLatin1(cookie));
    args << url;
    QProcess wrk;
    wrk.start(QStringLiteral("wrk"), args);
    wrk.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    std::printf("--- wrk %s\n%s", qPrintable(url), qPrintable(out));

    WrkResult result;
    const QRegularExpressionMatch rps
        = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    if (rps.hasMatch())
        result.requestsPerSecond = rps.captured(1).toDouble();
    result.errors = 0;
    const QRegularExpressionMatch non2xx
        = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses:\\s+(\\d+)")).match(out);
    if (non2xx.hasMatch())
        result.errors += non2xx.captured(1).toLongLong();
    const QRegularExpressionMatch socket = QRegularExpression(
        QStringLiteral("Socket errors: connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)"))
                                               .match(out);
    if (socket.hasMatch()) {
        for (int i = 1; i <= 4; ++i)
            result.errors += socket.captured(i).toLongLong();
    }
    if (wrk.exitStatus() != QProcess::NormalExit || wrk.exitCode() != 0)
        result.errors = -1;
    return result;
}

qint64 residentKiB(qint64 pid)
{
    const QByteArray status = readFileBytes(QStringLiteral("/proc/%1/status").arg(pid));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initWebManagerResources();
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()) {
        std::fprintf(stderr, "wrk is missing: run bench/webmanager/run.sh\n");
        return 2;
    }
    QString nginx = QStandardPaths::findExecutable(
        QStringLiteral("nginx"), { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin") });
    if (nginx.isEmpty()) {
        std::fprintf(stderr, "nginx is missing: run bench/webmanager/run.sh\n");
        return 2;
    }

    // The web manager in a tablet layout, on a free loopback port, with a super-user PIN.
    TabletLayout layout;
    const QString exe = layout.webManagerDir() + QStringLiteral("/VardeonWebManager");
    QFile::copy(QStringLiteral(VARDEON_WEBMANAGER_EXE), exe);
    layout.writeSettings({ { QStringLiteral("FACILITY_NAME"), QStringLiteral("Bench Care Home") } });
    layout.writeStatistics({ { QStringLiteral("BATTERY_HEALTH"), QStringLiteral("150") } });
    const quint16 port = freePort();
    QByteArray config = readFileBytes(QStringLiteral(":/etc/VardeonWebManager.ini"));
    config.replace("port=8080", "port=" + QByteArray::number(port));
    config.replace(";host=192.168.0.100", "host=127.0.0.1");
    config += "[login]\r\nsuperUserPin=24680\r\n";
    QDir().mkpath(layout.webManagerDir() + QStringLiteral("/conf"));
    writeFileBytes(layout.webManagerDir() + QStringLiteral("/conf/VardeonWebManager.ini"), config);

    QProcess manager;
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.setStandardErrorFile(QProcess::nullDevice());
    manager.start(exe, QStringList());
    if (!manager.waitForStarted(5000) || !waitForHttp(port, "/pages/css/style.css")) {
        std::fprintf(stderr, "the web manager did not start\n");
        return 1;
    }
    const RawHttpReply login = rawHttpExchange(port,
        rawHttpRequest("POST", "/login", { { "Content-Type", "application/x-www-form-urlencoded" } },
            "uname=SUPER_USER&psw=24680"));
    QByteArray session;
    for (const QByteArray &cookie : login.headers("Set-Cookie")) {
        if (cookie.startsWith("sessionid="))
            session = cookie.mid(10, cookie.indexOf(';') - 10);
    }
    if (session.isEmpty()) {
        std::fprintf(stderr, "login failed\n");
        stopProcess(manager);
        return 1;
    }

    // nginx serving the same file from a folder of its own.
    QTemporaryDir nginxDir;
    const quint16 nginxPort = freePort();
    QDir().mkpath(nginxDir.path() + QStringLiteral("/root/pages/css"));
    writeFileBytes(nginxDir.path() + QStringLiteral("/root/pages/css/style.css"),
        readFileBytes(QStringLiteral(":/etc/pages/css/style.css")));
    const QString nginxConf = QStringLiteral(
        "user root;\nworker_processes auto;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
        "events { worker_connections 1024; }\n"
        "http {\n  access_log off;\n  client_body_temp_path %1/tmp;\n  proxy_temp_path %1/tmp;\n"
        "  fastcgi_temp_path %1/tmp;\n  uwsgi_temp_path %1/tmp;\n  scgi_temp_path %1/tmp;\n"
        "  types { text/css css; }\n"
        "  server {\n    listen 127.0.0.1:%2;\n    root %1/root;\n    add_header Cache-Control max-age=60;\n "
        " }\n}\n")
                                  .arg(nginxDir.path())
                                  .arg(nginxPort);
    QDir().mkpath(nginxDir.path() + QStringLiteral("/tmp"));
    writeFileBytes(nginxDir.path() + QStringLiteral("/nginx.conf"), nginxConf.toUtf8());
    QProcess nginxProcess;
    nginxProcess.setStandardOutputFile(QProcess::nullDevice());
    nginxProcess.setStandardErrorFile(QProcess::nullDevice());
    nginxProcess.start(nginx,
        { QStringLiteral("-c"), nginxDir.path() + QStringLiteral("/nginx.conf"), QStringLiteral("-p"),
            nginxDir.path() });
    if (!nginxProcess.waitForStarted(5000) || !waitForHttp(nginxPort, "/pages/css/style.css")) {
        std::fprintf(stderr, "nginx did not start\n");
        stopProcess(manager);
        return 1;
    }

    const WrkResult baseline
        = runWrk(QStringLiteral("http://127.0.0.1:%1/pages/css/style.css").arg(nginxPort));
    const WrkResult staticFile = runWrk(QStringLiteral("http://127.0.0.1:%1/pages/css/style.css").arg(port));
    const WrkResult dashboard = runWrk(QStringLiteral("http://127.0.0.1:%1/login").arg(port), session);
    const qint64 rss = residentKiB(manager.processId());
    stopProcess(nginxProcess);
    stopProcess(manager);

    const double staticRatio
        = baseline.requestsPerSecond > 0 ? staticFile.requestsPerSecond / baseline.requestsPerSecond : 0;
    const double dashboardRatio
        = baseline.requestsPerSecond > 0 ? dashboard.requestsPerSecond / baseline.requestsPerSecond : 0;
    const bool staticOk = staticFile.ok() && staticRatio >= 0.5;
    const bool dashboardOk = dashboard.ok() && dashboardRatio >= 0.1;
    const bool memoryOk = rss > 0 && rss < 40 * 1024;
    std::printf("\n=== web manager against nginx (same run, loopback, wrk -t2 -c16 -d10s)\n");
    std::printf(
        "nginx static          %10.0f req/s  errors %lld\n", baseline.requestsPerSecond, baseline.errors);
    std::printf("web manager static    %10.0f req/s  errors %lld  ratio %.2f (target >= 0.50) %s\n",
        staticFile.requestsPerSecond, staticFile.errors, staticRatio, staticOk ? "ok" : "MISSED");
    std::printf("web manager dashboard %10.0f req/s  errors %lld  ratio %.2f (target >= 0.10) %s\n",
        dashboard.requestsPerSecond, dashboard.errors, dashboardRatio, dashboardOk ? "ok" : "MISSED");
    std::printf("web manager resident memory after the runs: %.1f MB (target < 40 MB) %s\n", rss / 1024.0,
        memoryOk ? "ok" : "MISSED");
    return baseline.ok() && staticOk && dashboardOk && memoryOk ? 0 : 1;
}
