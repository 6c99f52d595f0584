#include "orderrequest.h"

#include "storeaccess.h"

#include <QUrl>

namespace OrderRequest {

QNetworkRequest build()
{
    // An endpoint that is not set stays empty rather than becoming a bare query.
    const bool noEndpoint = QUrl(setting(MOBILE_URL), QUrl::TolerantMode).isEmpty();
    const QUrl url = noEndpoint
        ? QUrl()
        : CareServerRequest::endpoint({ { QStringLiteral("action"), QStringLiteral("createOrder") } });
    return CareServerRequest::build(CareServerRequest::HeaderOrder::OrderUpload, url, true);
}

} // namespace OrderRequest
