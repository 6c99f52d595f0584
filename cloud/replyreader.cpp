#include "replyreader.h"

ArrivedReply ReplyReader::read(QNetworkReply *reply, APIPROCESS process)
{
    ArrivedReply arrived;
    arrived.document = QJsonDocument::fromJson(reply->readAll());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    arrived.replyError = reply->error() != QNetworkReply::NoError;
    arrived.httpStatus = status.toInt();
    arrived.errorString = reply->errorString();
    arrived.requestTag = reply->request().attribute(QNetworkRequest::User).toString();

    // A transport failure: the server never answered (no connection, time-out, TLS failure). An
    // answer with an HTTP error status is not one.
    const bool transportFailure = arrived.replyError && !status.isValid();
    arrived.networkError = arrived.replyError && (process != CHECK_VALID_USER || transportFailure);

    const QJsonObject envelope = arrived.document.object();
    arrived.accepted = !arrived.networkError && !arrived.replyError
        && envelope.value(QStringLiteral("success")).toString() == QLatin1String("yes");
    arrived.data = envelope.value(QStringLiteral("responseData")).toObject();
    arrived.message = envelope.value(QStringLiteral("message")).toString();
    return arrived;
}
