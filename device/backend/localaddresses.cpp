/*
 * Reads the system's network interfaces into plain records and picks one address each for Wi-Fi
 * and Ethernet. systemInterfaces() feeds pick(), and LocalAddresses::Source lets another list
 * replace it. An interface of any other type keeps kind Other and is never picked.
 */
#include "localaddresses.h"

#include <QNetworkInterface>

namespace LocalAddresses {

Addresses pick(const QList<Interface> &interfaces)
{
    Addresses result;
    for (const Interface &interface : interfaces) {
        // Interfaces that are down, not running, loop-back or of another kind give no address at
        // all.
        if (interface.loopBack || !interface.up || !interface.running || interface.kind == Interface::Other)
            continue;
        for (const QHostAddress &address : interface.addresses) {
            const auto protocol = address.protocol();
            if (protocol != QAbstractSocket::IPv4Protocol && protocol != QAbstractSocket::IPv6Protocol)
                continue;
            if (address == QHostAddress(QHostAddress::LocalHost))
                continue;
            (interface.kind == Interface::Wifi ? result.wifi : result.ethernet) = address.toString();
            break;
        }
    }
    return result;
}

QList<Interface> systemInterfaces()
{
    QList<Interface> result;
    for (const QNetworkInterface &system : QNetworkInterface::allInterfaces()) {
        Interface interface;
        const QNetworkInterface::InterfaceFlags flags = system.flags();
        interface.loopBack = flags.testFlag(QNetworkInterface::IsLoopBack);
        interface.up = flags.testFlag(QNetworkInterface::IsUp);
        interface.running = flags.testFlag(QNetworkInterface::IsRunning);
        // Any other interface type keeps kind Other, which pick() skips.
        if (system.type() == QNetworkInterface::Wifi)
            interface.kind = Interface::Wifi;
        else if (system.type() == QNetworkInterface::Ethernet)
            interface.kind = Interface::Ethernet;
        for (const QNetworkAddressEntry &entry : system.addressEntries())
            interface.addresses.append(entry.ip());
        result.append(interface);
    }
    return result;
}

} // namespace LocalAddresses
