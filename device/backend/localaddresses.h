#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

// The device's own addresses on its Wi-Fi and Ethernet (USB network) interfaces.
namespace LocalAddresses {

struct Interface
{
    enum Kind { Other, Wifi, Ethernet };
    Kind kind = Other;
    bool loopBack = false;
    bool up = false;
    bool running = false;
    QList<QHostAddress> addresses;
};

struct Addresses
{
    QString wifi; // empty when no Wi-Fi interface is up with an address
    QString ethernet; // the same for Ethernet
};

// Interfaces in the order given; the first non-local-host address of an interface that is
// up, running, not a loop-back and of one of the two kinds; a later interface of a kind wins.
Addresses pick(const QList<Interface> &interfaces);

// The system's interfaces, in the order the system lists them.
QList<Interface> systemInterfaces();

using Source = std::function<QList<Interface>()>;

} // namespace LocalAddresses
