#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The signed statement that lets one archive run as one command on one device until a time.
//
// The publisher writes a small JSON object
//   {"archive_sha256": "<SHA-256 of the archive, lower-case hex>", "command_code": "<code>",
//    "machine_no": "<the device's machine number>", "expires": "<ISO 8601 time, UTC>"}
// signs its exact bytes with the care operator's Ed25519 key, and sends both in the command's
// "command_signature" as "<Base64 of the manifest>.<Base64 of the signature>". The signature is
// checked against the provisioned public key (CommandSignature).
namespace CommandManifest {

// True when field holds a manifest signed under the key at keyPath that names this command
// code and machine number and has not expired at now; *archiveSha256 then receives the
// archive's expected SHA-256 (raw bytes). On false, error says why.
bool check(const QByteArray &field, const QString &code, const QString &machineNo, const QDateTime &now,
    const QString &keyPath, QByteArray *archiveSha256, QString *error);

} // namespace CommandManifest
