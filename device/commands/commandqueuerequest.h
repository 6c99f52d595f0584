#pragma once

#include <QNetworkRequest>
#include <QString>

class QFile;
class QHttpMultiPart;

// The two requests of the care server's command queue: the endpoint (setting MOBILE_URL) with
// its query replaced, the seven identity headers in their fixed order (no "machinetime"; an
// empty setting sends its header empty), and the platform's TLS configuration with peer
// verification.
namespace CommandQueueRequest {

// "getCommandQueue" with the unit, facility and machine of this device.
QNetworkRequest fetch();
// "updateCommandQueue"; its body is built by logUpload().
QNetworkRequest upload();

// The multipart body of a log upload: "myFile" (the opened log, streamed), "machine_code" and
// "command_queue_code", with the fixed boundary. The body becomes the parent of log.
QHttpMultiPart *logUpload(QFile *log, const QString &logFileName, const QString &queueCode);

// The fixed multipart boundary: 28 hyphens.
QByteArray boundary();

} // namespace CommandQueueRequest
