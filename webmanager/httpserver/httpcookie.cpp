/*
 * Builds the text of a Set-Cookie header from a cookie's fields and splits a Cookie request header
 * into name and value pairs.
 */
#include "httpcookie.h"

namespace {
// Attribute values go into a header line: anything that could end the attribute or the
// line is dropped rather than sent.
QByteArray attributeSafe(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c != ';' && c != '\r' && c != '\n' && c != '\0')
            out.append(c);
    }
    return out;
}
} // namespace

HttpCookie::HttpCookie(const QByteArray &name, const QByteArray &value, int maxAge, const QByteArray &path,
    const QByteArray &comment, const QByteArray &domain, bool secure, bool httpOnly,
    const QByteArray &sameSite)
    : m_name(name)
    , m_value(value)
    , m_comment(comment)
    , m_domain(domain)
    , m_path(path)
    , m_sameSite(sameSite)
    , m_maxAge(maxAge)
    , m_secure(secure)
    , m_httpOnly(httpOnly)
{
}

QByteArray HttpCookie::toByteArray() const
{
    // Name and value pass through the same filter, so "a;b" is sent as "ab" and cannot start a new
    // attribute.
    QByteArray out = attributeSafe(m_name) + '=' + attributeSafe(m_value);
    if (!m_comment.isEmpty())
        out += "; Comment=" + attributeSafe(m_comment);
    if (!m_domain.isEmpty())
        out += "; Domain=" + attributeSafe(m_domain);
    // A negative max age leaves the attribute out, which makes a session cookie; 0 is sent and
    // tells the browser to drop the cookie at once.
    if (m_maxAge >= 0)
        out += "; Max-Age=" + QByteArray::number(m_maxAge);
    if (!m_path.isEmpty())
        out += "; Path=" + attributeSafe(m_path);
    if (m_secure)
        out += "; Secure";
    if (m_httpOnly)
        out += "; HttpOnly";
    if (!m_sameSite.isEmpty())
        out += "; SameSite=" + attributeSafe(m_sameSite);
    return out;
}

QList<QPair<QByteArray, QByteArray>> HttpCookie::parseCookieHeader(const QByteArray &header)
{
    QList<QPair<QByteArray, QByteArray>> cookies;
    // "a=1; b=\"x\"; =z; c" gives (a,1) and (b,x): an item with no '=' or an empty name is
    // skipped, and repeated names are all kept in order.
    for (const QByteArray &part : header.split(';')) {
        const QByteArray item = part.trimmed();
        const int eq = item.indexOf('=');
        if (eq <= 0)
            continue;
        QByteArray value = item.mid(eq + 1).trimmed();
        // Only one surrounding pair of quotes is removed; a lone '"' stays as it is, because the
        // value must be at least two bytes long.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        cookies.append(qMakePair(item.left(eq).trimmed(), value));
    }
    return cookies;
}
