#pragma once

#include <QByteArray>
#include <QHttpPart>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

// The envelope of every request to the care server: the endpoint (setting MOBILE_URL), the
// device's identity headers in the order each kind of request sends them, the TLS
// configuration of the server, the form encoding of queries and bodies, and the text part of a
// multipart upload. A header whose setting is empty goes out with an empty value, never left off.
namespace CareServerRequest {

using FormItems = QList<QPair<QString, QString>>;

// Each kind of request has its own fixed header order. Values: "appver" the version text and
// "vertype" its release type (appversion.h), "appname" "Vardeon", "ostype" "Zediv",
// "machinetime" the local time in TIME_STAMP_FORMAT, "timezone", "machinecode" and
// "macaddress" the settings TIME_ZONE, UUID_CODE and WIFI_MAC_ADDRESS.
enum class HeaderOrder {
    // The engine's calls: appver, vertype, appname, ostype, machinetime, timezone, machinecode,
    // macaddress; the form content type, when asked for, goes before them.
    ApiCall,
    // An order page: appname, appver, vertype, machinecode, machinetime, timezone, macaddress,
    // ostype; the form content type, when asked for, goes after them.
    OrderUpload,
    // The command queue: appver, vertype, timezone, machinecode, macaddress, appname, ostype (no
    // machinetime); the form content type, when asked for, goes after them.
    CommandQueue,
};

// The setting MOBILE_URL (tolerant parsing) with its query replaced by the form-encoded items;
// with no items the URL has no query at all.
QUrl endpoint(const FormItems &query);

// A request on url with the headers of order, the Content-Type
// "application/x-www-form-urlencoded" when formContent is set, and the server's TLS
// configuration (peer verified).
QNetworkRequest build(HeaderOrder order, const QUrl &url, bool formContent);

// "key=value" pairs joined by "&". Keys and values are UTF-8, percent-encoded except for the
// unreserved characters, so "+", "&", "=" and every other reserved character arrive as they
// were (a space is "%20", never "+").
QByteArray encodeForm(const FormItems &items);

// A multipart/form-data text field: Content-Disposition "form-data; name=\"<name>\"", value as
// the body.
QHttpPart textPart(const QString &name, const QByteArray &value);

} // namespace CareServerRequest
