/*
 * Checks a command's signature field, written as "<Base64 manifest>.<Base64 signature>". The
 * manifest is decoded and its exact bytes are verified by CommandSignature before any JSON is
 * read. It must then hold a 32-byte SHA-256, a valid expiry, this command code and this machine
 * number, and the expiry must lie after now. The expected archive hash is written out only when
 * every check passes; each failure sets error and returns false.
 */
#include "commandmanifest.h"

#include "commandsignature.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace CommandManifest {

namespace {

constexpr int kMaxManifestSize = 4096;
constexpr int kSha256Size = 32;

} // namespace

bool check(const QByteArray &field, const QString &code, const QString &machineNo, const QDateTime &now,
    const QString &keyPath, QByteArray *archiveSha256, QString *error)
{
    if (field.trimmed().isEmpty()) {
        *error = QStringLiteral("the command carries no signature");
        return false;
    }
    const QList<QByteArray> parts = field.trimmed().split('.');
    // A field with no dot, or with more than one, gives an empty encoded part. That part decodes
    // to nothing and is refused by the size check below, so parts.at(1) is reached only when
    // exactly two parts exist.
    const QByteArray encoded = parts.size() == 2 ? parts.at(0) : QByteArray();
    const auto manifest = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // The decoded manifest must be between 1 and 4096 bytes long.
    if (!manifest || manifest.decoded.isEmpty() || manifest.decoded.size() > kMaxManifestSize) {
        *error = QStringLiteral("the command signature is malformed");
        return false;
    }
    if (!CommandSignature::verify(manifest.decoded, parts.at(1), keyPath, error))
        return false;

    // Input that is not a JSON object yields an empty object, so every value read below is empty
    // and the hash-size check refuses it.
    const QJsonObject object = QJsonDocument::fromJson(manifest.decoded).object();
    const QByteArray sha256
        = QByteArray::fromHex(object.value(QStringLiteral("archive_sha256")).toString().toLatin1());
    const QDateTime expires
        = QDateTime::fromString(object.value(QStringLiteral("expires")).toString(), Qt::ISODate);
    if (sha256.size() != kSha256Size || !expires.isValid()) {
        *error = QStringLiteral("the signed manifest is malformed");
        return false;
    }
    if (object.value(QStringLiteral("command_code")).toString() != code) {
        *error = QStringLiteral("the signed manifest is for another command");
        return false;
    }
    // An empty machine number on the device refuses every manifest, even one whose "machine_no" is
    // also empty.
    if (machineNo.isEmpty() || object.value(QStringLiteral("machine_no")).toString() != machineNo) {
        *error = QStringLiteral("the signed manifest is for another device");
        return false;
    }
    // An expiry equal to now counts as expired.
    if (expires <= now) {
        *error = QStringLiteral("the signed manifest has expired");
        return false;
    }
    *archiveSha256 = sha256;
    return true;
}

} // namespace CommandManifest
