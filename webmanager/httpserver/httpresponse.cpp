/*
 * Collects a handler's answer in memory. Headers sit in a list matched without regard to case,
 * cookies are keyed by name, and the body is closed off by its last part.
 */
#include "httpresponse.h"

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // The first header whose name matches has its value replaced, keeping its position and its
    // original spelling. Otherwise the header is appended.
    for (auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append(qMakePair(name, value));
}

void HttpResponse::setHeader(const QByteArray &name, int value)
{
    setHeader(name, QByteArray::number(value));
}

QByteArray HttpResponse::getHeader(const QByteArray &name) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

bool HttpResponse::hasHeader(const QByteArray &name) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void HttpResponse::setStatus(int statusCode, const QByteArray &description)
{
    m_statusCode = statusCode;
    m_statusText = description;
}

void HttpResponse::setCookie(const HttpCookie &cookie)
{
    // A cookie without a name is dropped.
    if (!cookie.getName().isEmpty())
        m_cookies.insert(cookie.getName(), cookie);
}

void HttpResponse::write(const QByteArray &data, bool lastPart)
{
    // Once a last part was written, later data is ignored. So redirect() after a finished body
    // still sets the status and Location but keeps the old body.
    if (m_lastPartSent)
        return;
    m_body.append(data);
    m_lastPartSent = lastPart;
}

void HttpResponse::redirect(const QByteArray &url)
{
    setStatus(303, "See Other");
    setHeader("Location", url);
    write("Redirect", true);
}
