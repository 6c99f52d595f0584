// The web manager against nginx on loopback, with wrk (16 connections, 2 threads):
//   1. static file: nginx and the web manager serving the dashboard's style sheet, in
//      interleaved pairs (nginx, web manager, nginx, ...); the median of the pairs' ratios;
//   2. dashboard: the web manager's dashboard for a logged-in session, with every settings
//      and statistics key filled, against nginx's static rate, in interleaved pairs;
//   3. idle and slow clients: 200 idle connections (half after an answered request), then
//      200 connections sending a header section slowly: how long a new client waits, and
//      the resident memory while they are open;
//   4. a burst of odd requests (uploads near the multipart limit, header sections near the
//      request limit, refused bodies, many ranges, wrong logins) from 32 clients at once, then
//      the resident memory once the burst is over.
//   5. CPU time per static request: a second nginx (two workers) and the web manager pinned
//      to the same two cores, wrk on others; each server's CPU time (user and system, all its
//      threads and processes) over a run divided by the requests answered, in 25 interleaved
//      pairs of 2 s runs. On a loaded machine the rate favours the server with more threads;
//      CPU time per request does not.
//   6. CPU time per request with 5,000 idle connections held (25 from each of 200 client
//      addresses) against none, pinned as in 5., in 7 interleaved pairs (none, held, none, ...):
//      wrk keeping 16 connections, wrk opening a new connection for every request on 16, and
//      one client doing so (every request passes through the hub); with the crowd held a new
//      client's longest wait too. --crowd runs this section alone.
// nginx is configured like for like: sendfile, open_file_cache, the same Cache-Control.
// Targets: static >= 0.5, dashboard >= 0.1, no errors, a new client answered within 1 s,
// resident memory < 40 MB with the idle or slow connections open and after the burst, CPU
// time per static request at most twice nginx's, CPU time per request with 5,000 connections
// held at most twice that with none.
#include "connectioncrowd.h"
#include "filebytes.h"
#include "listenport.h"
#include "pairedratio.h"
#include "rawhttpclient.h"
#include "vocabulary.h"
#include "webmanagerprocess.h"
#include "webmanagerstartup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPairs = 5;
constexpr int kCpuPairs = 25;
constexpr int kCrowdPairs = 7;
constexpr int kCrowdAddresses = 200;
constexpr int kCrowdPerAddress = 25;

struct WrkResult
{
    double requestsPerSecond = 0;
    qint64 errors = -1;
    bool ok() const { return errors == 0 && requestsPerSecond > 0; }
};

WrkResult runWrk(const QString &url, const QByteArray &cookie = QByteArray())
{
    QStringList args = { QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d4s") };
    if (!cookie.isEmpty())
        args << QStringLiteral("-H")
             << QStringLiteral("Cookie: sessionid=%1").arg(QString::fromLatin1(cookie));
    args << url;
    QProcess wrk;
    wrk.start(QStringLiteral("wrk"), args);
    wrk.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(wrk.readAllStandardOutput());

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Interleaved pairs of baseline and subject; prints each pair and returns the median ratio, or
// Bench::Unfinished when a run of wrk failed or met errors (such a pair gives no ratio).
double measurePairs(const char *name, const QString &baselineUrl, const QString &subjectUrl,
    const QByteArray &cookie, bool &errorFree)
{
    std::vector<double> ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        const WrkResult baseline = runWrk(baselineUrl);
        const WrkResult subject = runWrk(subjectUrl, cookie);
        const bool measured = baseline.ok() && subject.ok();
        errorFree = errorFree && measured;
        std::printf(
            "  %-10s pair %d: nginx %9.0f req/s (errors %lld), web manager %9.0f req/s (errors %lld), ", name,
            pair + 1, baseline.requestsPerSecond, baseline.errors, subject.requestsPerSecond, subject.errors);
        if (measured) {
            ratios.push_back(subject.requestsPerSecond / baseline.requestsPerSecond);
            std::printf("ratio %.3f\n", ratios.back());
        } else {
            std::printf("FAIL: no ratio\n");
        }
        std::fflush(stdout);
    }
    return ratios.size() == size_t(kPairs) ? median(ratios) : Bench::Unfinished;
}

qint64 residentKiB(qint64 pid)
{
    const QByteArray status = readFileBytes(QStringLiteral("/proc/%1/status").arg(pid));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The longest of five waits of a new client for the style sheet, in ms (-1: no answer in 10 s).
qint64 newClientWaitMs(quint16 port)
{
    qint64 longest = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (rawHttpExchange(port, rawHttpRequest("GET", "/pages/css/style.css"), 10000).status != 200)
            return -1;
        longest = std::max(longest, timer.elapsed());
    }
    return longest;
}

// 200 connections from ten client addresses: the first 100 send first, the others send second.
void openCrowd(ConnectionCrowd &crowd, quint16 port, const QByteArray &first, const QByteArray &second)
{
    for (int host = 2; host < 12; ++host) {
        crowd.open(port, 10, first, host);
        crowd.open(port, 10, second, host);
    }
}

struct CrowdFigures
{
    qint64 waitMs = -1; // the longest wait of a new client
    qint64 residentKiB = 0; // the web manager's, with the crowd open
    int open = 0; // connections of the crowd the server kept
};

// 200 connections (openCrowd), each sending more once more after a moment when it is not
// empty, beside a new client; then the crowd closes and the server lets go of it, so the
// next crowd's addresses start with none of their connections counted.
CrowdFigures amongCrowd(const WebManagerProcess &manager, const QByteArray &first, const QByteArray &second,
    const QByteArray &more)
{
    const qint64 pid = manager.processId();
    const int filesBefore = ConnectionCrowd::openFileCount(pid);
    CrowdFigures figures;
    {
        ConnectionCrowd crowd;
        openCrowd(crowd, manager.port(), first, second);
        if (!more.isEmpty())
            crowd.sendToAll(more);
        figures.waitMs = newClientWaitMs(manager.port());
        figures.residentKiB = residentKiB(pid);
        figures.open = crowd.size() - crowd.closedByServer();
    }
    const QDeadlineTimer deadline(10000);
    while (ConnectionCrowd::openFileCount(pid) > filesBefore && !deadline.hasExpired())
        QThread::msleep(20); // the server closing its ends: nothing to wait on from here
    return figures;
}

QByteArray multipartUpload(int size)
{
    const QByteArray body = "--bb\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\nshow\r\n"
                            "--bb\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"a.jpg\"\r\n"
                            "Content-Type: image/jpeg\r\n\r\n"
        + QByteArray(size, 'j') + "\r\n--bb--\r\n";
    return rawHttpRequest("POST", "/file", { { "Content-Type", "multipart/form-data; boundary=bb" } }, body);
}

// 32 clients at once, each sending every kind of odd request a few times.
void burstOfOddRequests(quint16 port)
{
    QList<QPair<QByteArray, QByteArray>> bigHeaders;
    for (int i = 0; i < 14; ++i)
        bigHeaders.append({ "X-Filler-" + QByteArray::number(i), QByteArray(1000, 'h') });
    QByteArray ranges = "bytes=0-99";
    for (int i = 1; i < 16; ++i)
        ranges += ',' + QByteArray::number(i * 1000) + '-' + QByteArray::number(i * 1000 + 5000);
    const QList<QByteArray> requests = {
        multipartUpload(2000000),
        multipartUpload(500000),
        rawHttpRequest("GET", "/pages/css/style.css", bigHeaders),
        rawHttpRequest("POST", "/login", { { "Content-Type", "application/x-www-form-urlencoded" } },
            "uname=SUPER_USER&psw=" + QByteArray(17000, '1')),
        rawHttpRequest("GET", "/pages/css/bootstrap.min.css", { { "Range", ranges } }),
        rawHttpRequest("POST", "/login", { { "Content-Type", "application/x-www-form-urlencoded" } },
            "uname=Nobody&psw=1234"),
        rawHttpRequest("GET", "/dump?" + QByteArray(7000, 'q'), { { "Cookie", QByteArray(5000, 'c') } }),
    };
    std::vector<QThread *> clients;
    for (int i = 0; i < 32; ++i) {
        clients.push_back(QThread::create([port, requests, i] {
            for (int round = 0; round < 3; ++round) {
                for (int r = 0; r < requests.size(); ++r)
                    rawHttpExchange(port, requests.at((r + i) % requests.size()), 20000);
            }
        }));
        clients.back()->start();
    }
    for (QThread *client : clients) {
        client->wait();
        delete client;
    }
}

// Resident memory after the server has been quiet for a moment.
qint64 settledResidentKiB(qint64 pid)
{
    QThread::sleep(2);
    return residentKiB(pid);
}

// workers: nginx's worker_processes ("auto": one a core).
QString startNginx(QProcess &nginx, QTemporaryDir &dir, quint16 port, const QString &workers)
{
    QString program = QStandardPaths::findExecutable(
        QStringLiteral("nginx"), { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin") });
    if (program.isEmpty())
        return QStringLiteral("nginx is missing: run bench/webmanager/run.sh");
    QDir().mkpath(dir.path() + QStringLiteral("/root/pages/css"));
    QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
    writeFileBytes(dir.path() + QStringLiteral("/root/pages/css/style.css"),
        readFileBytes(QStringLiteral(":/etc/pages/css/style.css")));
    // Like for like: the web manager keeps small files in memory and answers from there.
    const QString conf = QStringLiteral(
        "user root;\nworker_processes %3;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
        "events { worker_connections 1024; }\n"
        "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000;\n"
        "  open_file_cache max=1000 inactive=60s;\n  open_file_cache_valid 60s;\n"
        "  client_body_temp_path %1/tmp;\n  proxy_temp_path %1/tmp;\n"
        "  fastcgi_temp_path %1/tmp;\n  uwsgi_temp_path %1/tmp;\n  scgi_temp_path %1/tmp;\n"
        "  types { text/css css; }\n"
        "  server {\n    listen 127.0.0.1:%2;\n    root %1/root;\n    add_header Cache-Control max-age=60;\n "
        " }\n}\n")
                             .arg(dir.path())
                             .arg(port)
                             .arg(workers);
    writeFileBytes(dir.path() + QStringLiteral("/nginx.conf"), conf.toUtf8());
    nginx.setStandardOutputFile(QProcess::nullDevice());
    nginx.setStandardErrorFile(QProcess::nullDevice());
    nginx.start(program,
        { QStringLiteral("-c"), dir.path() + QStringLiteral("/nginx.conf"), QStringLiteral("-p"),
            dir.path() });
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (rawHttpExchange(port, rawHttpRequest("GET", "/pages/css/style.css"), 200).complete)
            return QString();
        QThread::msleep(50); // a starting server: nothing to wait on but its port
    }
    return QStringLiteral("nginx did not start");
}

QString loadAverage()
{
    return QString::fromLatin1(readFileBytes(QStringLiteral("/proc/loadavg")))
        .section(QLatin1Char(' '), 0, 2);
}

// The processes whose parent is pid.
QList<qint64> childProcesses(qint64 pid)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 candidate = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(candidate));
        // After the command name in parentheses: state, then the parent's id.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children.append(candidate);
    }
    return children;
}

// CPU time, user and system, of a process and its child processes, in ms.
double cpuTimeMs(qint64 pid)
{
    double total = 0;
    for (const qint64 process : QList<qint64> { pid } + childProcesses(pid)) {
        const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(process));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0
                / double(::sysconf(_SC_CLK_TCK));
    }
    return total;
}

// Pins every thread of a process and of its child processes to the cores.
bool pinToCores(qint64 pid, const QList<int> &cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores)
        CPU_SET(core, &set);
    bool ok = true;
    for (const qint64 process : QList<qint64> { pid } + childProcesses(pid)) {
        const QStringList threads
            = QDir(QStringLiteral("/proc/%1/task").arg(process)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &thread : threads)
            ok = ::sched_setaffinity(pid_t(thread.toLongLong()), sizeof(set), &set) == 0 && ok;
    }
    return ok;
}

QString coreList(const QList<int> &cores)
{
    QStringList names;
    for (const int core : cores)
        names << QString::number(core);
    return names.join(QLatin1Char(','));
}

// Runs wrk on clientCores against url; returns the requests answered (-1 on an error).
// wrkOptions: further options, such as a header.
qint64 requestsAnswered(const QString &url, const QList<int> &clientCores, const QStringList &wrkOptions = {})
{
    QProcess wrk;
    wrk.start(QStringLiteral("taskset"),
        QStringList { QStringLiteral("-c"), coreList(clientCores), QStringLiteral("wrk"),
            QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d2s") }
            + wrkOptions + QStringList { url });
    wrk.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    if (wrk.exitStatus() != QProcess::NormalExit || wrk.exitCode() != 0
        || out.contains(QStringLiteral("Non-2xx")) || out.contains(QStringLiteral("Socket errors"))) {
        std::fprintf(stderr, "wrk failed:\n%s\n", qPrintable(out));
        return -1;
    }
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d+) requests in")).match(out);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// CPU time of the server process pid per request wrk makes of url, in microseconds (-1 on an
// error).
double cpuPerRequestUs(
    qint64 pid, const QString &url, const QList<int> &clientCores, const QStringList &wrkOptions = {})
{
    const double before = cpuTimeMs(pid);
    const qint64 requests = requestsAnswered(url, clientCores, wrkOptions);
    const double used = cpuTimeMs(pid) - before;
    return requests > 0 ? used * 1000.0 / double(requests) : -1;
}

struct CpuFigures
{
    Bench::PairedRatio perRequestUs; // nginx's, the web manager's
    bool ok = false; // pinned, and every run without errors
};

// The cores this process may run on; the servers take the last two, wrk the two before.
struct Cores
{
    QList<int> all;
    QList<int> server;
    QList<int> client;

    Cores()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ::sched_getaffinity(0, sizeof(allowed), &allowed);
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &allowed))
                all.append(core);
        }
        server = all.mid(std::max(0, int(all.size()) - 2));
        client = all.size() < 4 ? all : all.mid(int(all.size()) - 4, 2);
    }
};

// Section 5: the web manager (pid, serving staticUrl) and a second nginx of two workers pinned
// to the same two cores, wrk on two others where there are.
CpuFigures measureCpuPerRequest(qint64 pid, const QString &staticUrl)
{
    CpuFigures figures;
    const Cores pinning;
    const QList<int> &cores = pinning.all;
    const QList<int> &serverCores = pinning.server;
    const QList<int> &clientCores = pinning.client;
    QTemporaryDir nginxDir;
    QProcess nginx;
    const quint16 nginxPort = portToListenOn();
    const QString nginxError = startNginx(nginx, nginxDir, nginxPort, QStringLiteral("2"));
    if (!nginxError.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(nginxError));
        return figures;
    }
    const bool pinned = pinToCores(nginx.processId(), serverCores) && pinToCores(pid, serverCores);
    std::printf("=== CPU time per static request (servers on cores %s, wrk -t2 -c16 -d2s on cores %s)\n",
        qPrintable(coreList(serverCores)), qPrintable(coreList(clientCores)));
    std::printf("  load before: %s\n", qPrintable(loadAverage()));
    const QString nginxUrl = QStringLiteral("http://127.0.0.1:%1/pages/css/style.css").arg(nginxPort);
    figures.perRequestUs = Bench::measurePairs(
        kCpuPairs, [&] { return cpuPerRequestUs(nginx.processId(), nginxUrl, clientCores); },
        [&] { return cpuPerRequestUs(pid, staticUrl, clientCores); });
    std::printf("  load after: %s\n", qPrintable(loadAverage()));
    const auto allMeasured
        = [](const std::vector<double> &costs) { return *std::min_element(costs.begin(), costs.end()) > 0; };
    figures.ok
        = pinned && allMeasured(figures.perRequestUs.baseline) && allMeasured(figures.perRequestUs.subject);
    nginx.terminate();
    nginx.waitForFinished(5000);
    pinToCores(pid, cores);
    return figures;
}

// CPU time per request against nginx's: the target is met and every run was measured.
bool reportCpu(const CpuFigures &cpu)
{
    const bool met
        = cpu.perRequestUs.report("CPU time per static request, nginx (baseline) / web manager", "us", 2.0);
    // Single pairs spread widely on a shared machine: the middle half of them shows how far.
    std::vector<double> ratios = cpu.perRequestUs.ratios;
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        std::printf("  middle half of the pairs: %.2fx to %.2fx\n", ratios[ratios.size() / 4],
            ratios[(ratios.size() * 3) / 4]);
    if (!cpu.ok)
        std::printf("  CPU runs: not pinned, or SOME ERRORS\n");
    return met && cpu.ok;
}

// Waits until the web manager (pid) holds files open, at least (or, with atMost, at most)
// that many; false after 30 s.
bool filesOpenReach(qint64 pid, int count, bool atMost)
{
    const QDeadlineTimer deadline(30000);
    for (;;) {
        const int open = ConnectionCrowd::openFileCount(pid);
        if (atMost ? open <= count : open >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20); // another process's descriptors: nothing to wait on from here
    }
}

// One way of asking in section 6: wrk's options and the CPU time per request it measured.
struct ClientKind
{
    const char *label;
    QStringList wrkOptions;
    Bench::PairedRatio perRequestUs; // none held, 5,000 held
};

struct HeldCrowdFigures
{
    // wrk keeping its 16 connections; 16 connections, a new one for every request; one
    // client asking once at a time on a new connection, so that every request passes
    // through the hub.
    std::vector<ClientKind> kinds = {
        { "16 connections kept", {} },
        { "16 clients, a new connection each request",
            { QStringLiteral("-H"), QStringLiteral("Connection: close") } },
        { "one client, a new connection each request",
            { QStringLiteral("-t1"), QStringLiteral("-c1"), QStringLiteral("-H"),
                QStringLiteral("Connection: close") } },
    };
    qint64 longestWaitMs = 0; // a new client's, with the crowd held
    bool ok = false; // pinned, every crowd held whole, every run without errors
};

// Section 6: the web manager's CPU time per request with 5,000 idle connections held against
// none, in interleaved pairs.
HeldCrowdFigures measureHeldCrowd(const WebManagerProcess &manager, const QString &staticUrl)
{
    HeldCrowdFigures figures;
    const qint64 pid = manager.processId();
    const Cores pinning;
    bool ok = pinToCores(pid, pinning.server);
    const int crowdSize = kCrowdAddresses * kCrowdPerAddress;
    std::printf("=== CPU time per request with %d idle connections held from %d addresses (web manager on "
                "cores %s, wrk -d2s on cores %s)\n",
        crowdSize, kCrowdAddresses, qPrintable(coreList(pinning.server)),
        qPrintable(coreList(pinning.client)));
    std::printf("  load before: %s\n", qPrintable(loadAverage()));
    const int filesBefore = ConnectionCrowd::openFileCount(pid);
    for (int pair = 0; pair < kCrowdPairs; ++pair) {
        std::vector<double> none;
        for (const ClientKind &kind : figures.kinds)
            none.push_back(cpuPerRequestUs(pid, staticUrl, pinning.client, kind.wrkOptions));
        std::vector<double> held;
        {
            ConnectionCrowd crowd;
            for (int host = 0; host < kCrowdAddresses; ++host)
                crowd.open(manager.port(), kCrowdPerAddress, QByteArray(), 2 + host);
            const bool whole
                = crowd.size() == crowdSize && filesOpenReach(pid, filesBefore + crowdSize, false);
            for (const ClientKind &kind : figures.kinds)
                held.push_back(cpuPerRequestUs(pid, staticUrl, pinning.client, kind.wrkOptions));
            const qint64 waitMs = newClientWaitMs(manager.port());
            figures.longestWaitMs = std::max(figures.longestWaitMs, waitMs);
            ok = ok && whole && waitMs >= 0 && crowd.closedByServer() == 0;
        }
        ok = ok && filesOpenReach(pid, filesBefore, true);
        std::printf("  pair %d (none / held, us):", pair + 1);
        for (size_t i = 0; i < figures.kinds.size(); ++i) {
            figures.kinds[i].perRequestUs.add(none[i], held[i]);
            std::printf(" %.1f / %.1f", none[i], held[i]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("  load after: %s\n", qPrintable(loadAverage()));
    pinToCores(pid, pinning.all);
    const auto allMeasured
        = [](const std::vector<double> &costs) { return *std::min_element(costs.begin(), costs.end()) > 0; };
    figures.ok = ok;
    for (const ClientKind &kind : figures.kinds)
        figures.ok
            = figures.ok && allMeasured(kind.perRequestUs.baseline) && allMeasured(kind.perRequestUs.subject);
    return figures;
}

bool reportHeldCrowd(const HeldCrowdFigures &figures)
{
    bool met = true;
    for (const ClientKind &kind : figures.kinds) {
        const QByteArray label
            = QByteArray("CPU time per request, ") + kind.label + ", none held (baseline) / 5,000 held";
        met = kind.perRequestUs.report(label.constData(), "us", 2.0) && met;
    }
    std::printf("  a new client waited at most %lld ms with the crowd held (target < 1000 ms)\n",
        figures.longestWaitMs);
    if (!figures.ok)
        std::printf("  crowd runs: not pinned, a crowd not held whole, or SOME ERRORS\n");
    return met && figures.ok && figures.longestWaitMs < 1000;
}

// The descriptor limit raised as far as allowed, for the crowd and for the web manager,
// which inherits it.
void raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Every settings and statistics key with a value of a realistic length.
void fillStores(TabletLayout &layout)
{
    QMap<QString, QString> settings;
    for (const QString &key : SETTINGS_KEYS_TO_STR)
        settings.insert(key, key.toLower() + QStringLiteral(" value 0123456789"));
    settings.insert(QStringLiteral("FACILITY_NAME"), QStringLiteral("Bench Care Home"));
    layout.writeSettings(settings);
    QMap<QString, QString> statistics;
    for (const QString &key : STATISTICS_KEYS_TO_STR)
        statistics.insert(key, key.toLower() + QStringLiteral(" 42"));
    statistics.insert(QStringLiteral("BATTERY_HEALTH"), QStringLiteral("150"));
    layout.writeStatistics(statistics);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initWebManagerResources();
    raiseDescriptorLimit();
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()) {
        std::fprintf(stderr, "wrk is missing: run bench/webmanager/run.sh\n");
        return 2;
    }

    // The web manager with its default configuration, on a free loopback port.
    WebManagerProcess manager(QStringLiteral(VARDEON_WEBMANAGER_EXE));
    fillStores(manager.layout());
    if (!manager.configure("24680", { { "readTimeout=1000", "readTimeout=60000" } })
        || !manager.start(false)) {
        std::fprintf(stderr, "the web manager did not start\n");
        return 1;
    }
    const QByteArray session
        = WebManagerProcess::sessionIdOf(manager.post("/login", "uname=SUPER_USER&psw=24680"));
    if (session.isEmpty()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    // The session's dashboard shows the filled stores (a login form would be measured otherwise).
    const QByteArray dashboard = manager.get("/login", session).body;
    if (!dashboard.contains("Bench Care Home") || !dashboard.contains("pending_orders 42")) {
        std::fprintf(stderr, "the dashboard does not show the stores\n");
        return 1;
    }

    const QString staticUrl = QStringLiteral("http://127.0.0.1:%1/pages/css/style.css").arg(manager.port());
    // --cpu: section 5 alone.
    if (app.arguments().contains(QStringLiteral("--cpu")))
        return reportCpu(measureCpuPerRequest(manager.processId(), staticUrl)) ? 0 : 1;
    // --crowd: section 6 alone.
    if (app.arguments().contains(QStringLiteral("--crowd")))
        return reportHeldCrowd(measureHeldCrowd(manager, staticUrl)) ? 0 : 1;

    QTemporaryDir nginxDir;
    QProcess nginx;
    const quint16 nginxPort = portToListenOn();
    const QString nginxError = startNginx(nginx, nginxDir, nginxPort, QStringLiteral("auto"));
    if (!nginxError.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(nginxError));
        return 2;
    }

    const QString nginxUrl = QStringLiteral("http://127.0.0.1:%1/pages/css/style.css").arg(nginxPort);
    const QString dashboardUrl = QStringLiteral("http://127.0.0.1:%1/login").arg(manager.port());
    bool errorFree = true;
    std::printf("=== throughput, interleaved pairs (wrk -t2 -c16 -d4s)\n");
    const double staticRatio = measurePairs("static", nginxUrl, staticUrl, QByteArray(), errorFree);
    const double dashboardRatio = measurePairs("dashboard", nginxUrl, dashboardUrl, session, errorFree);
    nginx.terminate();
    nginx.waitForFinished(5000);
    const qint64 pid = manager.processId();

    const CpuFigures cpu = measureCpuPerRequest(pid, staticUrl);
    const HeldCrowdFigures heldCrowd = measureHeldCrowd(manager, staticUrl);

    const qint64 afterThroughput = settledResidentKiB(pid);

    std::printf("=== idle and slow clients (200 connections from ten addresses, read time-out 60 s)\n");
    const CrowdFigures idle
        = amongCrowd(manager, QByteArray(), rawHttpRequest("GET", "/pages/css/style.css"), QByteArray());
    std::printf("  200 idle: %d kept open, a new client waited at most %lld ms, resident %.1f MB\n",
        idle.open, idle.waitMs, idle.residentKiB / 1024.0);
    const QByteArray partial = "GET /pages/css/style.css HTTP/1.1\r\nHost: a\r\nX-Slow: 1\r\n";
    const CrowdFigures slow = amongCrowd(manager, partial, partial, "X-Slower: 2\r\n");
    std::printf("  200 slow: %d kept open, a new client waited at most %lld ms, resident %.1f MB\n",
        slow.open, slow.waitMs, slow.residentKiB / 1024.0);

    std::printf("=== burst of odd requests (32 clients)\n");
    const qint64 beforeBurst = settledResidentKiB(pid);
    burstOfOddRequests(manager.port());
    const qint64 afterBurst = settledResidentKiB(pid);
    std::printf("  resident before %.1f MB, after %.1f MB\n", beforeBurst / 1024.0, afterBurst / 1024.0);
    const bool stillServing = manager.get("/pages/css/style.css").status == 200;
    manager.stop();

    const auto verdict = [](bool ok) { return ok ? "ok" : "MISSED"; };
    const bool staticOk = staticRatio >= 0.5;
    const bool dashboardOk = dashboardRatio >= 0.1;
    // The waits count only with every connection of the crowd open beside the new client.
    const auto served = [](const CrowdFigures &crowd) {
        return crowd.waitMs >= 0 && crowd.waitMs < 1000 && crowd.open == 200;
    };
    const bool waitOk = served(idle) && served(slow);
    const auto small = [](qint64 kib) { return kib > 0 && kib < 40 * 1024; };
    const bool memoryOk
        = small(afterThroughput) && small(idle.residentKiB) && small(slow.residentKiB) && small(afterBurst);
    std::printf(
        "\n=== web manager against nginx (same run, loopback, median of %d interleaved pairs)\n", kPairs);
    const auto ratioLine = [&verdict](const char *label, double ratio, double target, bool ok) {
        if (Bench::finished(ratio))
            std::printf("%s %.2f (target >= %.2f) %s\n", label, ratio, target, verdict(ok));
        else
            std::printf("%s FAIL: a pair did not finish without errors, no ratio\n", label);
    };
    ratioLine("static file ratio    ", staticRatio, 0.5, staticOk);
    ratioLine("dashboard ratio      ", dashboardRatio, 0.1, dashboardOk);
    std::printf("errors                %s\n", errorFree ? "none" : "SOME");
    std::printf("new client waited     %lld ms with 200 idle, %lld ms with 200 slow (target < 1000 ms) %s\n",
        idle.waitMs, slow.waitMs, verdict(waitOk));
    std::printf(
        "resident memory       %.1f MB after the runs, %.1f MB with 200 idle, %.1f MB with 200 slow,\n"
        "                      %.1f MB after the burst (target < 40 MB) %s\n",
        afterThroughput / 1024.0, idle.residentKiB / 1024.0, slow.residentKiB / 1024.0, afterBurst / 1024.0,
        verdict(memoryOk));
    std::printf("still serving after the burst: %s\n", stillServing ? "yes" : "NO");
    const bool cpuOk = reportCpu(cpu);
    const bool heldCrowdOk = reportHeldCrowd(heldCrowd);
    return staticOk && dashboardOk && errorFree && waitOk && memoryOk && stillServing && cpuOk && heldCrowdOk
        ? 0
        : 1;
}
