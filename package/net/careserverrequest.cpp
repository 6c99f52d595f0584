/*
 * Builds the pieces of each care-server request. identityHeaders lists the device's identity
 * headers in the order of each HeaderOrder. build places them on a QNetworkRequest, puts the form
 * content type before or after them, and adds the server's TLS configuration. endpoint and
 * encodeForm turn form items into the URL's query. textPart makes one text field of a multipart
 * body. The machine time is read again whenever the headers are built, so it reflects when a
 * request was built, not when the program started.
 */
#include "careserverrequest.h"

#include "appversion.h"
#include "storeaccess.h"
#include "tlsconfiguration.h"
#include "vocabulary.h"

namespace CareServerRequest {

namespace {

using Header = QPair<QByteArray, QByteArray>;

// QNetworkRequest drops a header whose value is a null byte array, so an empty setting would
// otherwise take its header off the wire.
QByteArray nonNull(const QByteArray &value)
{
    return value.isNull() ? QByteArray("") : value;
}

// The settings are read once per call and the same pairs are shared by all three orders. Only
// ApiCall and OrderUpload add "machinetime", at different places in the list.
QList<Header> identityHeaders(HeaderOrder order)
{
    const Header appVersion { "appver", QByteArrayLiteral(VARDEON_VERSION_TEXT) };
    const Header versionType { "vertype", QByteArrayLiteral(VARDEON_VERSION_TYPE) };
    const Header appName { "appname", QByteArrayLiteral("Vardeon") };
    const Header osType { "ostype", QByteArrayLiteral("Zediv") };
    const Header timeZone { "timezone", nonNull(setting(TIME_ZONE).toUtf8()) };
    const Header machineCode { "machinecode", nonNull(setting(UUID_CODE).toUtf8()) };
    const Header macAddress { "macaddress", nonNull(setting(WIFI_MAC_ADDRESS).toUtf8()) };
    switch (order) {
    case HeaderOrder::ApiCall:
        return { appVersion, versionType, appName, osType,
            { "machinetime", getCurrentDateTime(TIME_STAMP_FORMAT).toUtf8() }, timeZone, machineCode,
            macAddress };
    case HeaderOrder::OrderUpload:
        return { appName, appVersion, versionType, machineCode,
            { "machinetime", getCurrentDateTime(TIME_STAMP_FORMAT).toUtf8() }, timeZone, macAddress, osType };
    case HeaderOrder::CommandQueue:
        return { appVersion, versionType, timeZone, machineCode, macAddress, appName, osType };
    }
    // Reached only for a value outside the three enumerators; such a request then carries no
    // identity headers.
    return {};
}

} // namespace

QUrl endpoint(const FormItems &query)
{
    QUrl url(setting(MOBILE_URL), QUrl::TolerantMode);
    // A URL from the setting that already has a query has it replaced, not extended. A null
    // QString removes the query entirely, so no "?" remains.
    if (query.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(QString::fromLatin1(encodeForm(query)), QUrl::StrictMode);
    return url;
}

QNetworkRequest build(HeaderOrder order, const QUrl &url, bool formContent)
{
    QNetworkRequest request(url);
    // Where the content type stands among the raw headers is part of each order.
    const bool contentTypeFirst = order == HeaderOrder::ApiCall;
    const QByteArray form = QByteArrayLiteral("application/x-www-form-urlencoded");
    if (formContent && contentTypeFirst)
        request.setHeader(QNetworkRequest::ContentTypeHeader, form);
    for (const Header &header : identityHeaders(order))
        request.setRawHeader(header.first, header.second);
    if (formContent && !contentTypeFirst)
        request.setHeader(QNetworkRequest::ContentTypeHeader, form);
    request.setSslConfiguration(TlsConfiguration::forServer());
    return request;
}

QByteArray encodeForm(const FormItems &items)
{
    QByteArray encoded;
    for (const auto &item : items) {
        // The separator goes only between items: two items give "k1=v1&k2=v2", and no items give
        // an empty array.
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    return encoded;
}

QHttpPart textPart(const QString &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    return part;
}

} // namespace CareServerRequest
