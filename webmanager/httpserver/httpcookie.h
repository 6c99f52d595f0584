#pragma once

#include <QByteArray>
#include <QList>

// One cookie of a response (Set-Cookie) or of a request (Cookie header).
class HttpCookie
{
public:
    HttpCookie() = default;
    HttpCookie(const QByteArray &name, const QByteArray &value, int maxAge,
        const QByteArray &path = QByteArray(), const QByteArray &comment = QByteArray(),
        const QByteArray &domain = QByteArray(), bool secure = false, bool httpOnly = false,
        const QByteArray &sameSite = QByteArray());

    // The Set-Cookie header value. Attributes that are empty are left out; a maxAge below 0
    // leaves Max-Age out (a cookie for this browser session).
    QByteArray toByteArray() const;

    // Splits the value of a request's Cookie header into name and value pairs.
    static QList<QPair<QByteArray, QByteArray>> parseCookieHeader(const QByteArray &header);

    void setName(const QByteArray &name) { m_name = name; }
    void setValue(const QByteArray &value) { m_value = value; }
    void setComment(const QByteArray &comment) { m_comment = comment; }
    void setDomain(const QByteArray &domain) { m_domain = domain; }
    void setMaxAge(int maxAge) { m_maxAge = maxAge; }
    void setPath(const QByteArray &path) { m_path = path; }
    void setSecure(bool secure) { m_secure = secure; }
    void setHttpOnly(bool httpOnly) { m_httpOnly = httpOnly; }
    void setSameSite(const QByteArray &sameSite) { m_sameSite = sameSite; }

    QByteArray getName() const { return m_name; }
    QByteArray getValue() const { return m_value; }
    QByteArray getComment() const { return m_comment; }
    QByteArray getDomain() const { return m_domain; }
    int getMaxAge() const { return m_maxAge; }
    QByteArray getPath() const { return m_path; }
    bool getSecure() const { return m_secure; }
    bool getHttpOnly() const { return m_httpOnly; }
    QByteArray getSameSite() const { return m_sameSite; }

private:
    QByteArray m_name;
    QByteArray m_value;
    QByteArray m_comment;
    QByteArray m_domain;
    QByteArray m_path;
    QByteArray m_sameSite;
    int m_maxAge = -1;
    bool m_secure = false;
    bool m_httpOnly = false;
};
