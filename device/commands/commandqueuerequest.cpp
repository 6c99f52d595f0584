#include "commandqueuerequest.h"

#include "storeaccess.h"
#include "tlsconfiguration.h"
#include "vocabulary.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QUrl>

namespace CommandQueueRequest {

namespace {

using Items = QList<QPair<QString, QString>>;

QNetworkRequest build(const Items &query)
{
    QByteArray encoded;
    for (const auto &item : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    QUrl url(setting(MOBILE_URL), QUrl::TolerantMode);
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setRawHeader("appver", QByteArrayLiteral("1.0.198 MVP"));
    request.setRawHeader("vertype", QByteArrayLiteral("MVP"));
    request.setRawHeader("timezone", setting(TIME_ZONE).toUtf8());
    request.setRawHeader("machinecode", setting(UUID_CODE).toUtf8());
    request.setRawHeader("macaddress", setting(WIFI_MAC_ADDRESS).toUtf8());
    request.setRawHeader("appname", QByteArrayLiteral("Vardeon"));
    request.setRawHeader("ostype", QByteArrayLiteral("Zediv"));
    request.setSslConfiguration(TlsConfiguration::forServer());
    return request;
}

QHttpPart formField(const QString &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(
        QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    return part;
}

} // namespace

QNetworkRequest fetch()
{
    return build({ { QStringLiteral("action"), QStringLiteral("getCommandQueue") },
        { QStringLiteral("unit_code"), setting(UNIT_CODE) },
        { QStringLiteral("facility_code"), setting(FACILITY_CODE) },
        { QStringLiteral("machine_code"), setting(UUID_CODE) } });
}

QNetworkRequest upload()
{
    return build({ { QStringLiteral("action"), QStringLiteral("updateCommandQueue") } });
}

QByteArray boundary()
{
    return QByteArray(28, '-');
}

QHttpMultiPart *logUpload(QFile *log, const QString &logFileName, const QString &queueCode)
{
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    body->setBoundary(boundary());

    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"myFile\"; filename=\"%1\"").arg(logFileName));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/log"));
    file.setBodyDevice(log);
    log->setParent(body);
    body->append(file);
    body->append(formField(QStringLiteral("machine_code"), setting(UUID_CODE).toUtf8()));
    body->append(formField(QStringLiteral("command_queue_code"), queueCode.toUtf8()));
    return body;
}

} // namespace CommandQueueRequest
