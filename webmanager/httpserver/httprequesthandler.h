#pragma once

#include "httprequest.h"
#include "httpresponse.h"

#include <QObject>

// Serves requests. The listener calls service() on its worker threads, several at once,
// so a handler keeps no per-request state in its members.
class HttpRequestHandler : public QObject
{
    Q_OBJECT
public:
    explicit HttpRequestHandler(QObject *parent = nullptr);
    ~HttpRequestHandler() override;

    // The default answers 501 "not implemented".
    virtual void service(HttpRequest &request, HttpResponse &response);
};
