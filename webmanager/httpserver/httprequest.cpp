/*
 * Builds the request that handlers see from the parts the listener decoded. It splits the target
 * at the first '?', percent-decodes the path, and fills multimaps of lower-cased headers and of
 * query and form parameters, plus a cookie map where the first value of a name wins. The listener
 * then calls addMultipartPart for each multipart part, so those parameters come after the query
 * and form ones. The getters undo QMultiMap's newest-first order, so callers see values in the
 * order they arrived.
 */
#include "httprequest.h"

#include "httpcookie.h"

#include <algorithm>

HttpRequest::HttpRequest(const QByteArray &method, const QByteArray &target, const QByteArray &version,
    const HeaderList &headers, const QByteArray &body, const QHostAddress &peerAddress, bool secure)
    : m_method(method)
    , m_version(version)
    , m_body(body)
    , m_peerAddress(peerAddress)
    , m_secure(secure)
{
    // Only the first '?' splits the target, and any later one belongs to the query. For example,
    // "/a%20b?x=1&y" gives a raw path of "/a%20b", a path of "/a b", and the parameters x="1" and
    // y="".
    const int question = target.indexOf('?');
    m_rawPath = question < 0 ? target : target.left(question);
    m_path = QByteArray::fromPercentEncoding(m_rawPath);
    if (question >= 0)
        parseQueryText(target.mid(question + 1), m_parameters);

    for (const auto &header : headers)
        m_headers.insert(header.first.toLower(), header.second);

    // getHeaders gives the headers in arrival order, and the contains check below skips names
    // already seen. Together they make the first value of a cookie name win, even across several
    // Cookie headers.
    for (const QByteArray &cookieHeader : getHeaders("cookie")) {
        for (const auto &cookie : HttpCookie::parseCookieHeader(cookieHeader)) {
            if (!m_cookies.contains(cookie.first))
                m_cookies.insert(cookie.first, cookie.second);
        }
    }

    const QByteArray contentType = getHeader("content-type").toLower();
    // Form fields go into their own map and are also added to m_parameters after the query fields.
    // As a result, getParameter returns the query value when a name appears in both.
    if (contentType.startsWith("application/x-www-form-urlencoded")) {
        parseQueryText(m_body, m_bodyParameters);
        for (auto it = m_bodyParameters.cbegin(); it != m_bodyParameters.cend(); ++it)
            m_parameters.insert(it.key(), it.value());
    }
}

void HttpRequest::addMultipartPart(
    const QByteArray &name, const QByteArray &fileName, const QByteArray &content)
{
    // A part with an empty file name is a plain text field.
    if (fileName.isEmpty()) {
        m_parameters.insert(name, content);
        return;
    }
    // For an upload, the parameter holds the file name and m_uploads holds the content. Because
    // QMap::insert replaces, a repeated upload field keeps only its last content.
    m_parameters.insert(name, fileName);
    m_uploads.insert(name, content);
}

QByteArray HttpRequest::getHeader(const QByteArray &name) const
{
    return m_headers.value(name.toLower());
}

QList<QByteArray> HttpRequest::getHeaders(const QByteArray &name) const
{
    QList<QByteArray> values = m_headers.values(name.toLower());
    std::reverse(values.begin(), values.end()); // QMultiMap gives the last inserted first
    return values;
}

QByteArray HttpRequest::getParameter(const QByteArray &name) const
{
    const QList<QByteArray> values = getParameters(name);
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> HttpRequest::getParameters(const QByteArray &name) const
{
    QList<QByteArray> values = m_parameters.values(name);
    std::reverse(values.begin(), values.end());
    return values;
}

QByteArray HttpRequest::getCookie(const QByteArray &name) const
{
    return m_cookies.value(name);
}

QIODevice *HttpRequest::getUploadedFile(const QByteArray &fieldName) const
{
    const auto it = m_uploads.constFind(fieldName);
    if (it == m_uploads.constEnd())
        return nullptr;
    // Each call opens a new buffer and keeps it in m_openUploads. That keeps the returned pointer
    // valid as long as the request lives, and the list grows by one on each call.
    QSharedPointer<QBuffer> buffer(new QBuffer);
    buffer->setData(it.value());
    buffer->open(QIODevice::ReadOnly);
    m_openUploads.append(buffer);
    return buffer.data();
}

QByteArray HttpRequest::decodeFormValue(const QByteArray &value)
{
    // '+' becomes a blank before percent-decoding, so an encoded plus survives: "a+b%2B" decodes
    // to "a b+".
    QByteArray plus = value;
    plus.replace('+', ' ');
    return QByteArray::fromPercentEncoding(plus);
}

void HttpRequest::parseQueryText(const QByteArray &text, QMultiMap<QByteArray, QByteArray> &into)
{
    for (const QByteArray &pair : text.split('&')) {
        // Empty pieces, as from "&&" or a trailing '&', add nothing.
        if (pair.isEmpty())
            continue;
        // Names are decoded as well as values. A piece without '=' gets an empty value.
        const int eq = pair.indexOf('=');
        const QByteArray name = decodeFormValue(eq < 0 ? pair : pair.left(eq));
        const QByteArray value = eq < 0 ? QByteArray() : decodeFormValue(pair.mid(eq + 1));
        into.insert(name, value);
    }
}
