#pragma once

#include "httprequesthandler.h"

#include <QObject>
#include <QSettings>

#include <memory>

// Accepts HTTP (or HTTPS) connections and hands every request to one handler, on a pool
// of worker threads. Settings (group "listener"):
//   host              address to bind; empty: every IPv4 interface
//   port              TCP port; 0 picks a free one (see serverPort())
//   maxThreads        worker threads, so requests answered at once; connections that wait
//                     for their next request, or for the rest of its header section, hold
//                     no worker
//   readTimeout       ms to wait for request data before the connection is closed, also
//                     between requests (the Keep-Alive time); a header section must be
//                     complete within HeaderDeadline (or readTimeout when shorter) of its
//                     first byte
//   maxRequestSize    largest request, header section and body, unless multipart
//   maxMultiPartSize  largest multipart request
//   sslKeyFile, sslCertFile  PEM files relative to the configuration file's folder; both
//                     set switch the port to TLS
// The port is bound by the constructor; connections are accepted once the event loop runs.
// One client address holds at most MaxConnectionsPerAddress connections at a time; further
// ones are closed at once. All connections together stay below the process's descriptor
// limit (ConnectionLimits::maxConnections).
class HttpListener : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxConnectionsPerAddress = 32;
    static constexpr int HeaderDeadline = 10000; // ms

    HttpListener(const QSettings *settings, HttpRequestHandler *requestHandler, QObject *parent = nullptr);
    ~HttpListener() override;

    // Binds the port (done by the constructor); false, with the reason logged, on failure.
    bool listen();
    // Stops accepting and waits for the worker threads.
    void close();

    bool isListening() const;
    bool isSecure() const;
    quint16 serverPort() const;

private slots:
    void startServing();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
