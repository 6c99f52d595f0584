#include "orderrequest.h"

#include "storeaccess.h"
#include "tlsconfiguration.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

namespace OrderRequest {

QNetworkRequest build()
{
    QUrl url(setting(MOBILE_URL), QUrl::TolerantMode);
    if (!url.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("action"), QStringLiteral("createOrder"));
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    const QList<QPair<QByteArray, QString>> headers = {
        { "appname", QStringLiteral("Vardeon") },
        { "appver", QStringLiteral("1.0.198 MVP") },
        { "vertype", QStringLiteral("MVP") },
        { "machinecode", setting(UUID_CODE) },
        { "machinetime", QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT) },
        { "timezone", setting(TIME_ZONE) },
        { "macaddress", setting(WIFI_MAC_ADDRESS) },
        { "ostype", QStringLiteral("Zediv") },
    };
    // An empty setting still sends its header: QNetworkRequest drops a header whose value is a
    // null byte array.
    for (const auto &header : headers) {
        const QByteArray value = header.second.toUtf8();
        request.setRawHeader(header.first, value.isNull() ? QByteArray("") : value);
    }
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setSslConfiguration(TlsConfiguration::forServer());
    return request;
}

QByteArray encodeForm(const FormItems &items)
{
    QByteArray body;
    for (const auto &item : items) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    return body;
}

} // namespace OrderRequest
