#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

// A care server address on this machine where nothing listens: a request there fails at once,
// before any answer.
inline QString closedEndpoint()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1/api/index.php").arg(port);
}
