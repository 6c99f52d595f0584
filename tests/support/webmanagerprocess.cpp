/*
 * Runs the web manager as a child process inside its own TabletLayout and talks to it over raw
 * HTTP. The usual order is configure(), which picks the port and writes the configuration, then
 * start(), then get() and post(). stop() also runs from start() and from the destructor. Kept
 * standard error reaches m_stderr two ways: the readyRead handler set up in the constructor, and
 * direct reads in standardError(). residentKiB() and cpuTimeMs() read the child's /proc files by
 * its process id.
 */
#include "webmanagerprocess.h"

#include "filebytes.h"
#include "listenport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

WebManagerProcess::WebManagerProcess(const QString &executable)
{
    QFile::copy(executable, m_layout.webManagerDir() + QStringLiteral("/VardeonWebManager"));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Runs only when the readyRead signal is delivered, which standardError()'s event processing
    // and start()'s waitForReadyRead() both bring about.
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
        [this] { m_stderr += m_process.readAllStandardError(); });
}

WebManagerProcess::~WebManagerProcess()
{
    stop();
}

QString WebManagerProcess::configPath() const
{
    return m_layout.webManagerDir() + QStringLiteral("/conf/VardeonWebManager.ini");
}

bool WebManagerProcess::configure(
    const QByteArray &superUserPin, const QList<QPair<QByteArray, QByteArray>> &replacements)
{
    m_port = portToListenOn();
    // A zero port stops here, before anything is written.
    if (!m_port)
        return false;
    QByteArray config = readFileBytes(QStringLiteral(":/etc/VardeonWebManager.ini"));
    if (config.isEmpty())
        return false;
    // The caller's replacements run after these, so they must match the already changed text, for
    // example "port=" with the chosen number.
    config.replace("port=8080", "port=" + QByteArray::number(m_port));
    config.replace(";host=192.168.0.100", "host=127.0.0.1");
    config.replace("readTimeout=60000", "readTimeout=1000");
    for (const auto &replacement : replacements)
        config.replace(replacement.first, replacement.second);
    // The login section goes last, with CRLF line endings.
    config += "[login]\r\nsuperUserPin=" + superUserPin + "\r\n";
    return QDir().mkpath(m_layout.webManagerDir() + QStringLiteral("/conf"))
        && writeFileBytes(configPath(), config);
}

bool WebManagerProcess::start(bool keepStandardError)
{
    stop();
    m_stderr.clear();
    m_keepStandardError = keepStandardError;
    // An empty file name puts standard error back on the pipe that the handler and standardError()
    // read.
    if (keepStandardError)
        m_process.setStandardErrorFile(QString());
    else
        m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Started from another folder: the program finds conf/ beside its executable.
    m_process.setWorkingDirectory(m_layout.root());
    m_process.start(m_layout.webManagerDir() + QStringLiteral("/VardeonWebManager"), QStringList());
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(15000);
    // Also ends when the program exits before it is ready, which gives false.
    while (!deadline.hasExpired() && isRunning()) {
        if (keepStandardError) {
            if (standardError().contains("VardeonWebManager has started"))
                return true;
            m_process.waitForReadyRead(100);
        } else {
            // With standard error thrown away, readiness means a complete reply to a stylesheet
            // request within 500 ms.
            if (m_port
                && rawHttpExchange(m_port, rawHttpRequest("GET", "/pages/css/style.css"), 500).complete)
                return true;
            QThread::msleep(50); // a starting server: nothing to wait on but its port
        }
    }
    return false;
}

void WebManagerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Five seconds for a clean exit, then a kill and five more seconds.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Drains any output the stopped program left in the pipe into m_stderr.
    standardError();
}

qint64 WebManagerProcess::residentKiB() const
{
    const QByteArray status = readFileBytes(QStringLiteral("/proc/%1/status").arg(processId()));
    const int at = status.indexOf("VmRSS:");
    if (at < 0)
        return -1;
    const int end = status.indexOf('\n', at);
    // For "VmRSS:   5120 kB", the text after the label trims to "5120 kB", loses " kB" and parses
    // as 5120. With no running process the file cannot be read, and the result is -1.
    QByteArray value = status.mid(at + 6, end - at - 6).trimmed();
    if (!value.endsWith(" kB"))
        return -1;
    value.chop(3);
    bool ok = false;
    const qint64 kib = value.trimmed().toLongLong(&ok);
    return ok ? kib : -1;
}

qint64 WebManagerProcess::cpuTimeMs() const
{
    const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(processId()));
    // After the command name in parentheses: state is field 3, utime and stime fields 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // Clock ticks become milliseconds: 250 ticks at 100 per second give 2500.
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ticksPerSecond;
}

QByteArray WebManagerProcess::standardError()
{
    // Lets the queued readyRead handler append first; the direct read then catches whatever it has
    // not.
    QCoreApplication::processEvents();
    if (m_keepStandardError)
        m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

RawHttpReply WebManagerProcess::get(const QByteArray &target, const QByteArray &cookie, int waitMs)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!cookie.isEmpty())
        headers.append({ "Cookie", "sessionid=" + cookie });
    // m_trust is passed on with every request.
    return rawHttpExchange(m_port, rawHttpRequest("GET", target, headers), waitMs, m_trust);
}

RawHttpReply WebManagerProcess::post(
    const QByteArray &target, const QByteArray &formBody, const QByteArray &cookie, int waitMs)
{
    QList<QPair<QByteArray, QByteArray>> headers
        = { { "Content-Type", "application/x-www-form-urlencoded" } };
    if (!cookie.isEmpty())
        headers.append({ "Cookie", "sessionid=" + cookie });
    return rawHttpExchange(m_port, rawHttpRequest("POST", target, headers, formBody), waitMs, m_trust);
}

QByteArray WebManagerProcess::sessionIdOf(const RawHttpReply &reply)
{
    for (const QByteArray &cookie : reply.headers("Set-Cookie")) {
        if (cookie.startsWith("sessionid="))
            return cookie.mid(10, cookie.indexOf(';') - 10);
    }
    return QByteArray();
}
