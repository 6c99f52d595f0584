#pragma once

#include "httprequesthandler.h"

// The demonstration pages of the HTTP server. Everything they echo is HTML-escaped.

// "/dump": the request as the server received it, the session cookie's value masked.
class DumpController : public HttpRequestHandler
{
    Q_OBJECT
public:
    explicit DumpController(QObject *parent = nullptr);
    void service(HttpRequest &request, HttpResponse &response) override;
};

// "/form": a small form, and what was entered into it.
class FormController : public HttpRequestHandler
{
    Q_OBJECT
public:
    explicit FormController(QObject *parent = nullptr);
    void service(HttpRequest &request, HttpResponse &response) override;
};

// "/file": an upload form, and the uploaded file sent back.
class FileUploadController : public HttpRequestHandler
{
    Q_OBJECT
public:
    explicit FileUploadController(QObject *parent = nullptr);
    void service(HttpRequest &request, HttpResponse &response) override;
};

// "/session": when the visitor's session started.
class SessionController : public HttpRequestHandler
{
    Q_OBJECT
public:
    explicit SessionController(QObject *parent = nullptr);
    void service(HttpRequest &request, HttpResponse &response) override;
};
