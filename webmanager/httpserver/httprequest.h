#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QSharedPointer>

// One HTTP request as the handlers see it: the request line, the headers under lower-case
// names, the parameters of the query, of a form-encoded body and of the text fields of a
// multipart body, the cookies, the body and the uploaded files.
class HttpRequest
{
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    HttpRequest() = default;
    // target is the request target as sent (path and query, percent-encoded).
    HttpRequest(const QByteArray &method, const QByteArray &target, const QByteArray &version,
        const HeaderList &headers, const QByteArray &body = QByteArray(),
        const QHostAddress &peerAddress = QHostAddress(), bool secure = false);

    // A part of a multipart body. Parts without a file name are text fields and become
    // parameters; parts with one are uploaded files.
    void addMultipartPart(const QByteArray &name, const QByteArray &fileName, const QByteArray &content);

    QByteArray getMethod() const { return m_method; }
    // The decoded path, without the query.
    QByteArray getPath() const { return m_path; }
    QByteArray getRawPath() const { return m_rawPath; }
    QByteArray getVersion() const { return m_version; }

    QByteArray getHeader(const QByteArray &name) const;
    QList<QByteArray> getHeaders(const QByteArray &name) const;
    QMultiMap<QByteArray, QByteArray> getHeaderMap() const { return m_headers; }

    QByteArray getParameter(const QByteArray &name) const;
    QList<QByteArray> getParameters(const QByteArray &name) const;
    QMultiMap<QByteArray, QByteArray> getParameterMap() const { return m_parameters; }
    // The parameters that came in a form-encoded body (not the query).
    QMultiMap<QByteArray, QByteArray> getBodyParameterMap() const { return m_bodyParameters; }

    QByteArray getCookie(const QByteArray &name) const;
    QMap<QByteArray, QByteArray> getCookieMap() const { return m_cookies; }

    QByteArray getBody() const { return m_body; }

    // The file uploaded in the multipart field, opened for reading; null when there is none.
    // The device belongs to the request.
    QIODevice *getUploadedFile(const QByteArray &fieldName) const;

    QHostAddress getPeerAddress() const { return m_peerAddress; }
    bool isSecure() const { return m_secure; }

    // Percent-decoding of one query or form value ("+" is a blank there).
    static QByteArray decodeFormValue(const QByteArray &value);

private:
    void parseQueryText(const QByteArray &text, QMultiMap<QByteArray, QByteArray> &into);

    QByteArray m_method;
    QByteArray m_path;
    QByteArray m_rawPath;
    QByteArray m_version;
    QMultiMap<QByteArray, QByteArray> m_headers;
    QMultiMap<QByteArray, QByteArray> m_parameters;
    QMultiMap<QByteArray, QByteArray> m_bodyParameters;
    QMap<QByteArray, QByteArray> m_cookies;
    QMap<QByteArray, QByteArray> m_uploads;
    QByteArray m_body;
    QHostAddress m_peerAddress;
    bool m_secure = false;
    mutable QList<QSharedPointer<QBuffer>> m_openUploads;
};
