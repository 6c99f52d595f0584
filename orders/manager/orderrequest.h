#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

// The envelope every order page is sent with, and its form encoding.
namespace OrderRequest {

using FormItems = QList<QPair<QString, QString>>;

// URL (the setting MOBILE_URL with the single query item action=createOrder), the eight
// raw headers in their order, the form content type and the TLS configuration (default
// verification, plus the CAs of VARDEON_EXTRA_CA_FILE). The URL is empty when the
// setting is.
QNetworkRequest build();

// "key=value" pairs joined by "&". Keys and values are percent-encoded except for the
// unreserved characters, so "+", "&", "=" and every other reserved character arrive as
// they were (a space is "%20", never "+").
QByteArray encodeForm(const FormItems &items);

} // namespace OrderRequest
