#pragma once

// A request's line and header section as the client sent them, read before the HTTP library
// reads them. The library skips what it cannot read (a line ended by a bare line feed, a name
// followed by white space, a folded line, an empty value) and percent-decodes the values, so
// the body's end it finds may not be the one a front end finds: such a request is refused
// instead, and its framing is decided here, on the bytes as received.

#include "requestframing.h"

#include <QByteArray>

class RequestHead
{
public:
    // section: the request line and the header lines, through the empty line that ends them.
    explicit RequestHead(const QByteArray &section);

    // False when a line is not of the one form every reader takes alike (each line ended by
    // CRLF, no folded line, a name of token characters right before its colon, no zero byte
    // or lone carriage return), when an HTTP/1.1 request has no Host line or any request more
    // than one, or when the body's end is in doubt (RequestFraming): the answer is 400 and the
    // connection closes.
    bool isAcceptable() const { return m_wellFormed && m_framing.isUnambiguous(); }
    const RequestFraming &framing() const { return m_framing; }

private:
    bool read(
        const QByteArray &section, QList<QByteArray> &contentLengths, QList<QByteArray> &transferEncodings);

    bool m_wellFormed = false;
    RequestFraming m_framing;
};
