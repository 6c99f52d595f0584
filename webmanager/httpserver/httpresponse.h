#pragma once

#include "httpcookie.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

// The answer a handler builds: status, headers, cookies and body. The listener sends it
// once the handler returns.
class HttpResponse
{
public:
    HttpResponse() = default;

    void setHeader(const QByteArray &name, const QByteArray &value);
    void setHeader(const QByteArray &name, int value);
    QByteArray getHeader(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Headers in the order they were first set, under the names given.
    QList<QPair<QByteArray, QByteArray>> getHeaders() const { return m_headers; }

    void setStatus(int statusCode, const QByteArray &description = QByteArray());
    int getStatusCode() const { return m_statusCode; }
    QByteArray getStatusText() const { return m_statusText; }

    // A later cookie of the same name replaces the earlier one.
    void setCookie(const HttpCookie &cookie);
    QMap<QByteArray, HttpCookie> getCookies() const { return m_cookies; }

    // Appends to the body. Nothing is accepted after the last part.
    void write(const QByteArray &data, bool lastPart = false);
    bool hasSentLastPart() const { return m_lastPartSent; }
    QByteArray getBody() const { return m_body; }

    // 303 "See Other" to url with the body "Redirect".
    void redirect(const QByteArray &url);

private:
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QMap<QByteArray, HttpCookie> m_cookies;
    QByteArray m_body;
    QByteArray m_statusText = "OK";
    int m_statusCode = 200;
    bool m_lastPartSent = false;
};
