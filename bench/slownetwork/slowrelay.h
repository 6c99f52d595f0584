#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <atomic>
#include <functional>

class QTcpSocket;

// A TCP relay on 127.0.0.1 in front of a server on this machine that holds every chunk it
// passes, each way, for a set time before it sends it on (the end of a connection too): a network
// on which every packet arrives late. With a hold of 0 it passes everything on at once.
class SlowRelay : public QObject
{
    Q_OBJECT
public:
    SlowRelay(quint16 serverPort, int holdMs, QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return m_listener.serverPort(); }
    // Chunks passed so far, both ways.
    int chunks() const { return m_chunks; }

private:
    void connectionArrived();
    // Sends what from has read to to after the hold; the end of from ends to after the hold.
    void pipe(QTcpSocket *from, QTcpSocket *to);
    void later(QObject *guard, std::function<void()> step);

    QTcpServer m_listener;
    quint16 m_serverPort;
    int m_holdMs;
    std::atomic<int> m_chunks { 0 };
};
