#pragma once

#include "rawhttpclient.h"
#include "tabletlayout.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>

// The VardeonWebManager program as a child process in its own tablet layout, configured for
// tests on a free loopback port. The caller makes the web manager's resources available
// (initWebManagerResources()): the configuration starts from the built-in default.
class WebManagerProcess
{
public:
    // executable: the built program, copied into the layout's program folder.
    explicit WebManagerProcess(const QString &executable);
    ~WebManagerProcess();

    TabletLayout &layout() { return m_layout; }
    QString configPath() const;

    // Writes the built-in configuration with a free loopback port, host 127.0.0.1,
    // readTimeout 1000 ms, the super-user PIN and then each (text, replacement) in order.
    bool configure(
        const QByteArray &superUserPin, const QList<QPair<QByteArray, QByteArray>> &replacements = {});

    // Starts the program and waits until it has started. With its standard error kept
    // (standardError()) or thrown away (for long runs that log a line per request).
    bool start(bool keepStandardError = true);
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    // The program's resident memory in KiB, from /proc (-1 when it cannot be read).
    qint64 residentKiB() const;
    // CPU time the program has used so far, user and system, in ms (-1 when unknown).
    qint64 cpuTimeMs() const;
    // Everything written so far (events are processed first).
    QByteArray standardError();

    // How long a test waits for the program's answer (to a request, or a log line, or connections
    // it accepts or closes) where it gives no bound of its own: an instrumented program on a busy
    // two-core machine can take longer than QtTest's 5 s.
    static constexpr int AnswerWaitMs = 20000;

    // Requests on 127.0.0.1 (over TLS when trust is set); the cookie is the session's.
    RawHttpReply get(
        const QByteArray &target, const QByteArray &cookie = QByteArray(), int waitMs = AnswerWaitMs);
    RawHttpReply post(const QByteArray &target, const QByteArray &formBody,
        const QByteArray &cookie = QByteArray(), int waitMs = AnswerWaitMs);
    void setTrust(const QList<QSslCertificate> &trust) { m_trust = trust; }

    // The session identifier a reply's Set-Cookie carries, if any.
    static QByteArray sessionIdOf(const RawHttpReply &reply);

private:
    TabletLayout m_layout;
    QProcess m_process;
    QByteArray m_stderr;
    quint16 m_port = 0;
    bool m_keepStandardError = true;
    QList<QSslCertificate> m_trust;
};
