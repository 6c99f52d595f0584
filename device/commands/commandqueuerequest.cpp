/*
 * Builds the care server's command-queue requests. fetch() and upload() differ only in their query
 * items, and both go through CareServerRequest with the CommandQueue header order. logUpload()
 * assembles the multipart body that the caller posts with upload().
 */
#include "commandqueuerequest.h"

#include "careserverrequest.h"
#include "storeaccess.h"

#include <QFile>
#include <QHttpMultiPart>

namespace CommandQueueRequest {

namespace {

// Every header goes out, empty when its setting is.
QNetworkRequest build(const CareServerRequest::FormItems &query)
{
    return CareServerRequest::build(
        CareServerRequest::HeaderOrder::CommandQueue, CareServerRequest::endpoint(query), false);
}

} // namespace

QNetworkRequest fetch()
{
    // The "machine_code" item comes from the UUID_CODE setting, not from the machine number that
    // manifests are checked against.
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
    // Every body gets the same boundary, so a part whose bytes contained 28 hyphens in a row could
    // be mistaken for it.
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
    // The log is streamed from the open file as the request is sent, so the file must stay open
    // until the reply has finished.
    file.setBodyDevice(log);
    // With the body as parent, deleting the body (or the reply it is later parented to) also
    // deletes the log file object.
    log->setParent(body);
    body->append(file);
    // The upload says which device and which queue entry the log belongs to.
    body->append(CareServerRequest::textPart(QStringLiteral("machine_code"), setting(UUID_CODE).toUtf8()));
    body->append(CareServerRequest::textPart(QStringLiteral("command_queue_code"), queueCode.toUtf8()));
    return body;
}

} // namespace CommandQueueRequest
