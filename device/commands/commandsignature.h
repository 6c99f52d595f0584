#pragma once

#include <QByteArray>
#include <QString>

// Authenticity of a command's signed manifest (CommandManifest): an Ed25519 signature, made by
// the care operator's signing key and checked against its public key, which is provisioned on
// the device as a PEM file in the application's conf/ folder. Anything missing or malformed
// fails the check: without a key and a valid signature nothing is run.
namespace CommandSignature {

// "<application dir>/conf/command_public_key.pem"
QString publicKeyPath();

// True only when signatureBase64 is the Base64 of a valid Ed25519 signature of data under the
// public key in the PEM file at keyPath. On false, error says why.
bool verify(
    const QByteArray &data, const QByteArray &signatureBase64, const QString &keyPath, QString *error);

} // namespace CommandSignature
