#pragma once

#include "multipartbody.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A stand-in for the facility's local print service: plain HTTP on 127.0.0.1 that takes
// the multipart page uploads, records them with their parts in order, and answers from a
// script.
class FakePrintService : public QObject
{
    Q_OBJECT
public:
    using Part = MultipartBody::Part; // form-data name, filename, content type, body

    struct Request
    {
        QByteArray method;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QList<Part> parts; // the multipart body, in order
    };

    struct Response
    {
        enum class Kind { Answer, Hang, Close };
        Kind kind = Kind::Answer;
        int status = 200;
        QByteArray body;

        static Response success(const QString &word); // {"success": word}
        static Response raw(const QByteArray &body, int status = 200);
        static Response hang(); // never answers
        static Response close(); // closes without an answer
    };

    explicit FakePrintService(QObject *parent = nullptr);
    ~FakePrintService() override;

    bool start();
    quint16 port() const;

    // Answers are taken from the queue first, then the default ({"success":"Yes"}).
    void queueResponse(const Response &response);
    void setDefaultResponse(const Response &response);

    QList<Request> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }

signals:
    void requestReceived(const FakePrintService::Request &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QQueue<Response> m_queue;
    Response m_default;
};

Q_DECLARE_METATYPE(FakePrintService::Request)
