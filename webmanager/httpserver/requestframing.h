#pragma once

// How a request's body is delimited, checked before the body is read. A request whose body
// length two readers could see differently (two different Content-Length values, a length and
// a transfer coding together, a transfer coding other than chunked alone) is refused: the
// bytes after it could otherwise be taken as the body by one reader and as the next request by
// another.

#include <QByteArray>
#include <QList>

class RequestFraming
{
public:
    // The values of every Content-Length and Transfer-Encoding line, in order.
    RequestFraming(const QList<QByteArray> &contentLengths, const QList<QByteArray> &transferEncodings);

    // False when the body cannot be delimited with certainty: the answer is 400 and the
    // connection closes.
    bool isUnambiguous() const { return m_unambiguous; }
    // The announced length of an unambiguous body; -1 when none is announced (no body, or a
    // chunked one). Lengths beyond what a number holds read as the largest one.
    qint64 contentLength() const { return m_contentLength; }
    // An unambiguous body in chunks.
    bool isChunked() const { return m_chunked; }

private:
    bool lengthsAgree(const QList<QByteArray> &contentLengths);
    static bool isChunkedOnly(const QList<QByteArray> &transferEncodings);

    bool m_unambiguous = true;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
};
