#pragma once

// A plain HTTP server on 127.0.0.1 for the targets that read a reply of a peer: every request
// gets the one canned answer, and the connection stays open for the next request. Nothing
// leaves the machine.

#include <QByteArray>
#include <QHash>
#include <QTcpServer>

class QTcpSocket;

class CannedHttpServer : public QTcpServer
{
public:
    CannedHttpServer();

    quint16 serverPort() const { return QTcpServer::serverPort(); }

    // What every request from now on is answered with; a status of 0 closes the connection
    // without an answer. An informational status (1..199) is no final answer, after which a
    // client waits for one until its time-out: it is answered as 200.
    void setAnswer(int status, const QByteArray &body);
    int answered() const { return m_answered; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void readRequests(QTcpSocket *socket);

    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_status = 200;
    QByteArray m_body;
    int m_answered = 0;
};
