#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body taken apart, for assertions on what a client uploaded.
namespace MultipartBody {

struct Part
{
    QString name; // form-data name
    QString fileName; // form-data filename, empty when absent
    QByteArray contentType;
    QByteArray body;
};

// The boundary named by a Content-Type header value (quotes removed); empty when none.
QByteArray boundaryOf(const QByteArray &contentType);
// The parts in order; empty when the body does not use the boundary of contentType.
QList<Part> parse(const QByteArray &body, const QByteArray &contentType);

} // namespace MultipartBody
