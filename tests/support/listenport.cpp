#include "listenport.h"

#include "filebytes.h"

#include <QHostAddress>
#include <QList>
#include <QRandomGenerator>
#include <QTcpServer>

namespace {

constexpr int kLowest = 10000;

// The first port the system gives the ends of connections (net.ipv4.ip_local_port_range).
int firstSystemPort()
{
    const QList<QByteArray> range
        = readFileBytes(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range")).simplified().split(' ');
    bool ok = false;
    const int first = range.value(0).toInt(&ok);
    // 32768 is used when the range file cannot be read or its first field is not a number.
    return ok ? first : 32768;
}

} // namespace

quint16 portToListenOn()
{
    const int end = firstSystemPort();
    if (end <= kLowest + 1)
        return 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        // bounded's upper end is exclusive: with a local range starting at 32768, ports 10000 to
        // 32767 can be picked.
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(kLowest, end));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}
