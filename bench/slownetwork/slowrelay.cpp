/*
 * Relays each TCP connection accepted on the loopback listener to a new connection to the server's
 * port, holding every chunk and each disconnect for m_holdMs before passing it on.
 * connectionArrived gives the client socket and a fresh server socket one owner object and pipes
 * each way. pipe reads on readyRead and hands the write to later, which runs it at once or on a
 * single-shot timer.
 */
#include "slowrelay.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

SlowRelay::SlowRelay(quint16 serverPort, int holdMs, QObject *parent)
    : QObject(parent)
    , m_serverPort(serverPort)
    , m_holdMs(holdMs)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &SlowRelay::connectionArrived);
}

bool SlowRelay::listen()
{
    // Port 0 lets the system pick a free port, which port() then reports.
    return m_listener.listen(QHostAddress::LocalHost, 0);
}

void SlowRelay::connectionArrived()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        // The connection's two sockets go together, once both ends are closed.
        auto *connection = new QObject(this);
        client->setParent(connection);
        auto *server = new QTcpSocket(connection);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        pipe(client, server);
        pipe(server, client);
        // Counts the disconnects of both ends; the second deletes the owner, its two sockets and
        // the timers guarded by it.
        auto closed = std::make_shared<int>(0);
        for (QTcpSocket *end : { client, server }) {
            connect(end, &QTcpSocket::disconnected, connection, [connection, closed] {
                if (++*closed == 2)
                    connection->deleteLater();
            });
        }
    }
}

void SlowRelay::pipe(QTcpSocket *from, QTcpSocket *to)
{
    // The QPointer turns null if the target socket is deleted before a held step runs.
    QPointer<QTcpSocket> target(to);
    connect(from, &QTcpSocket::readyRead, this, [this, from, target] {
        const QByteArray chunk = from->readAll();
        ++m_chunks;
        later(from->parent(), [target, chunk] {
            if (target)
                target->write(chunk);
        });
    });
    connect(from, &QTcpSocket::disconnected, this, [this, from, target] {
        later(from->parent(), [target] {
            if (target)
                target->disconnectFromHost();
        });
    });
}

void SlowRelay::later(QObject *guard, std::function<void()> step)
{
    // A hold of 0 or less runs the step directly inside the signal handler.
    if (m_holdMs <= 0) {
        step();
        return;
    }
    // Every chunk is held alike, so precise timers of one interval keep the chunks' order.
    QTimer::singleShot(m_holdMs, Qt::PreciseTimer, guard, std::move(step));
}
