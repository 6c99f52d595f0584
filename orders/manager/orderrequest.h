#pragma once

#include "careserverrequest.h"

#include <QNetworkRequest>

// The envelope every order page is sent with, and its form encoding.
namespace OrderRequest {

using FormItems = CareServerRequest::FormItems;

// URL (the setting MOBILE_URL with the single query item action=createOrder), the eight
// raw headers in their order, the form content type and the TLS configuration (default
// verification, plus the CAs of VARDEON_EXTRA_CA_FILE). The URL is empty when the
// setting is.
QNetworkRequest build();

// The form body of a page: see CareServerRequest::encodeForm (a space is "%20", never "+").
using CareServerRequest::encodeForm;

} // namespace OrderRequest
