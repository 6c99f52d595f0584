/*
 * Takes a multipart body apart using the boundary found in its Content-Type value. parse goes from
 * one delimiter to the next. For each part it reads the header block up to the blank line, takes
 * name and filename from Content-Disposition along with the Content-Type, and keeps the bytes up
 * to the CRLF before the next delimiter. It stops at the closing delimiter, or at a part that
 * lacks either a header end or a following delimiter.
 */
#include "multipartbody.h"

#include <QPair>
#include <QRegularExpression>

namespace MultipartBody {

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

Headers headerLines(const QByteArray &block)
{
    Headers headers;
    for (const QByteArray &line : block.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const int colon = trimmed.indexOf(':');
        // colon > 0 skips lines with no colon and lines whose name would be empty.
        if (colon > 0)
            headers.append({ trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed() });
    }
    return headers;
}

QByteArray headerValue(const Headers &headers, const QByteArray &name)
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return QByteArray();
}

QString dispositionField(const QByteArray &disposition, const QString &field)
{
    // The value must be quoted and the field must start the header or follow a semicolon, so
    // "name" does not match inside filename="…"; unquoted values give an empty string.
    const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(field));
    const QRegularExpressionMatch match = re.match(QString::fromUtf8(disposition));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QByteArray boundaryOf(const QByteArray &contentType)
{
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return QByteArray();
    // 9 is the length of "boundary=". For "multipart/form-data; boundary="ab"; x=1" the text is
    // cut at the semicolon and unquoted to ab.
    QByteArray boundary = contentType.mid(at + 9);
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary = boundary.left(semicolon);
    boundary = boundary.trimmed();
    if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

QList<Part> parse(const QByteArray &body, const QByteArray &contentType)
{
    QList<Part> parts;
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // "--" right after a delimiter marks the closing one.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        const int headerEnd = body.indexOf("\r\n\r\n", pos);
        // The search includes the leading CRLF, so that line end closes the part and is kept out
        // of its body.
        const int next = body.indexOf("\r\n" + delimiter, pos);
        if (headerEnd < 0 || next < 0)
            break;
        const Headers headers = headerLines(body.mid(pos, headerEnd - pos));
        Part part;
        const QByteArray disposition = headerValue(headers, "Content-Disposition");
        part.name = dispositionField(disposition, QStringLiteral("name"));
        part.fileName = dispositionField(disposition, QStringLiteral("filename"));
        part.contentType = headerValue(headers, "Content-Type");
        part.body = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        // pos stops at the next delimiter itself, and the loop's next step moves past it.
        pos = next + 2;
    }
    return parts;
}

} // namespace MultipartBody
